// Where the dial's figures stand, shared by the needle's calibration (the
// module's records) and the dial's generator (the bitmap): the needle points
// at exactly the marks the pilot reads. Plain constants, no platform.
#pragma once

namespace vsi_marks {

// The needle's pivot on the dial.
constexpr int PIVOT_X = 67, PIVOT_Y = 71;

// One needle value unit per 1/256 of a dial figure; a figure is 100 ft/min.
constexpr double UNITS_PER_FIGURE = 256.0;

// A figure's mark: the dial pixel the needle points at while showing it.
// Figures are signed, descent below zero. The marks are not evenly spaced in
// angle; the calibration takes that up.
struct Mark {
  int figure;
  int x, y;
};

constexpr Mark MARKS[] = {
    {-30, 115, 71}, {-20, 103, 105}, {-10, 60, 121}, {-5, 22, 97}, {0, 15, 71},
    {5, 24, 43},    {10, 60, 21},    {20, 103, 36},  {30, 117, 68},
};
constexpr int MARK_COUNT = sizeof MARKS / sizeof MARKS[0];

}  // namespace vsi_marks
