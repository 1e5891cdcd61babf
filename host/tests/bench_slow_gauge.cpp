// A gauge whose one element callback does far more than the empty gauge's
// whole update: the benchmark must find its own cost over budget, however
// noisy the machine.
#include "frame.h"

extern GaugeHeader slow_header;

double PANEL_CALL slow_icon_callback(ModuleVariable* source);

IconElement slow_icon = {
    .head = {.kind = ELEMENT_ICON, .bitmap = 2, .gauge = &slow_header},
    .source = {.token = 0x87},
    .callback = slow_icon_callback,
    .image_count = 1,
};

ElementRecord* const slow_children[] = {&slow_icon.head, nullptr};

StaticImageElement slow_background = {
    .head = {.kind = ELEMENT_STATIC_IMAGE, .bitmap = 1, .gauge = &slow_header,
             .children = slow_children},
};

ElementRecord* const slow_element_list[] = {&slow_background.head, nullptr};

MouseRect slow_mouse_areas[] = {
    mouse_parent(0, 0, 0, 0),
    MOUSE_END_PARENT,
    MOUSE_END_LIST,
};

// Some thousands of dependent steps: microseconds on any machine.
double PANEL_CALL slow_icon_callback(ModuleVariable* source) {
  volatile double x = variable_number(*source);
  for (int i = 0; i < 4000; ++i) x = x * 0.5 + 1.0;
  return x;
}

GaugeHeader slow_header = {
    .version = GAUGE_HEADER_VERSION,
    .name = "Slow gauge",
    .element_list = slow_element_list,
    GAUGE_ROUTINES,
    .default_size_mm = 10,
};

GAUGE_LINKAGE(slow_header, module_hook, module_hook);

const GaugeDefinition this_gauge = {
    .header = &slow_header,
    .mouse_areas = slow_mouse_areas,
    .additions = {},
};
