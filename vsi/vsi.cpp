// Pel.VSI: a vertical speed indicator. The needle shows the vertical speed
// plus a zero-adjust offset, doubled while the scale switch reads zero, held
// between the dial's end marks; the knob steps the offset by 128.
#include "vsi.h"
#include "vsi_marks.h"

constexpr int32_t DIAL_BITMAP = 4096;
constexpr int32_t NEEDLE_BITMAP = 8192;
constexpr VariableToken VERTICAL_SPEED = 0x41;
constexpr VariableToken SCALE_SWITCH = 0x14F;
// The needle stops at the outermost figures, 30 either way.
constexpr double NEEDLE_END_MARK =
    vsi_marks::MARKS[vsi_marks::MARK_COUNT - 1].figure * vsi_marks::UNITS_PER_FIGURE;
constexpr double ZERO_ADJUST_STEP = 128.0;

// ------------------------------------------------------------------ records

FailureRecord vsi_failures[] = {
    {.key = 3, .action = 2, .reserved = 0},
    {.key = 19, .action = 2, .reserved = 0},
    {.key = 0, .action = 0, .reserved = 0},
};

// The calibration is the dial's marks (vsi_marks.h), one entry per figure.
constexpr NonlinearityEntry calibration_entry(const vsi_marks::Mark& mark) {
  return {.x = mark.x, .y = mark.y, .value = mark.figure * vsi_marks::UNITS_PER_FIGURE};
}

NonlinearityEntry vsi_calibration[vsi_marks::MARK_COUNT] = {
    calibration_entry(vsi_marks::MARKS[0]), calibration_entry(vsi_marks::MARKS[1]),
    calibration_entry(vsi_marks::MARKS[2]), calibration_entry(vsi_marks::MARKS[3]),
    calibration_entry(vsi_marks::MARKS[4]), calibration_entry(vsi_marks::MARKS[5]),
    calibration_entry(vsi_marks::MARKS[6]), calibration_entry(vsi_marks::MARKS[7]),
    calibration_entry(vsi_marks::MARKS[8]),
};

NeedleElement vsi_needle = {
    .head = {.kind = ELEMENT_NEEDLE, .bitmap = NEEDLE_BITMAP,
             .x = vsi_marks::PIVOT_X, .y = vsi_marks::PIVOT_Y,
             .offset_x = 5, .offset_y = 4,  // the pivot inside the needle bitmap
             .gauge = &vsi_header, .failures = vsi_failures,
             .flags = IMAGE_TRANSPARENT | IMAGE_ERASE | IMAGE_HOST_OPTION},
    .source = {.token = VERTICAL_SPEED},
    .callback = vsi_needle_callback,
    .reference_x = 48,  // the tip
    .reference_y = 4,
    .calibration = vsi_calibration,
    .calibration_size = vsi_marks::MARK_COUNT,
    .turn_limit = 6,
};

ElementRecord* const vsi_dial_children[] = {&vsi_needle.head, nullptr};

StaticImageElement vsi_dial = {
    .head = {.kind = ELEMENT_STATIC_IMAGE, .bitmap = DIAL_BITMAP, .x = 0, .y = 0,
             .gauge = &vsi_header, .children = vsi_dial_children,
             .flags = IMAGE_TRANSPARENT | IMAGE_HOST_OPTION},
};

ElementRecord* const vsi_element_list[] = {&vsi_dial.head, nullptr};

ModuleVariable vertical_speed_var = {.token = VERTICAL_SPEED};
ModuleVariable scale_switch_var = {.token = SCALE_SWITCH};

double zero_adjust_offset = 0.0;

// The knob: a nested parent whose two children are placed relative to it.
MouseRect vsi_mouse_areas[] = {
    mouse_parent(0, 0, 0, 0, 0xA133),
    mouse_parent(9, 102, 25, 118),
    mouse_callback_area(0, 0, 8, 16, CURSOR_DOWN, MOUSE_CLICK | MOUSE_REPEAT,
                        zero_adjust_down_callback),
    mouse_callback_area(8, 0, 16, 16, CURSOR_UP, MOUSE_CLICK | MOUSE_REPEAT,
                        zero_adjust_up_callback),
    MOUSE_END_PARENT,
    MOUSE_END_PARENT,
    MOUSE_END_LIST,
};

// ---------------------------------------------------------------- callbacks

double PANEL_CALL vsi_needle_callback(ModuleVariable*) {
  host()->lookup_var(&vertical_speed_var);
  host()->lookup_var(&scale_switch_var);
  double v = variable_number(vertical_speed_var) + zero_adjust_offset;
  const double scale = variable_number(scale_switch_var);
  if (scale == 0.0 || scale != scale) v *= 2.0;
  // Written so that not-a-number fails the first test and lands on the
  // descent stop.
  if (v >= NEEDLE_END_MARK)
    v = NEEDLE_END_MARK;
  else if (!(v > -NEEDLE_END_MARK))
    v = -NEEDLE_END_MARK;
  return v;
}

uint32_t PANEL_CALL zero_adjust_down_callback(uint32_t, uint32_t) {
  zero_adjust_offset -= ZERO_ADJUST_STEP;
  return 0;
}

uint32_t PANEL_CALL zero_adjust_up_callback(uint32_t, uint32_t) {
  zero_adjust_offset += ZERO_ADJUST_STEP;
  return 0;
}

// ----------------------------------------------------------------- routines

namespace {

// Between element_list_install and mouse_list_install: bind the two
// variables, then start every run from a centred knob.
void vsi_install_between(ResourceHandle) {
  host()->initialize_var(&vertical_speed_var);
  host()->initialize_var(&scale_switch_var);
  zero_adjust_offset = 0.0;
}

}  // namespace

// ------------------------------------------------------------------- header

GaugeHeader vsi_header = {
    .version = GAUGE_HEADER_VERSION,
    .name = "Pel.VSI",
    .element_list = vsi_element_list,
    GAUGE_ROUTINES,
    .default_size_mm = 128,
};

const GaugeDefinition this_gauge = {
    .header = &vsi_header,
    .mouse_areas = vsi_mouse_areas,
    .additions = {.install_between = vsi_install_between},
};

GAUGE_LINKAGE(vsi_header, module_init_hook, module_deinit_hook);
