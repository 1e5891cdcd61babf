// Kelfuel: fuel gauge of a twin. Two four-digit readouts give each engine's
// fuel flow in pounds per hour; two white columns rise against a printed
// 0 to 3400 pound scale with each tank's quantity. The gauge only displays:
// its mouse list holds a parent alone.
#include "fuel.h"

#include "flow_text.h"

constexpr int32_t FACE_BITMAP = 4096;
constexpr int32_t BAR_BITMAP = 8192;
constexpr VariableToken LEFT_TANK = 0x130;
constexpr VariableToken RIGHT_TANK = 0x12F;
constexpr VariableToken LEFT_FUEL_FLOW = 0x8A;
constexpr VariableToken RIGHT_FUEL_FLOW = 0xAD;
constexpr double FULL_TANK_POUNDS = 3400.0;
constexpr double POUNDS_PER_TANK_UNIT = 6.0;
constexpr double MOST_FLOW_SHOWN = 9999.0;  // four digits

// ------------------------------------------------------------------ records

FailureRecord fuel_failures[] = {
    {.key = 2, .action = 3, .reserved = 0},
    {.key = 1, .action = 3, .reserved = 0},
    {.key = 0, .action = 0, .reserved = 0},
};

// Only Y moves: the bar bitmap is as wide as its window, the X axis has no
// variable and an empty range.
MovingImageElement left_quantity_bar = {
    .head = {.kind = ELEMENT_MOVING_IMAGE, .bitmap = BAR_BITMAP, .x = 18, .y = 106,
             .gauge = &fuel_header, .failures = fuel_failures,
             .flags = IMAGE_TRANSPARENT | IMAGE_ERASE},
    .x_source = {.token = 0},
    .x_callback = bar_fixed_x_callback,
    .x_minimum = 0.0,
    .x_maximum = 0.0,
    .y_source = {.token = LEFT_TANK},
    .y_callback = quantity_bar_callback<LEFT_TANK>,
    .y_minimum = 0.0,
    .y_maximum = FULL_TANK_POUNDS,
};

MovingImageElement right_quantity_bar = {
    .head = {.kind = ELEMENT_MOVING_IMAGE, .bitmap = BAR_BITMAP, .x = 96, .y = 106,
             .gauge = &fuel_header, .failures = fuel_failures,
             .flags = IMAGE_TRANSPARENT | IMAGE_ERASE},
    .x_source = {.token = 0},
    .x_callback = bar_fixed_x_callback,
    .x_minimum = 0.0,
    .x_maximum = 0.0,
    .y_source = {.token = RIGHT_TANK},
    .y_callback = quantity_bar_callback<RIGHT_TANK>,
    .y_minimum = 0.0,
    .y_maximum = FULL_TANK_POUNDS,
};

StringElement left_flow_readout = {
    .head = {.kind = ELEMENT_STRING, .bitmap = -1, .x = 13, .y = 42, .gauge = &fuel_header,
             .failures = fuel_failures, .flags = IMAGE_ERASE | IMAGE_BRIGHT},
    .sources = {{.token = LEFT_FUEL_FLOW}, {.token = 0}, {.token = 0}},
    .source_callbacks = {nullptr, nullptr, nullptr},
    .element_callback = fuel_flow_text_callback<left_flow_readout>,
    .box_width = 42,
    .box_height = 32,
    .text_colour = 0x00F7F7F7,
    .background_colour = 0x00000000,
    .highlight_colour = 0x00FFFFFF,
    .font_face = "Courier New",
    .font_weight = 400,
    .character_set = 1,
    .text_format = 0x25,  // centred across and down, one line
    .character_count = 4,
};

StringElement right_flow_readout = {
    .head = {.kind = ELEMENT_STRING, .bitmap = -1, .x = 62, .y = 42, .gauge = &fuel_header,
             .failures = fuel_failures, .flags = IMAGE_ERASE | IMAGE_BRIGHT},
    .sources = {{.token = RIGHT_FUEL_FLOW}, {.token = 0}, {.token = 0}},
    .source_callbacks = {nullptr, nullptr, nullptr},
    .element_callback = fuel_flow_text_callback<right_flow_readout>,
    .box_width = 42,
    .box_height = 32,
    .text_colour = 0x00F7F7F7,
    .background_colour = 0x00000000,
    .highlight_colour = 0x00FFFFFF,
    .font_face = "Courier New",
    .font_weight = 400,
    .character_set = 1,
    .text_format = 0x25,
    .character_count = 4,
};

ElementRecord* const fuel_face_children[] = {
    &left_quantity_bar.head, &right_quantity_bar.head,
    &left_flow_readout.head, &right_flow_readout.head, nullptr,
};

StaticImageElement fuel_face = {
    .head = {.kind = ELEMENT_STATIC_IMAGE, .bitmap = FACE_BITMAP, .x = 0, .y = 0,
             .gauge = &fuel_header, .children = fuel_face_children,
             .flags = IMAGE_TRANSPARENT},
};

ElementRecord* const fuel_element_list[] = {&fuel_face.head, nullptr};

// Nothing on the gauge is clickable; the parent alone is still installed.
MouseRect fuel_mouse_areas[] = {
    mouse_parent(0, 0, 0, 0, 0, MOUSE_HOST_OPTION),
    MOUSE_END_PARENT,
    MOUSE_END_LIST,
};

// ---------------------------------------------------------------- callbacks

double PANEL_CALL bar_fixed_x_callback(ModuleVariable*) { return 1.0; }

// Each bar names its own copy; the value depends on the bar's source alone.
template <VariableToken tank>
double PANEL_CALL quantity_bar_callback(ModuleVariable* tank_quantity) {
  const double pounds = variable_number(*tank_quantity) * POUNDS_PER_TANK_UNIT;
  if (pounds > FULL_TANK_POUNDS) return FULL_TANK_POUNDS;
  if (pounds < 0.0 || pounds != pounds) return 0.0;
  return pounds;
}
template double PANEL_CALL quantity_bar_callback<LEFT_TANK>(ModuleVariable*);
template double PANEL_CALL quantity_bar_callback<RIGHT_TANK>(ModuleVariable*);

// A text callback is not told its element, so each readout has an instance
// bound to it. The host has refreshed the source before calling.
template <StringElement& readout>
double PANEL_CALL fuel_flow_text_callback(double) {
  double flow = variable_number(readout.sources[0]);
  if (flow > MOST_FLOW_SHOWN)
    flow = MOST_FLOW_SHOWN;
  else if (flow < 0.0 || flow != flow)
    flow = 0.0;
  write_flow_text(readout.text, static_cast<int32_t>(flow));
  return flow;
}
template double PANEL_CALL fuel_flow_text_callback<left_flow_readout>(double);
template double PANEL_CALL fuel_flow_text_callback<right_flow_readout>(double);

// ------------------------------------------------------------------- header

GaugeHeader fuel_header = {
    .version = GAUGE_HEADER_VERSION,
    .name = "Kelfuel",
    .element_list = fuel_element_list,
    GAUGE_ROUTINES,
    .default_size_mm = 60,
};

const GaugeDefinition this_gauge = {
    .header = &fuel_header,
    .mouse_areas = fuel_mouse_areas,
    .additions = {},
};

GAUGE_LINKAGE(fuel_header, module_init_hook, module_deinit_hook);
