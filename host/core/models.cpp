#include "models.h"

#include <cmath>

namespace panelhost {

namespace {

constexpr VariableToken kTickToken = 1;
constexpr VariableToken kEngine2SpeedToken = 0xAA;
constexpr VariableToken kElevatorTrimToken = 0x13E;
constexpr KeyEventId kElevatorTrimSet = 0x100AA;
constexpr KeyEventId kEngine2Ignition = 0x1018E;
constexpr KeyEventId kEngine2StarterCancel = 0x1018D;
// Ticks one call may catch up on: a script that jumps the clock far ahead
// ends the spool rather than looping for ever.
constexpr double kMostTicksPerAdvance = 100000.0;

struct TuningArea {
  KeyEventId event;
  VariableToken token;
  const RadioBand* band;
  FrequencyPart part;
  int direction;
};

const TuningArea kTuningAreas[] = {
    {0x10064, 0x17, &kComBand, FrequencyPart::whole_mhz, -1},
    {0x10065, 0x17, &kComBand, FrequencyPart::whole_mhz, +1},
    {0x10066, 0x17, &kComBand, FrequencyPart::fraction, -1},
    {0x10067, 0x17, &kComBand, FrequencyPart::fraction, +1},
    {0x10068, 0x18, &kNavBand, FrequencyPart::whole_mhz, -1},
    {0x10069, 0x18, &kNavBand, FrequencyPart::whole_mhz, +1},
    {0x1006a, 0x18, &kNavBand, FrequencyPart::fraction, -1},
    {0x1006b, 0x18, &kNavBand, FrequencyPart::fraction, +1},
    {0x1006c, 0x1b, &kNavBand, FrequencyPart::whole_mhz, -1},
    {0x1006d, 0x1b, &kNavBand, FrequencyPart::whole_mhz, +1},
    {0x1006e, 0x1b, &kNavBand, FrequencyPart::fraction, -1},
    {0x1006f, 0x1b, &kNavBand, FrequencyPart::fraction, +1},
};

struct DigitArea {
  KeyEventId event;
  VariableToken token;
  int shift, modulus;
};

const DigitArea kDigitAreas[] = {
    {0x10070, 0x10, 8, 10},  // ADF hundreds
    {0x10071, 0x10, 4, 10},  // ADF tens
    {0x10072, 0x10, 0, 10},  // ADF units
    {0x10073, 0x26, 12, 8},  // transponder digits, first to fourth
    {0x10074, 0x26, 8, 8},
    {0x10075, 0x26, 4, 8},
    {0x10076, 0x26, 0, 8},
};

// A line switch turns its line's state between off (0) and on (1).
struct LineSwitch {
  KeyEventId event;
  VariableToken token;
};

const LineSwitch kLineSwitches[] = {
    {0x10132, 0x1a},  // NAV1
    {0x10133, 0x1d},  // NAV2
    {0x10136, 0x15},  // ADF
};

int bcd_pair(uint32_t bcd, int shift) { return ((bcd >> (shift + 4)) & 0xF) * 10 + ((bcd >> shift) & 0xF); }
uint32_t to_bcd_pair(int n) { return static_cast<uint32_t>(((n / 10) << 4) | (n % 10)); }

int wrap(int value, int low, int high) {
  const int span = high - low + 1;
  return low + (((value - low) % span) + span) % span;
}

void move_engine(EngineSpool& engine, VariableStore& variables, double ticks) {
  double speed = variables.number(kEngine2SpeedToken);
  if (std::isnan(speed)) speed = 0.0;
  if (engine.phase == EngineSpool::Phase::spooling_up && speed < EngineSpool::kIdleSpeed)
    speed = std::fmin(EngineSpool::kIdleSpeed, speed + ticks * EngineSpool::kSpoolUpPerTick);
  else if (engine.phase == EngineSpool::Phase::winding_down && speed > 0.0)
    speed = std::fmax(0.0, speed - ticks * EngineSpool::kWindDownPerTick);
  else
    return;
  variables.set_number(kEngine2SpeedToken, speed);
}

}  // namespace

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
  if (mhz < band.low_mhz || mhz > band.high_mhz) mhz = band.low_mhz;
  return (to_bcd_pair(mhz - 100) << 8) | to_bcd_pair(khz / 10);
}

uint32_t step_digit(uint32_t bcd, int shift, int modulus) {
  const uint32_t digit = (bcd >> shift) & 0xF;
  const uint32_t next = digit + 1 >= static_cast<uint32_t>(modulus) ? 0 : digit + 1;
  return (bcd & ~(0xFu << shift)) | (next << shift);
}

void SimulationModels::key_event(VariableStore& variables, KeyEventId id, uint32_t value) {
  if (!enabled_) return;
  for (const TuningArea& area : kTuningAreas)
    if (area.event == id)
      variables.set_word(area.token, step_frequency(variables.word(area.token), *area.band,
                                                    area.part, area.direction));
  for (const DigitArea& area : kDigitAreas)
    if (area.event == id)
      variables.set_word(area.token, step_digit(variables.word(area.token), area.shift,
                                                area.modulus));
  for (const LineSwitch& line : kLineSwitches)
    if (line.event == id) variables.set_number(line.token, variables.number(line.token) != 0.0 ? 0.0 : 1.0);
  if (id == kElevatorTrimSet)
    variables.set_number(kElevatorTrimToken, static_cast<double>(static_cast<int32_t>(value)));
  if (id == kEngine2Ignition || id == kEngine2StarterCancel) {
    engine2_.phase = id == kEngine2Ignition ? EngineSpool::Phase::spooling_up
                                            : EngineSpool::Phase::winding_down;
    engine2_.last_tick = variables.number(kTickToken);
  }
}

void SimulationModels::advance(VariableStore& variables) {
  if (!enabled_ || engine2_.phase == EngineSpool::Phase::untouched) return;
  const double tick = variables.number(kTickToken);
  const double elapsed = tick - engine2_.last_tick;
  engine2_.last_tick = tick;
  if (!(elapsed > 0.0)) return;
  move_engine(engine2_, variables, std::fmin(elapsed, kMostTicksPerAdvance));
}

}  // namespace panelhost
