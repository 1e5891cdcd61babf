// Inside the host: the state one Host keeps, and the services that act on it.
// The service table's functions reach the active state through one
// module-level pointer, since the module calls them with no context.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "elements.h"
#include "host.h"
#include "models.h"
#include "variables.h"

namespace panelhost {

struct MouseListState {
  MouseRect* list = nullptr;
  int width = 0, height = 0;  // the gauge's size, from install
  bool registered = false;
};

// A trace line's piece printed as lower-case hexadecimal with 0x.
struct Hex {
  uint32_t value;
};
void append_trace_piece(std::string& line, std::string_view text);
void append_trace_piece(std::string& line, Hex value);
void append_trace_piece(std::string& line, int64_t value);

struct HostState {
  // the loaded module
  void* module = nullptr;
  std::string path;
  LinkageRecord* linkage = nullptr;
  ImportTableRecord* imports = nullptr;
  GaugeHeader* header = nullptr;

  VariableStore variables;
  NamedVariables named;
  SimulationModels models;
  std::function<void()> update_observer;
  // Keyed by root and by header, so that several gauges can be served at
  // once later (a whole panel); today one module is loaded at a time.
  std::map<ElementRecord*, ElementTree> trees;
  std::map<GaugeHeader*, MouseListState> mouse_lists;

  // Off, the services build no trace line at all: the benchmark measures the
  // gauge, not the host's bookkeeping. Everything else is kept either way.
  bool tracing = true;
  std::vector<std::string> trace;
  std::vector<KeyEvent> key_events;
  std::vector<std::string> overruns;
  // Told of every text check, clean or not, before the buffer is repaired:
  // the validator tells an overrun of the guard from a missing NUL.
  std::function<void(int element, bool guard_intact, bool terminated)> text_checked;

  // One trace line of PIECES (text, Hex, integers in decimal), formatted
  // only when someone reads the trace.
  template <typename... Pieces>
  void log(const Pieces&... pieces) {
    if (!tracing) return;
    std::string line;
    (append_trace_piece(line, pieces), ...);
    trace.push_back(std::move(line));
  }
  void send_key_event(KeyEventId id, uint32_t value);
  ElementRecord* root() const;

  // element services
  void install_elements(ElementRecord* root, ResourceHandle resources);
  void update_elements(ElementRecord* root);
  void kill_elements(ElementRecord* root);
  // mouse
  void install_mouse_list(MouseRect* list, GaugeHeader* gauge, const void* size);
  void register_mouse_list(MouseRect* list, GaugeHeader* gauge, bool registered);
  void click(int x, int y, int hold_updates, const std::function<void()>& update_routine);

 private:
  void check_text(ElementState& element, int index);
};

// The state the services act on: set by the Host before each call into the
// module.
void set_active_state(HostState* state);
HostState* active_state();
HostServiceTable* service_table();

// Every record of the tree below ROOT in tree order, with its parent's index.
// Bounded: a child list that loops back cannot run away.
std::vector<std::pair<ElementRecord*, int>> element_records(ElementRecord* root);

// Trace formatting: lower-case hexadecimal, and key values as signed.
std::string hex(uint32_t value);
std::string format_number(double value);

}  // namespace panelhost
