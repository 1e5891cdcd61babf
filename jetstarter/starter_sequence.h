// The engine 2 start sequence as plain logic: what a click records and what
// each update decides from the clicks, the starter power word, the engine's
// speed and the tick counter. Sounds, key events and the lever picture go
// out through StarterOutputs, so the machine runs the same inside the gauge
// and in a test, one tick at a time.
#pragma once

#include <cstdint>

#include "panel.h"

// The sounds, in the order of the gauge's sound table.
enum StarterSound : uint32_t { STARTER_CLICK, STARTER_SPOOL, STARTER_ROAR, STARTER_DOWN };

constexpr uint32_t SPRING_BACK_TICKS = 9;  // lever back at rest, second CLICK
constexpr uint32_t IGNITION_TICKS = 102;   // from the update that accepts a start
constexpr uint32_t RUNDOWN_TICKS = 48;     // from the first update above cut-out
constexpr double CUT_OUT_SPEED = 8092.0;   // above it a start ends or is refused
constexpr double CANCEL_SOUND_SPEED = 5000.0;  // a cancel is heard only below it
constexpr uint32_t POWER_ON = 1;   // startvolts2_on: exactly 1 is power,
constexpr uint32_t POWER_OFF = 0;  // exactly 0 is none, anything else neither
constexpr KeyEventId IGNITION_EVENT = 0x1018E;
constexpr KeyEventId CANCEL_EVENT = 0x1018D;

// ---------------------------------------------------------------- deadlines
//
// Ticks are 32-bit words that wrap. The host's tick is a float; it becomes
// a word by one rule, used for the current tick and for every deadline alike:
// truncate toward zero, then reduce modulo 2^32 (so -1 is 0xFFFFFFFF and
// 2^32 + 5 is 5, and counting on across 2^32 just wraps). A tick that is not
// a finite number (NaN, +-infinity) becomes 0.
//
// A deadline fires at the first update whose tick word is at or past it:
// int32(now - deadline) >= 0, which holds across the wrap for any deadline
// up to 2^31 - 1 ticks behind. Whether a deadline is armed is kept apart
// from its tick, so a deadline at 0xFFFFFFFF is as good as any other and a
// disarmed one never fires.
constexpr uint32_t DEADLINE_OFF = 0xFFFFFFFF;  // the tick a disarmed deadline holds

struct Deadline {
  uint32_t tick;   // DEADLINE_OFF while disarmed
  uint32_t armed;  // 1 while it can fire
};
constexpr Deadline DEADLINE_DISARMED = {.tick = DEADLINE_OFF, .armed = 0};

uint32_t tick_word(double tick);
// Armed at the tick DELAY after the float tick (tick + delay, then the rule).
Deadline deadline_after(double tick, uint32_t delay);
bool deadline_due(const Deadline& deadline, uint32_t now);

// ------------------------------------------------------------------- machine

struct StarterState {
  int32_t click_count;  // clicks not yet consumed by an update
  Deadline click_deadline;     // spring-back
  Deadline ignition_deadline;  // key event 0x1018E and ROAR
  Deadline rundown_deadline;   // ROAR stopped, DOWN
  uint32_t spool_started;  // SPOOL started and ignition armed for this first click
  uint32_t roar_started;   // ignited since click_count was last 0
  uint32_t rundown_armed;  // the rundown was armed since the last click
};
constexpr StarterState STARTER_AT_LOAD = {.click_count = 0,
                                          .click_deadline = DEADLINE_DISARMED,
                                          .ignition_deadline = DEADLINE_DISARMED,
                                          .rundown_deadline = DEADLINE_DISARMED,
                                          .spool_started = 0,
                                          .roar_started = 0,
                                          .rundown_armed = 0};

struct StarterOutputs {
  void (*play)(StarterSound sound, bool looping);
  void (*stop)(StarterSound sound);
  void (*key_event)(KeyEventId event);  // sent with the value 0
  void (*show_lever)(bool pressed);
};

struct StarterInputs {
  double speed;    // engine 2's speed value
  double tick;     // the host's tick counter
  uint32_t power;  // startvolts2_on
  uint32_t* lamp;  // the partner's start2_light word, or null when none
};

// A click records only: the spring-back, a CLICK, the lever pressed, one
// more click to count. The next update decides.
void starter_click(StarterState& state, const StarterOutputs& out, double tick);
// One update's worth of the sequence, before the host updates the elements.
void starter_step(StarterState& state, const StarterOutputs& out, const StarterInputs& in);
