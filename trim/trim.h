// The elevator trim adjuster's records and callbacks, for its tests.
#pragma once

#include "frame.h"

extern StaticImageElement trim_face;
extern MouseRect trim_mouse_areas[];
extern GaugeHeader trim_header;
extern ModuleVariable elevator_trim_var;

uint32_t PANEL_CALL trim_up_callback(uint32_t, uint32_t);
uint32_t PANEL_CALL trim_down_callback(uint32_t, uint32_t);
uint32_t PANEL_CALL trim_center_callback(uint32_t, uint32_t);
