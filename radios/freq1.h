// Kor.Freq1-QX40's records, for its tests.
#pragma once

#include "radio_callbacks.h"

extern StaticImageElement freq1_face;
extern IconElement nav1_indicator;
extern StringElement com_readout;
extern StringElement nav1_readout;
// The bound is left open, so sizeof fails here; the entries end with MOUSE_END_LIST.
extern MouseRect freq1_mouse_areas[];
extern GaugeHeader freq1_header;
