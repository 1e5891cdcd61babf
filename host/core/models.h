// The simulator's side of the key events the gauges send, in small models,
// so that a gauge in the host stand-in responds as it would in the cockpit:
// a tuning click changes the frequency the readout shows, the starter's
// ignition spins the engine up. Plain data, no platform; each model is one
// function or table below, off until a caller turns the models on.
#pragma once

#include <cstdint>
#include <functional>

#include "panel.h"
#include "variables.h"

namespace panelhost {

// The radio bands, their tuning steps and the clicks that take them
// (RadioBand, step_frequency, step_digit, tuning_click, digit_click) are
// public in host.h: the flight feed tunes FlightGear by them.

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
  // Events for which SKIP says true are left to another simulator.
  void set_skipping(std::function<bool(KeyEventId)> skip) { skip_ = std::move(skip); }

  // Applies key event ID with VALUE to the host's variables.
  void key_event(VariableStore& variables, KeyEventId id, uint32_t value);
  // Moves what runs by itself on by the ticks since the last call; the host
  // calls it before each update routine.
  void advance(VariableStore& variables);

 private:
  bool enabled_ = false;
  std::function<bool(KeyEventId)> skip_;
  EngineSpool engine2_;
};

}  // namespace panelhost
