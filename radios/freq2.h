// Kor.Freq2-QX40's records, for its tests.
#pragma once

#include "radio_callbacks.h"

extern StaticImageElement freq2_face;
extern IconElement nav2_indicator;
extern IconElement adf_indicator;
extern StringElement transponder_readout;
extern StringElement nav2_readout;
extern StringElement adf_readout;
extern ModuleVariable adf_extended_switch_var;
extern ModuleVariable adf_frequency_var;
extern ModuleVariable adf_extended_digits_var;
extern const AdfVariables adf_variables;
extern MouseRect freq2_mouse_areas[];
extern GaugeHeader freq2_header;
