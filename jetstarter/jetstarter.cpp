// Orv Jet Engine 2 Starter: a spring-loaded switch that starts engine 2.
// A click plays a click and shows the lever pressed; the next update starts
// the sequence (lamp, spool-up, ignition 102 ticks later, looping roar) or
// cancels a start in progress; once the engine runs above its cut-out speed
// the roar gives way to the spool-down. The machine itself is in
// starter_sequence.cpp; this file holds the records and ties the machine to
// the host and the sound table.
#include "jetstarter.h"

// ------------------------------------------------------------------ records

// The pressed lever, laid exactly over the switch at rest; shown only while
// its hide bit is clear.
IconElement switch_icon = {
    .head = {.kind = ELEMENT_ICON, .bitmap = SWITCH_PRESSED_BITMAP, .x = 0, .y = 0,
             .gauge = &starter_header,
             .flags = IMAGE_HIDDEN | IMAGE_ERASE | IMAGE_TRANSPARENT},
    .source = {},
    .callback = nullptr,
    .image_count = 2,
};

ElementRecord* const switch_background_children[] = {&switch_icon.head, nullptr};

StaticImageElement switch_background = {
    .head = {.kind = ELEMENT_STATIC_IMAGE, .bitmap = SWITCH_REST_BITMAP, .x = 0, .y = 0,
             .gauge = &starter_header, .children = switch_background_children,
             .flags = IMAGE_TRANSPARENT},
};

ElementRecord* const starter_element_list[] = {&switch_background.head, nullptr};

// The whole 56 x 94 face is the switch.
MouseRect starter_mouse_areas[] = {
    mouse_parent(0, 0, 0, 0),
    mouse_callback_area(0, 0, 56, 94, CURSOR_HAND, MOUSE_CLICK, starter_click_callback),
    MOUSE_END_PARENT,
    MOUSE_END_LIST,
};

// Read with lookup_var alone, never bound.
ModuleVariable engine2_speed_var = {.token = ENGINE2_SPEED};
ModuleVariable tick_var = {.token = TICK_COUNTER};
// Bound by name to the partner gauge's lamp word; null pointer when none.
ModuleVariable start2_light_var = {};

// Starter power, written by a partner gauge through the registered name.
uint32_t startvolts2_on = 0;

SoundTableEntry click_sound = {.name = "CLICK", .object = nullptr};
SoundTableEntry spool_sound = {.name = "SPOOL", .object = nullptr};
SoundTableEntry roar_sound = {.name = "ROAR", .object = nullptr};
SoundTableEntry down_sound = {.name = "DOWN", .object = nullptr};
// In StarterSound order.
SoundTableEntry* const sound_table[] = {&click_sound, &spool_sound, &roar_sound, &down_sound,
                                        nullptr};

// Kept across kill and install: a gauge killed mid-start resumes it.
StarterState starter = STARTER_AT_LOAD;

// -------------------------------------------------------- sequence outputs

namespace {

void play_sound(StarterSound sound, bool looping) {
  sound_play(sound_table[sound], looping ? SOUND_LOOPING : 0);
}
void stop_sound(StarterSound sound) { sound_stop(sound_table[sound]); }
void send_key_event(KeyEventId event) { host()->trigger_key_event(event, 0); }
void show_lever(bool pressed) { element_set_hidden(switch_icon.head, !pressed); }

const StarterOutputs starter_outputs = {
    .play = play_sound, .stop = stop_sound, .key_event = send_key_event, .show_lever = show_lever};

}  // namespace

// ---------------------------------------------------------------- callbacks

uint32_t PANEL_CALL starter_click_callback(uint32_t, uint32_t) {
  host()->lookup_var(&tick_var);
  starter_click(starter, starter_outputs, variable_number(tick_var));
  return 0;
}

// ----------------------------------------------------------------- routines

namespace {

// After mouse_list_register: the sounds, then the name partners write to.
void starter_install_after(ResourceHandle resources) {
  sound_system_open(sound_table, resources);
  host()->register_var_by_name(&startvolts2_on, VARIABLE_TYPE_WORD, "startvolts2_on");
}

void starter_initialize_after() {
  host()->initialize_var_by_name(&start2_light_var, "start2_light");
}

void starter_update_before() {
  auto* lamp = static_cast<uint32_t*>(start2_light_var.pointer);
  host()->lookup_var(&engine2_speed_var);
  host()->lookup_var(&tick_var);
  starter_step(starter, starter_outputs,
               {.speed = variable_number(engine2_speed_var),
                .tick = variable_number(tick_var),
                .power = startvolts2_on,
                .lamp = lamp});
}

void starter_kill_after() {
  sound_system_close(sound_table);
  host()->unregister_var_by_name("startvolts2_on");
}

}  // namespace

// ------------------------------------------------------------------- header

GaugeHeader starter_header = {
    .version = GAUGE_HEADER_VERSION,
    .name = "Orv Jet Engine 2 Starter",
    .element_list = starter_element_list,
    GAUGE_ROUTINES,
    .default_size_mm = 57,
};

const GaugeDefinition this_gauge = {
    .header = &starter_header,
    .mouse_areas = starter_mouse_areas,
    .additions = {.install_after = starter_install_after,
                  .initialize_after = starter_initialize_after,
                  .update_before = starter_update_before,
                  .kill_after = starter_kill_after,
                  .kill_elements_first = true},
};

GAUGE_LINKAGE(starter_header, module_hook, module_hook);
