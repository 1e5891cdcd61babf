// A test gauge that touches every host service: each element kind, a text
// callback that writes as many characters as it is told (to overrun its
// buffer on purpose), nested mouse groups, key-event and callback areas, a
// repeat area, a named variable registered and one bound by name.
#include <cstdio>
#include <cstring>

#include "frame.h"

// Describes one gauge as static records that point at each other: a background element with six
// children, a mouse-area table and a header, tied together in this_gauge. Variables come in
// through the tokens in the records. The text callbacks write straight into the global readout
// records and return a number beside the text. The install hooks set up hide_icon_var and register
// probe_power, the initialize hook binds lamp_var, and the update hook then uses all three. The
// header is declared here first because each element points back to it.
extern GaugeHeader probe_header;

// Declared ahead because the records take their addresses, while the text callbacks in turn need
// the complete records to write into.
double PANEL_CALL icon_value_callback(ModuleVariable* source);
double PANEL_CALL hex_text_callback(ModuleVariable* source);
double PANEL_CALL greedy_text_callback(ModuleVariable* source);
double PANEL_CALL word_text_callback(double value);
double PANEL_CALL unit_axis_callback(ModuleVariable* source);
uint32_t PANEL_CALL down_callback(uint32_t, uint32_t);
uint32_t PANEL_CALL up_callback(uint32_t, uint32_t);

constexpr KeyEventId CORNER_EVENT = 0x10001;
constexpr KeyEventId INNER_GROUP_EVENT = 0x10003;
// Belongs to the mouse area placed after MOUSE_END_LIST, so this event can only come up if the
// list is read past its end.
constexpr KeyEventId BEYOND_END_EVENT = 0x10099;
constexpr KeyEventId DOWN_EVENT = 0x20001;  // sent by the callbacks
constexpr KeyEventId UP_EVENT = 0x20002;

// ------------------------------------------------------------------ records

IconElement probe_icon = {
    .head = {.kind = ELEMENT_ICON, .bitmap = 200, .x = 1, .y = 1, .gauge = &probe_header,
             .flags = IMAGE_TRANSPARENT | IMAGE_ERASE | IMAGE_BRIGHT},
    .source = {.token = 0x1a},
    .callback = icon_value_callback,
    .image_count = 2,
};

// Six characters wide to match the "%06x" of its callback, which hangs on the first source; the
// other two sources have token 0 and no callback.
StringElement hex_readout = {
    .head = {.kind = ELEMENT_STRING, .bitmap = -1, .x = 10, .y = 2, .gauge = &probe_header,
             .flags = IMAGE_ERASE | IMAGE_BRIGHT},
    .sources = {{.token = 0x17}, {.token = 0}, {.token = 0}},
    .source_callbacks = {hex_text_callback, nullptr, nullptr},
    .box_width = 30, .box_height = 8,
    .font_face = "Courier New", .font_weight = 400, .character_set = 1, .text_format = 0x25,
    .character_count = 6,
};

// Source 1: how many characters to write; source 2 non-zero: leave out the NUL.
StringElement greedy_readout = {
    .head = {.kind = ELEMENT_STRING, .bitmap = -1, .x = 10, .y = 12, .gauge = &probe_header,
             .flags = IMAGE_ERASE | IMAGE_BRIGHT},
    .sources = {{.token = 0x130}, {.token = 0x131}, {.token = 0}},
    .source_callbacks = {greedy_text_callback, nullptr, nullptr},
    .box_width = 30, .box_height = 8,
    .font_face = "Courier New", .font_weight = 400, .character_set = 1, .text_format = 0x25,
    .character_count = 4,
};

// Uses the element callback in place of source callbacks, so its function receives a plain value
// and not a ModuleVariable.
StringElement word_readout = {
    .head = {.kind = ELEMENT_STRING, .bitmap = -1, .x = 10, .y = 22, .gauge = &probe_header,
             .flags = IMAGE_ERASE | IMAGE_BRIGHT},
    .sources = {{.token = 0x10}, {.token = 0x12}, {.token = 0}},
    .element_callback = word_text_callback,
    .box_width = 30, .box_height = 8,
    .font_face = "Courier New", .font_weight = 400, .character_set = 1, .text_format = 0x25,
    .character_count = 4,
};

// The x axis has a callback but no range, while the y axis has a range and no callback, so the two
// axes take different paths.
MovingImageElement probe_bar = {
    .head = {.kind = ELEMENT_MOVING_IMAGE, .bitmap = 400, .x = 44, .y = 10,
             .gauge = &probe_header, .flags = IMAGE_TRANSPARENT | IMAGE_ERASE},
    .x_source = {.token = 0},
    .x_callback = unit_axis_callback,
    .y_source = {.token = 0x12f},
    .y_minimum = 0.0, .y_maximum = 100.0,
};

// Value 0 points left of the pivot, 100 straight up, 200 right: over the top.
const NonlinearityEntry probe_calibration[3] = {
    {.x = 4, .y = 20, .value = 0.0},
    {.x = 24, .y = 0, .value = 100.0},
    {.x = 44, .y = 20, .value = 200.0},
};

// The pivot is (24, 20), and each calibration point lies 20 pixels from it: (4, 20) to the left,
// (24, 0) above, (44, 20) to the right.
NeedleElement probe_needle = {
    .head = {.kind = ELEMENT_NEEDLE, .bitmap = 300, .x = 24, .y = 20, .offset_x = 2,
             .offset_y = 2, .gauge = &probe_header,
             .flags = IMAGE_TRANSPARENT | IMAGE_ERASE},
    .source = {.token = 0x41},
    .reference_x = 18, .reference_y = 2,
    .calibration = probe_calibration,
    .calibration_size = 3,
    .turn_limit = 30,
};

// The order fixes the element indices the tests use: the background is 0 and these follow from 1,
// so a child moved or inserted here needs the same change in ProbeElement. The null pointer ends
// the list.
ElementRecord* const probe_children[] = {
    &probe_icon.head, &hex_readout.head, &greedy_readout.head, &word_readout.head,
    &probe_bar.head, &probe_needle.head, nullptr,
};

StaticImageElement probe_background = {
    .head = {.kind = ELEMENT_STATIC_IMAGE, .bitmap = 100, .gauge = &probe_header,
             .children = probe_children, .flags = IMAGE_TRANSPARENT},
};

ElementRecord* const probe_element_list[] = {&probe_background.head, nullptr};

// Hides the icon while non-zero.
ModuleVariable hide_icon_var = {.token = 0x87};
// Bound by name at initialize; the gauge copies its power word there.
ModuleVariable lamp_var = {.token = 0};
// Registered by address, so it has to be a global that outlives the registration.
uint32_t probe_power = 0;

// Record numbers as the host counts them, from 0.
MouseRect probe_mouse_areas[] = {
    mouse_parent(0, 0, 0, 0),                                               // 0
    mouse_key_area(0, 0, 10, 10, CURSOR_HAND, MOUSE_CLICK, CORNER_EVENT),   // 1
    mouse_parent(9, 20, 30, 18),                                            // 2
    mouse_callback_area(0, 0, 8, 16, CURSOR_DOWN, MOUSE_CLICK | MOUSE_REPEAT,
                        down_callback),                                     // 3
    mouse_parent(20, 0, 10, 10),                                            // 4
    mouse_key_area(0, 0, 4, 4, CURSOR_UP, MOUSE_CLICK | MOUSE_REPEAT,
                   INNER_GROUP_EVENT),                                      // 5
    MOUSE_END_PARENT,                                                       // 6
    // Overlaps record 3 on two columns; record 3 comes first.
    mouse_callback_area(6, 0, 10, 16, CURSOR_UP, MOUSE_CLICK, up_callback), // 7
    MOUSE_END_PARENT,                                                       // 8
    MOUSE_END_PARENT,                                                       // 9
    MOUSE_END_LIST,                                                         // 10
    mouse_key_area(0, 0, 48, 40, CURSOR_HAND, MOUSE_CLICK, BEYOND_END_EVENT),
};

// ---------------------------------------------------------------- callbacks

double PANEL_CALL icon_value_callback(ModuleVariable* source) {
  // Shifts the variable down by one: 1 gives image 0 and 2 gives image 1. An unset variable gives
  // -1, which picks no image, and 3 gives 2, just outside the count of two.
  return variable_number(*source) - 1.0;
}

double PANEL_CALL hex_text_callback(ModuleVariable* source) {
  // Seven bytes are six digits and the NUL, so 0x11800 becomes "011800". A word wider than 24 bits
  // keeps its leading digits: 0x12345678 is cut to "123456".
  std::snprintf(hex_readout.text, 7, "%06x", static_cast<unsigned>(variable_word(*source)));
  return variable_word(*source);
}

double PANEL_CALL greedy_text_callback(ModuleVariable* source) {
  int count = static_cast<int>(variable_number(*source));
  // The callback is handed only its own source, so the second one is read from the record itself,
  // with whatever value it holds at that moment.
  bool leave_out_nul = variable_number(greedy_readout.sources[1]) != 0.0;
  // The count is deliberately not held to character_count, which is 4. With the NUL, a count of 4
  // touches text[0] to text[4], and a count of 6 goes on to text[6].
  std::memset(greedy_readout.text, 'x', count);
  if (!leave_out_nul) greedy_readout.text[count] = '\0';
  return count;
}

double PANEL_CALL word_text_callback(double value) {
  // Five bytes are four characters and the NUL. 837 is padded to " 837", and 12345 is cut to
  // "1234".
  std::snprintf(word_readout.text, 5, "%4d", static_cast<int>(value));
  // Returns double the value so that a test can tell the callback's result from its input: 837
  // comes back as 1674.
  return value * 2.0;
}

// A constant that ignores its source, so the x value of the bar is known whatever the variables
// hold.
double PANEL_CALL unit_axis_callback(ModuleVariable*) { return 1.0; }

// A callback area carries no event number of its own, so the callback sends one to leave a mark
// that tests can look for.
uint32_t PANEL_CALL down_callback(uint32_t, uint32_t) {
  host()->trigger_key_event(DOWN_EVENT, 0);
  return 0;
}

uint32_t PANEL_CALL up_callback(uint32_t, uint32_t) {
  host()->trigger_key_event(UP_EVENT, 0);
  return 0;
}

// ----------------------------------------------------------------- routines

namespace {

void probe_install_before(ResourceHandle) { host()->initialize_var(&hide_icon_var); }

void probe_install_after(ResourceHandle) {
  // Hands over the address of probe_power, so a value set under this name is what the update hook
  // reads from the variable.
  host()->register_var_by_name(&probe_power, VARIABLE_TYPE_WORD, "probe_power");
}

void probe_initialize_after() { host()->initialize_var_by_name(&lamp_var, "probe_lamp"); }

void probe_update_before() {
  // The lookup has to come before the read below, or the icon would follow the value of an earlier
  // update.
  host()->lookup_var(&hide_icon_var);
  element_set_hidden(probe_icon.head, variable_number(hide_icon_var) != 0.0);
  // The pointer starts out null and is bound at initialize, so an update that runs before
  // initialize must skip the copy.
  if (lamp_var.pointer) *static_cast<uint32_t*>(lamp_var.pointer) = probe_power;
}

// Undoes the registration made in probe_install_after, so the name does not outlast the gauge.
void probe_kill_after() { host()->unregister_var_by_name("probe_power"); }

}  // namespace

// ------------------------------------------------------------------- header

GaugeHeader probe_header = {
    .version = GAUGE_HEADER_VERSION,
    .name = "Host Probe",
    .element_list = probe_element_list,
    GAUGE_ROUTINES,
    .default_size_mm = 48,
};

// Only the hooks named here are filled in; the other members of additions stay null or zero.
const GaugeDefinition this_gauge = {
    .header = &probe_header,
    .mouse_areas = probe_mouse_areas,
    .additions = {.install_before = probe_install_before,
                  .install_after = probe_install_after,
                  .initialize_after = probe_initialize_after,
                  .update_before = probe_update_before,
                  .kill_after = probe_kill_after},
};

GAUGE_LINKAGE(probe_header, module_hook, module_hook);
