// The host's variables: one 8-byte slot per token, and the registry of named
// variables that gauges share. Plain data, no platform. What each token is
// (its name, kind and unit) is the table of variables.cpp, in host.h.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host.h"
#include "variable_value.h"

namespace panelhost {

// Type codes the host writes into a bound record. Gauges never read them;
// they only tell a reader of the record how the value field is laid out.
constexpr uint32_t TYPE_NUMBER = 0x01;
constexpr uint32_t TYPE_WORD = VARIABLE_TYPE_WORD;

class VariableStore {
 public:
  // A slot's address never changes once created, because bound records keep
  // it in their pointer field. Unknown tokens read as zero.
  uint8_t* slot(VariableToken token);

  void set_number(VariableToken token, double value);
  void set_word(VariableToken token, uint32_t value);
  double number(VariableToken token) const;
  uint32_t word(VariableToken token) const;
  // By the token's kind: a word converted from or to a number.
  double value(VariableToken token) const;
  void set_value(VariableToken token, double value);

  // Copies the token's value into the record (previous value kept).
  void refresh(ModuleVariable& variable);
  // lookup plus the binding: pointer to the slot, type code.
  void bind(ModuleVariable& variable);

 private:
  struct Slot {
    uint8_t bytes[8] = {};
  };
  // Every refresh and lookup goes through here, several times per update:
  // the panel's tokens are small, so they are found by index; the map owns
  // the slots and finds any larger token.
  static constexpr VariableToken kIndexedTokens = 0x400;
  Slot* find(VariableToken token) const;
  std::map<VariableToken, std::unique_ptr<Slot>> slots_;
  std::vector<Slot*> indexed_ = std::vector<Slot*>(kIndexedTokens, nullptr);
};

// Named variables: storage belongs to whoever registered the name (a gauge,
// or the host acting as a partner gauge).
class NamedVariables {
 public:
  void register_name(const std::string& name, void* storage, uint32_t type);
  // The host's own 32-bit storage under NAME, as a partner gauge would have.
  void register_host_owned(const std::string& name, uint32_t initial);
  void unregister(const std::string& name);
  void* storage(const std::string& name) const;  // null when unregistered
  bool write_word(const std::string& name, uint32_t value);
  std::optional<uint32_t> read_word(const std::string& name) const;
  // Drops every registration whose storage lies in [begin, end): a module
  // that is unloaded without unregistering must not leave dangling names.
  void forget_storage_in(const void* begin, const void* end);

 private:
  struct Entry {
    void* storage;
    uint32_t type;
  };
  std::map<std::string, Entry> entries_;
  std::map<std::string, std::unique_ptr<uint32_t>> host_owned_;
};

}  // namespace panelhost
