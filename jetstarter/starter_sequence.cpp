#include "starter_sequence.h"

#include <cmath>

namespace {

constexpr double TICK_WRAP = 4294967296.0;  // 2^32

void write_lamp(const StarterInputs& in, uint32_t value) {
  if (in.lamp) *in.lamp = value;
}

// A start that ends before it ignited must not ignite later.
void end_start(StarterState& state, const StarterInputs& in) {
  state.click_count = 0;
  state.ignition_deadline = DEADLINE_DISARMED;
  write_lamp(in, 0);
}

}  // namespace

uint32_t tick_word(double tick) {
  if (!std::isfinite(tick)) return 0;
  // fmod is exact, so the reduction loses nothing at any magnitude; the
  // remainder keeps the sign of the tick and lies strictly within 2^32.
  double reduced = std::fmod(std::trunc(tick), TICK_WRAP);
  if (reduced < 0) reduced += TICK_WRAP;
  return uint32_t(reduced);
}

Deadline deadline_after(double tick, uint32_t delay) {
  return {.tick = tick_word(tick + double(delay)), .armed = 1};
}

bool deadline_due(const Deadline& deadline, uint32_t now) {
  return deadline.armed && int32_t(now - deadline.tick) >= 0;
}

void starter_click(StarterState& state, const StarterOutputs& out, double tick) {
  state.click_deadline = deadline_after(tick, SPRING_BACK_TICKS);
  out.play(STARTER_CLICK, false);
  out.show_lever(true);
  state.click_count += 1;
  state.rundown_armed = 0;
}

void starter_step(StarterState& state, const StarterOutputs& out, const StarterInputs& in) {
  const uint32_t now = tick_word(in.tick);
  const double speed = in.speed;
  const uint32_t power = in.power;

  if (deadline_due(state.click_deadline, now)) {
    out.play(STARTER_CLICK, false);
    state.click_deadline = DEADLINE_DISARMED;
    out.show_lever(false);
  }

  if (deadline_due(state.ignition_deadline, now) && !state.roar_started) {
    state.ignition_deadline = DEADLINE_DISARMED;
    out.key_event(IGNITION_EVENT);
    out.play(STARTER_ROAR, true);
    state.roar_started = 1;
  }

  // Two clicks or more between updates are one cancel: no count is left
  // that nothing would consume.
  const int32_t clicks = state.click_count;
  if (clicks >= 2) {
    end_start(state, in);
    out.key_event(CANCEL_EVENT);
    // Not-a-number counts as below, hence the negated test.
    if (power == POWER_ON && !(speed >= CANCEL_SOUND_SPEED)) {
      out.stop(STARTER_SPOOL);
      out.stop(STARTER_ROAR);
      out.play(STARTER_DOWN, false);
    }
  } else if (power == POWER_OFF || speed > CUT_OUT_SPEED) {
    end_start(state, in);
  } else if (power == POWER_ON && clicks == 1) {
    write_lamp(in, 1);
    if (!state.spool_started) {
      state.ignition_deadline = deadline_after(in.tick, IGNITION_TICKS);
      out.play(STARTER_SPOOL, false);
      state.spool_started = 1;
    }
  }

  if (state.click_count == 0) {
    state.spool_started = 0;
    state.roar_started = 0;
  }

  if (speed > CUT_OUT_SPEED && !state.rundown_armed) {
    state.rundown_deadline = deadline_after(in.tick, RUNDOWN_TICKS);
    state.rundown_armed = 1;
  }

  if (deadline_due(state.rundown_deadline, now)) {
    out.stop(STARTER_ROAR);
    out.play(STARTER_DOWN, false);
    state.rundown_deadline = DEADLINE_DISARMED;
  }
}
