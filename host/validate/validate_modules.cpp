// What the validator holds each shipped gauge to, beyond its records: one
// entry per gauge, by the name in its header. Element numbers are tree order
// (the background 0, its children from 1); value numbers are the host's
// display values of that element (a string's three sources, then its
// element callback).
#include "validate.h"

#include <cstring>

namespace panelhost::validate {

namespace {

using R = ResultRule;

constexpr double kLargestWord = 4294967295.0;  // a BCD word shown as a number

const std::vector<ModuleKnowledge> kModules = {
    {.gauge_name = "Kor.Freq1-QX40.gau",
     .results = {{.kind = R::SOURCE_MINUS_ONE, .element = 1},
                 {.kind = R::TEXT_LENGTH, .element = 2, .length = 6},
                 {.kind = R::VALUE_RANGE, .element = 2, .value = 0, .low = 0, .high = kLargestWord},
                 {.kind = R::TEXT_LENGTH, .element = 3, .length = 6},
                 {.kind = R::VALUE_RANGE, .element = 3, .value = 0, .low = 0, .high = kLargestWord}}},
    {.gauge_name = "Kor.Freq2-QX40.gau",
     .services = {"initialize_var", "lookup_var"},
     .tokens = {0x10, 0x11, 0x12},
     .results = {{.kind = R::SOURCE_MINUS_ONE, .element = 1},
                 {.kind = R::SOURCE_MINUS_ONE, .element = 2},
                 {.kind = R::TEXT_LENGTH, .element = 3, .length = 4},
                 {.kind = R::VALUE_RANGE, .element = 3, .value = 0, .low = 0, .high = kLargestWord},
                 {.kind = R::TEXT_LENGTH, .element = 4, .length = 6},
                 {.kind = R::VALUE_RANGE, .element = 4, .value = 0, .low = 0, .high = kLargestWord},
                 {.kind = R::TEXT_LENGTH, .element = 5, .length = 6}}},
    {.gauge_name = "Tal_Elevator_Trim_Adjuster",
     .services = {"lookup_var", "trigger_key_event"},
     .tokens = {0x13E},
     .key_events = {{0x100AA, -16384, 16384}}},
    {.gauge_name = "Kelfuel",
     .results = {{.kind = R::VALUE_RANGE, .element = 1, .value = 0, .low = 1, .high = 1},
                 {.kind = R::VALUE_RANGE, .element = 1, .value = 1, .low = 0, .high = 3400},
                 {.kind = R::VALUE_RANGE, .element = 2, .value = 0, .low = 1, .high = 1},
                 {.kind = R::VALUE_RANGE, .element = 2, .value = 1, .low = 0, .high = 3400},
                 {.kind = R::TEXT_LENGTH, .element = 3, .length = 4},
                 {.kind = R::VALUE_RANGE, .element = 3, .value = 3, .low = 0, .high = 9999},
                 {.kind = R::TEXT_LENGTH, .element = 4, .length = 4},
                 {.kind = R::VALUE_RANGE, .element = 4, .value = 3, .low = 0, .high = 9999}}},
    {.gauge_name = "Nw.Karmeli.Burners",
     .services = {"initialize_var", "lookup_var"},
     .tokens = {0x87, 0xAA},
     .results = {{.kind = R::HIDDEN_BELOW, .element = 1, .low = 14894, .token = 0x87},
                 {.kind = R::HIDDEN_BELOW, .element = 2, .low = 14894, .token = 0xAA}}},
    {.gauge_name = "Pel.VSI",
     .services = {"initialize_var", "lookup_var"},
     .tokens = {0x41, 0x14F},
     .results = {{.kind = R::VALUE_RANGE, .element = 1, .value = 0, .low = -7680, .high = 7680}}},
    {.gauge_name = "Orv Jet Engine 2 Starter",
     .services = {"lookup_var", "trigger_key_event", "register_var_by_name",
                  "initialize_var_by_name", "unregister_var_by_name"},
     .tokens = {0x01, 0xAA},
     .key_events = {{0x1018E, 0, 0}, {0x1018D, 0, 0}},
     .names_written = {"start2_light"}},
};

}  // namespace

// What every frame calls, whatever the gauge.
const std::vector<std::string> kStandardServices = {
    "element_list_query",  "element_list_install", "element_list_initialize",
    "element_list_update", "element_list_generate", "element_list_plot",
    "element_list_kill",   "mouse_list_install",   "mouse_list_register",
    "mouse_list_unregister",
};

const ModuleKnowledge* knowledge_of(const char* gauge_name) {
  if (!gauge_name) return nullptr;
  for (const ModuleKnowledge& m : kModules)
    if (std::strcmp(m.gauge_name, gauge_name) == 0) return &m;
  return nullptr;
}

// ---------------------------------------------------------------- report

void Report::begin(const std::string& phase) { sink_("begin " + phase); }

void Report::expect(const std::string& check, bool ok,
                    const std::function<std::string()>& detail) {
  Tally& tally = tallies_[check];
  if (ok) return;
  if (tally.faults++ == 0) tally.first = detail();
}

void Report::fault(const std::string& check, const std::string& detail) {
  expect(check, false, [&] { return detail; });
}

void Report::warn(const std::string& check, const std::string& detail) {
  sink_("warn " + check + " " + detail);
}

void Report::note(const std::string& text) { sink_("note " + text); }

void Report::close_checks(const std::vector<std::string>& checks) {
  for (const std::string& check : checks) {
    Tally tally = tallies_[check];
    if (tally.faults == 0) {
      sink_("pass " + check);
      continue;
    }
    any_failed_ = true;
    std::string line = "fail " + check + " " + tally.first;
    if (tally.faults > 1) line += " (and " + std::to_string(tally.faults - 1) + " more)";
    sink_(line);
  }
}

bool Report::failed(const std::string& check) const {
  auto it = tallies_.find(check);
  return it != tallies_.end() && it->second.faults > 0;
}

bool ModuleImage::contains(const void* p, size_t bytes) const {
  auto* at = static_cast<const uint8_t*>(p);
  return at >= begin && at < end && bytes <= static_cast<size_t>(end - at);
}

}  // namespace panelhost::validate
