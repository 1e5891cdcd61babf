// The vertical speed indicator's records and callbacks, for its tests.
#pragma once

#include "frame.h"

extern StaticImageElement vsi_dial;
extern NeedleElement vsi_needle;
extern MouseRect vsi_mouse_areas[];
extern GaugeHeader vsi_header;
extern ModuleVariable vertical_speed_var;
extern ModuleVariable scale_switch_var;
// Added before the doubling, so one 128 step shifts the unclamped needle value by 256 while the
// scale switch reads zero.
extern double zero_adjust_offset;
extern NonlinearityEntry vsi_calibration[];

// Ignores its argument and looks up both variables itself.
double PANEL_CALL vsi_needle_callback(ModuleVariable* source);
uint32_t PANEL_CALL zero_adjust_down_callback(uint32_t, uint32_t);
uint32_t PANEL_CALL zero_adjust_up_callback(uint32_t, uint32_t);
