// The fuel gauge's records and callbacks, for its tests.
#pragma once

#include "frame.h"

extern StaticImageElement fuel_face;
extern MovingImageElement left_quantity_bar;
extern MovingImageElement right_quantity_bar;
extern StringElement left_flow_readout;
extern StringElement right_flow_readout;
extern MouseRect fuel_mouse_areas[];
extern GaugeHeader fuel_header;

double PANEL_CALL bar_fixed_x_callback(ModuleVariable* unused);
// One copy per tank token, one body: the value in pounds, 0 to 3400.
template <VariableToken tank>
double PANEL_CALL quantity_bar_callback(ModuleVariable* tank_quantity);
// One instance per readout: writes that readout's text, returns the flow
// shown, 0 to 9999.
template <StringElement& readout>
double PANEL_CALL fuel_flow_text_callback(double unused);
