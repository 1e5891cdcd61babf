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
     .services = {Call::initialize_var, Call::lookup_var},
     .tokens = {vars::adf_frequency, vars::adf_extended_switch, vars::adf_extended_digits},
     .results = {{.kind = R::SOURCE_MINUS_ONE, .element = 1},
                 {.kind = R::SOURCE_MINUS_ONE, .element = 2},
                 {.kind = R::TEXT_LENGTH, .element = 3, .length = 4},
                 {.kind = R::VALUE_RANGE, .element = 3, .value = 0, .low = 0, .high = kLargestWord},
                 {.kind = R::TEXT_LENGTH, .element = 4, .length = 6},
                 {.kind = R::VALUE_RANGE, .element = 4, .value = 0, .low = 0, .high = kLargestWord},
                 {.kind = R::TEXT_LENGTH, .element = 5, .length = 6}}},
    {.gauge_name = "Tal_Elevator_Trim_Adjuster",
     .services = {Call::lookup_var, Call::trigger_key_event},
     .tokens = {vars::elevator_trim},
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
     .services = {Call::initialize_var, Call::lookup_var},
     .tokens = {vars::engine1_speed, vars::engine2_speed},
     .results = {{.kind = R::HIDDEN_BELOW, .element = 1, .low = 14894, .token = vars::engine1_speed},
                 {.kind = R::HIDDEN_BELOW, .element = 2, .low = 14894, .token = vars::engine2_speed}}},
    {.gauge_name = "Pel.VSI",
     .services = {Call::initialize_var, Call::lookup_var},
     .tokens = {vars::vertical_speed, vars::vsi_scale_switch},
     // The needle's value stops at the dial's 30 either way.
     .results = {{.kind = R::VALUE_RANGE, .element = 1, .value = 0,
                  .low = -30 * kVsiUnitsPerFigure, .high = 30 * kVsiUnitsPerFigure}}},
    {.gauge_name = "Orv Jet Engine 2 Starter",
     .services = {Call::lookup_var, Call::trigger_key_event, Call::register_var_by_name,
                  Call::initialize_var_by_name, Call::unregister_var_by_name},
     .tokens = {vars::tick, vars::engine2_speed},
     .key_events = {{0x1018E, 0, 0}, {0x1018D, 0, 0}},
     .names_written = {"start2_light"}},
};

}  // namespace

// What every frame calls, whatever the gauge.
const std::vector<Call> kStandardServices = {
    Call::element_list_query,  Call::element_list_install, Call::element_list_initialize,
    Call::element_list_update, Call::element_list_generate, Call::element_list_plot,
    Call::element_list_kill,   Call::mouse_list_install,   Call::mouse_list_register,
    Call::mouse_list_unregister,
};

const ModuleKnowledge* knowledge_of(const char* gauge_name) {
  if (!gauge_name) return nullptr;
  for (const ModuleKnowledge& m : kModules)
    if (std::strcmp(m.gauge_name, gauge_name) == 0) return &m;
  return nullptr;
}

// ---------------------------------------------------------------- report

const std::vector<std::string> kStructureChecks = {"exports", "pointers", "lists",
                                                   "header-refs", "strings", "needle-table"};
const std::vector<std::string> kMouseChecks = {"mouse-list"};
const std::vector<std::string> kLifecycleChecks = {"heap", "handles", "gdi", "com",
                                                   "named-balance", "kill-survival", "reload"};
const std::vector<std::string> kFuzzChecks = {"crash", "text-guard", "text-terminated",
                                              "services", "results"};

void Report::begin(const std::string& phase) { sink_("begin " + phase); }

void Report::count_fault(std::string_view check, const std::function<std::string()>& detail) {
  auto found = tallies_.find(check);
  if (found == tallies_.end()) found = tallies_.emplace(std::string(check), Tally{}).first;
  if (found->second.faults++ == 0) found->second.first = detail();
}

void Report::fault(std::string_view check, const std::string& detail) {
  count_fault(check, [&] { return detail; });
}

void Report::warn(const std::string& check, const std::string& detail) {
  sink_("warn " + check + " " + detail);
}

void Report::note(const std::string& text) { sink_("note " + text); }
void Report::tell(const std::string& text) { sink_("tell " + text); }

void Report::close_checks(const std::vector<std::string>& checks) {
  for (const std::string& check : checks) {
    auto found = tallies_.find(check);
    Tally tally = found == tallies_.end() ? Tally{} : found->second;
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

bool Report::failed(std::string_view check) const {
  auto it = tallies_.find(check);
  return it != tallies_.end() && it->second.faults > 0;
}

bool ModuleImage::contains(const void* p, size_t bytes) const {
  auto* at = static_cast<const uint8_t*>(p);
  return at >= begin && at < end && bytes <= static_cast<size_t>(end - at);
}

}  // namespace panelhost::validate
