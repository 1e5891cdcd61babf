// Sizes and positions the partner gauges' records and their bitmaps share.
#pragma once

namespace partner_geometry {

constexpr int SWITCH_W = 48, SWITCH_H = 76;
constexpr int SWITCH_PIVOT_X = 24, SWITCH_PIVOT_Y = 40;

constexpr int LAMP_W = 48, LAMP_H = 52;
constexpr int LENS_X = 8, LENS_Y = 5, LENS_SIZE = 32;  // the lit lens' box

}  // namespace partner_geometry
