/*
 * Turns key events into changes of the shared VariableStore, so that code reading those variables
 * sees the result. Radio and transponder clicks are looked up in constant tables and applied as
 * arithmetic on packed decimal digits; line switches and trim are set directly. The engine is
 * different: its key event only records a phase and a starting tick, and later advance calls move
 * the speed by the ticks elapsed. Nothing changes while the models are disabled.
 */
#include "models.h"

#include <cmath>

namespace panelhost {

namespace {

constexpr KeyEventId kElevatorTrimSet = 0x100AA;
constexpr KeyEventId kEngine2Ignition = 0x1018E;
constexpr KeyEventId kEngine2StarterCancel = 0x1018D;
// Ticks one call may catch up on: a script that jumps the clock far ahead
// ends the spool rather than looping for ever.
constexpr double kMostTicksPerAdvance = 100000.0;

const TuningClick kTuningClicks[] = {
    {0x10064, vars::com_frequency, &kComBand, FrequencyPart::whole_mhz, -1},
    {0x10065, vars::com_frequency, &kComBand, FrequencyPart::whole_mhz, +1},
    {0x10066, vars::com_frequency, &kComBand, FrequencyPart::fraction, -1},
    {0x10067, vars::com_frequency, &kComBand, FrequencyPart::fraction, +1},
    {0x10068, vars::nav1_frequency, &kNavBand, FrequencyPart::whole_mhz, -1},
    {0x10069, vars::nav1_frequency, &kNavBand, FrequencyPart::whole_mhz, +1},
    {0x1006a, vars::nav1_frequency, &kNavBand, FrequencyPart::fraction, -1},
    {0x1006b, vars::nav1_frequency, &kNavBand, FrequencyPart::fraction, +1},
    {0x1006c, vars::nav2_frequency, &kNavBand, FrequencyPart::whole_mhz, -1},
    {0x1006d, vars::nav2_frequency, &kNavBand, FrequencyPart::whole_mhz, +1},
    {0x1006e, vars::nav2_frequency, &kNavBand, FrequencyPart::fraction, -1},
    {0x1006f, vars::nav2_frequency, &kNavBand, FrequencyPart::fraction, +1},
};

// The last two columns are the digit's bit offset and the count of values it runs through: 10 for
// a decimal digit, 8 for a transponder digit, which goes from 0 to 7.
const DigitClick kDigitClicks[] = {
    {0x10070, vars::adf_frequency, 8, 10},  // ADF hundreds
    {0x10071, vars::adf_frequency, 4, 10},  // ADF tens
    {0x10072, vars::adf_frequency, 0, 10},  // ADF units
    {0x10073, vars::transponder_code, 12, 8},  // transponder digits, first to fourth
    {0x10074, vars::transponder_code, 8, 8},
    {0x10075, vars::transponder_code, 4, 8},
    {0x10076, vars::transponder_code, 0, 8},
};

// A line switch turns its line's state between off (0) and on (1).
struct LineSwitch {
  KeyEventId event;
  VariableToken token;
};

const LineSwitch kLineSwitches[] = {
    {0x10132, vars::nav1_line},
    {0x10133, vars::nav2_line},
    {0x10136, vars::adf_line},
};

// Reads two packed decimal digits starting at bit SHIFT: 0x1832 gives 18 at shift 8 and 32 at
// shift 0.
int bcd_pair(uint32_t bcd, int shift) { return ((bcd >> (shift + 4)) & 0xF) * 10 + ((bcd >> shift) & 0xF); }
uint32_t to_bcd_pair(int n) { return static_cast<uint32_t>(((n / 10) << 4) | (n % 10)); }

// The span is added because % keeps the sign of a negative dividend: wrap(-1, 0, 39) goes from -1
// to 39, not to -1.
int wrap(int value, int low, int high) {
  const int span = high - low + 1;
  return low + (((value - low) % span) + span) % span;
}

void move_engine(EngineSpool& engine, VariableStore& variables, double ticks) {
  double speed = variables.number(vars::engine2_speed);
  // A NaN speed would fail both comparisons below and never move again, so it counts as standing
  // still.
  if (std::isnan(speed)) speed = 0.0;
  // The step is clamped at idle, reached from rest after 192 ticks; a speed already at or above
  // idle is left as it is.
  if (engine.phase == EngineSpool::Phase::spooling_up && speed < EngineSpool::kIdleSpeed)
    speed = std::fmin(EngineSpool::kIdleSpeed, speed + ticks * EngineSpool::kSpoolUpPerTick);
  else if (engine.phase == EngineSpool::Phase::winding_down && speed > 0.0)
    speed = std::fmax(0.0, speed - ticks * EngineSpool::kWindDownPerTick);
  else
    return;
  variables.set_number(vars::engine2_speed, speed);
}

}  // namespace

// Neither part carries into the other. With 25 kHz steps, 0x1802 means 118.025, and a fraction
// click up gives 118.050, or 0x1805; a click down from 0x1800 wraps to 118.975, stored as 0x1897.
uint32_t step_frequency(uint32_t bcd, const RadioBand& band, FrequencyPart part, int direction) {
  int mhz = 100 + bcd_pair(bcd, 8);
  int hundredths = bcd_pair(bcd, 0);
  // A 25 kHz channel shows its last 5 kHz cut off: .025 reads .02, .075 .07.
  int khz = hundredths * 10 + (band.step_khz == 25 && hundredths % 5 == 2 ? 5 : 0);
  if (part == FrequencyPart::whole_mhz) {
    mhz = wrap(mhz + direction, band.low_mhz, band.high_mhz);
  } else {
    const int channels = 1000 / band.step_khz;
    khz = wrap(khz / band.step_khz + direction, 0, channels - 1) * band.step_khz;
  }
  // A fraction click does not wrap the MHz, so a stored value outside the band is brought to its
  // lower edge here.
  if (mhz < band.low_mhz || mhz > band.high_mhz) mhz = band.low_mhz;
  return (to_bcd_pair(mhz - 100) << 8) | to_bcd_pair(khz / 10);
}

const TuningClick* tuning_click(KeyEventId event) {
  for (const TuningClick& click : kTuningClicks)
    if (click.event == event) return &click;
  return nullptr;
}

const DigitClick* digit_click(KeyEventId event) {
  for (const DigitClick& click : kDigitClicks)
    if (click.event == event) return &click;
  return nullptr;
}

// Steps one digit without a carry: with modulus 8, 0x1207 at shift 0 becomes 0x1200. A digit
// already beyond the modulus also goes to 0.
uint32_t step_digit(uint32_t bcd, int shift, int modulus) {
  const uint32_t digit = (bcd >> shift) & 0xF;
  const uint32_t next = digit + 1 >= static_cast<uint32_t>(modulus) ? 0 : digit + 1;
  return (bcd & ~(0xFu << shift)) | (next << shift);
}

void SimulationModels::key_event(VariableStore& variables, KeyEventId id, uint32_t value) {
  // The test for an empty skip_ comes first because calling an empty std::function throws.
  if (!enabled_ || (skip_ && skip_(id))) return;
  if (const TuningClick* click = tuning_click(id))
    variables.set_word(click->token, step_frequency(variables.word(click->token), *click->band,
                                                    click->part, click->direction));
  if (const DigitClick* click = digit_click(id))
    variables.set_word(click->token, step_digit(variables.word(click->token), click->shift,
                                                click->modulus));
  for (const LineSwitch& line : kLineSwitches)
    if (line.event == id) variables.set_number(line.token, variables.number(line.token) != 0.0 ? 0.0 : 1.0);
  // The event value is unsigned, so the cast restores negative trim: 0xFFFFFFFF becomes -1.
  if (id == kElevatorTrimSet)
    variables.set_number(vars::elevator_trim, static_cast<double>(static_cast<int32_t>(value)));
  if (id == kEngine2Ignition || id == kEngine2StarterCancel) {
    engine2_.phase = id == kEngine2Ignition ? EngineSpool::Phase::spooling_up
                                            : EngineSpool::Phase::winding_down;
    // Counting starts at the event, so ticks from before it do not move the engine.
    engine2_.last_tick = variables.number(vars::tick);
  }
}

void SimulationModels::advance(VariableStore& variables) {
  if (!enabled_ || engine2_.phase == EngineSpool::Phase::untouched) return;
  const double tick = variables.number(vars::tick);
  const double elapsed = tick - engine2_.last_tick;
  // Stored before the early return, so that after the clock jumps back, counting resumes from the
  // new tick instead of waiting for the old one to be passed.
  engine2_.last_tick = tick;
  // Written as a negation so that a NaN difference returns too.
  if (!(elapsed > 0.0)) return;
  move_engine(engine2_, variables, std::fmin(elapsed, kMostTicksPerAdvance));
}

}  // namespace panelhost
