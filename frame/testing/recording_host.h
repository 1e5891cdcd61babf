// A host service table for tests that link a gauge's source directly: it
// records every call with its arguments, keeps a small variable store and
// hands out a bitmap record for the root, so routines and callbacks can be
// tested without loading a module.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "panel.h"

struct RecordedCall {
  std::string service;       // "element_list_install", "lookup_var", ...
  const void* subject;       // root, list, variable record or name pointer
  uint32_t a, b;             // token / event id / phase / value, as it applies
  std::string name;          // for the named-variable services
};

class RecordingHost {
 public:
  RecordingHost();   // writes its table into this module's ImportTable
  ~RecordingHost();  // clears the slot again

  std::vector<RecordedCall> calls;
  std::vector<std::string> services() const;  // just the names, in order
  void clear() { calls.clear(); }

  // Values lookup_var delivers by token.
  std::map<uint32_t, double> numbers;
  std::map<uint32_t, uint32_t> words;
  // Storage handed out by register_var_by_name / found by initialize_var_by_name.
  std::map<std::string, void*> named;
  // What element_list_install hangs on the root: width and height 4 bytes in.
  struct BitmapRecord {
    uint32_t tag;
    int32_t width, height;
  } root_bitmap{0, 0, 0};

  HostServiceTable table{};
  static RecordingHost* current;
};
