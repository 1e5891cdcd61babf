// The host's partner gauges of the jet starter, one module each: the
// starter power switch and the start lamp. Their records, for their tests.
#pragma once

#include "frame.h"

extern StaticImageElement switch_off_face;
extern StaticImageElement switch_on_face;
extern ModuleVariable starter_power_var;
extern uint32_t switch_on;
extern MouseRect power_switch_mouse_areas[];
extern GaugeHeader power_switch_header;
uint32_t PANEL_CALL power_switch_click_callback(uint32_t, uint32_t);

extern StaticImageElement lamp_housing;
extern StaticImageElement lit_lens;
extern uint32_t start2_light;
extern MouseRect start_lamp_mouse_areas[];
extern GaugeHeader start_lamp_header;
