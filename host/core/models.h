// The simulator's side of the key events the gauges send, in small models,
// so that a gauge in the host stand-in responds as it would in the cockpit:
// a tuning click changes the frequency the readout shows, the starter's
// ignition spins the engine up. Plain data, no platform; each model is one
// function or table below, off until a caller turns the models on.
#pragma once

#include <cstdint>

#include "panel.h"
#include "variables.h"

namespace panelhost {

// A radio band in BCD frequency terms: whole megahertz low .. high, the
// fraction in steps of step_khz.
struct RadioBand {
  int low_mhz, high_mhz, step_khz;
};
constexpr RadioBand kComBand = {118, 136, 25};  // 118.000 .. 136.975
constexpr RadioBand kNavBand = {108, 117, 50};  // 108.00 .. 117.95

enum class FrequencyPart { whole_mhz, fraction };

// One click on a radio's tuning area: the whole megahertz or the fraction
// of BCD frequency BCD one step in DIRECTION (+1 or -1), wrapping within the
// band without carrying into the other part.
uint32_t step_frequency(uint32_t bcd, const RadioBand& band, FrequencyPart part, int direction);

// One digit of a BCD word (at SHIFT bits) up by one, wrapping below MODULUS:
// 8 for a transponder digit, 10 for an ADF digit.
uint32_t step_digit(uint32_t bcd, int shift, int modulus);

// Engine 2 as the starter sees it (vars::engine2_speed): still until ignition, then
// spooling up to idle past the starter's cut-out; after a cancel it winds
// down to a stop. Speeds are the variable's own units, rates per tick.
struct EngineSpool {
  static constexpr double kIdleSpeed = 9600.0;
  static constexpr double kSpoolUpPerTick = 50.0;
  static constexpr double kWindDownPerTick = 100.0;
  enum class Phase { untouched, spooling_up, winding_down } phase = Phase::untouched;
  double last_tick = 0.0;
};

class SimulationModels {
 public:
  bool enabled() const { return enabled_; }
  void set_enabled(bool on) { enabled_ = on; }

  // Applies key event ID with VALUE to the host's variables.
  void key_event(VariableStore& variables, KeyEventId id, uint32_t value);
  // Moves what runs by itself on by the ticks since the last call; the host
  // calls it before each update routine.
  void advance(VariableStore& variables);

 private:
  bool enabled_ = false;
  EngineSpool engine2_;
};

}  // namespace panelhost
