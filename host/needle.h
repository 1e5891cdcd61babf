// Where a needle points: its calibration turned into angles about the pivot,
// and the turn limit per update. Plain data, no platform.
#pragma once

#include "panel.h"

namespace panelhost {

// Degrees clockwise from the +x axis of the background (y grows downward),
// for VALUE placed on the needle's calibration: linear in angle between the
// two entries around it, the end entries beyond the range. Consecutive
// entries are taken the short way round, so a dial may sweep past 360.
// Without a calibration the value is read as degrees.
double needle_target_angle(const NeedleElement& needle, double value);

// One update's move from CURRENT toward TARGET, at most LIMIT degrees
// (a limit of 0 or less does not limit).
double needle_step(double current, double target, int limit);

}  // namespace panelhost
