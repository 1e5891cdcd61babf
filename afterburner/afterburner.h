// The afterburner lamps' records, for their tests.
#pragma once

#include "frame.h"

extern StaticImageElement lamp_housing;
extern StaticImageElement left_lamp;
extern StaticImageElement right_lamp;
extern ModuleVariable engine1_speed_var;
extern ModuleVariable engine2_speed_var;
extern MouseRect afterburner_mouse_areas[];
extern GaugeHeader afterburner_header;
