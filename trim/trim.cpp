// Tal_Elevator_Trim_Adjuster: an invisible 19 x 54 click strip over the trim
// wheel. The upper third steps the elevator trim up by 1024, the lower third
// down, the middle third sets it neutral; each step click reads the trim the
// host holds and sends the new setting as one key event.
#include "trim.h"

constexpr int32_t FACE_BITMAP = 1000;
constexpr VariableToken ELEVATOR_TRIM = 0x13E;
constexpr KeyEventId ELEVATOR_TRIM_SET = 0x100AA;
constexpr uint32_t TRIM_HELP = 0xA02E;
constexpr double TRIM_STEP = 1024.0;
constexpr double TRIM_LIMIT = 16384.0;

// ------------------------------------------------------------------ records

StaticImageElement trim_face = {
    .head = {.kind = ELEMENT_STATIC_IMAGE, .bitmap = FACE_BITMAP, .x = 0, .y = 0,
             .gauge = &trim_header, .flags = IMAGE_TRANSPARENT},
};

ElementRecord* const trim_element_list[] = {&trim_face.head, nullptr};

// Read at each step click without being bound first.
ModuleVariable elevator_trim_var = {.token = ELEVATOR_TRIM};

// The thirds tile the strip top to bottom; the list holds the middle one last.
MouseRect trim_mouse_areas[] = {
    mouse_parent(0, 0, 0, 0, TRIM_HELP),
    mouse_callback_area(0, 0, 19, 18, CURSOR_UP, MOUSE_CLICK, trim_up_callback),
    mouse_callback_area(0, 36, 19, 18, CURSOR_DOWN, MOUSE_CLICK, trim_down_callback),
    mouse_callback_area(0, 18, 19, 18, CURSOR_HAND, MOUSE_CLICK, trim_center_callback),
    MOUSE_END_PARENT,
    MOUSE_END_LIST,
};

// ---------------------------------------------------------------- callbacks

namespace {

// The setting one step click sends: trim + step held within the key event's
// range and truncated toward zero; false when there is nothing to send.
bool stepped_trim(double trim, double step, int32_t* setting) {
  // The sum is a 64-bit float like the trim itself. Through memory, so that
  // the x87 does not keep it wider than that: left at its full precision it
  // would truncate 2.9999999999999996 + 1024 to 1026, not 1027.
  volatile double sum = trim + step;
  const double s = sum;
  if (s != s) return false;  // a trim that is not a number moves nothing
  // Clamped while still a double: converting a value beyond 32 bits to an
  // integer is undefined (x86 gives INT32_MIN, i.e. full nose-down from a
  // huge nose-up value). For a sum inside the range, clamping before the
  // truncation toward zero gives what truncating first gave.
  const double clamped = s > TRIM_LIMIT ? TRIM_LIMIT : s < -TRIM_LIMIT ? -TRIM_LIMIT : s;
  *setting = static_cast<int32_t>(clamped);
  return true;
}

void send_trim_step(double step) {
  host()->lookup_var(&elevator_trim_var);
  int32_t setting;
  if (stepped_trim(variable_number(elevator_trim_var), step, &setting))
    host()->trigger_key_event(ELEVATOR_TRIM_SET, static_cast<uint32_t>(setting));
}

}  // namespace

uint32_t PANEL_CALL trim_up_callback(uint32_t, uint32_t) {
  send_trim_step(+TRIM_STEP);
  return 1;
}

uint32_t PANEL_CALL trim_down_callback(uint32_t, uint32_t) {
  send_trim_step(-TRIM_STEP);
  return 1;
}

uint32_t PANEL_CALL trim_center_callback(uint32_t, uint32_t) {
  host()->trigger_key_event(ELEVATOR_TRIM_SET, 0);
  return 1;
}

// ------------------------------------------------------------------- header

GaugeHeader trim_header = {
    .version = GAUGE_HEADER_VERSION,
    .name = "Tal_Elevator_Trim_Adjuster",
    .element_list = trim_element_list,
    GAUGE_ROUTINES,
    .default_size_mm = 40,
};

const GaugeDefinition this_gauge = {
    .header = &trim_header,
    .mouse_areas = trim_mouse_areas,
    .additions = {},
};

GAUGE_LINKAGE(trim_header, module_init_hook, module_deinit_hook);
