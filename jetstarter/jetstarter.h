// The jet engine 2 starter's records, state and callback, for its tests.
#pragma once

#include "frame.h"
#include "sound.h"
#include "starter_sequence.h"

constexpr int32_t SWITCH_REST_BITMAP = 4096;
constexpr int32_t SWITCH_PRESSED_BITMAP = 8192;
constexpr VariableToken TICK_COUNTER = 1;
constexpr VariableToken ENGINE2_SPEED = 170;

extern StaticImageElement switch_background;
extern IconElement switch_icon;
extern MouseRect starter_mouse_areas[];
extern GaugeHeader starter_header;

extern ModuleVariable engine2_speed_var;
extern ModuleVariable tick_var;
extern ModuleVariable start2_light_var;
extern uint32_t startvolts2_on;

extern SoundTableEntry click_sound, spool_sound, roar_sound, down_sound;
// Indexed directly by StarterSound, so the entries must keep that enum's order; the closing null
// ends the loops in sound_system_open and sound_system_close.
extern SoundTableEntry* const sound_table[];

// The click callback only raises click_count here and the next update acts on it, so two clicks
// between updates make one cancel.
extern StarterState starter;

uint32_t PANEL_CALL starter_click_callback(uint32_t, uint32_t);
