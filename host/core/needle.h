// Where a needle points: its calibration turned into angles about the pivot,
// and the turn limit per update. Plain data, no platform.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "panel.h"

namespace panelhost {

// Degrees clockwise from the +x axis of the background (y grows downward),
// for VALUE placed on the needle's calibration: linear in angle between the
// two entries around it, the end entries beyond the range. Consecutive
// entries are taken the short way round, so a dial may sweep past 360.
// Without a calibration the value is read as degrees.
double needle_target_angle(const NeedleElement& needle, double value);

// The same for one installed needle, updated many times: the entries'
// angles (an atan2 each, more than most gauges' own work per update) are
// kept, and worked out again only when the pivot or an entry's pixel is no
// longer what they were worked out from.
class NeedleAngles {
 public:
  double target_angle(const NeedleElement& needle, double value);

 private:
  bool still_fits(const NeedleElement& needle) const;
  const NonlinearityEntry* table_ = nullptr;
  int32_t pivot_x_ = 0, pivot_y_ = 0;
  std::vector<std::pair<int32_t, int32_t>> points_;
  std::vector<double> angles_;
};

// One update's move from CURRENT toward TARGET, at most LIMIT degrees
// (a limit of 0 or less does not limit).
double needle_step(double current, double target, int limit);

}  // namespace panelhost
