// The benchmark's yardstick: the frame with an empty gauge, a background and
// no children, a mouse list with only its parent. What a module costs beyond
// this is the cost of its own records and callbacks.
#include "frame.h"

extern GaugeHeader empty_header;

StaticImageElement empty_background = {
    .head = {.kind = ELEMENT_STATIC_IMAGE, .bitmap = 1, .gauge = &empty_header},
};

ElementRecord* const empty_element_list[] = {&empty_background.head, nullptr};

MouseRect empty_mouse_areas[] = {
    mouse_parent(0, 0, 0, 0),
    MOUSE_END_PARENT,
    MOUSE_END_LIST,
};

GaugeHeader empty_header = {
    .version = GAUGE_HEADER_VERSION,
    .name = "Empty gauge",
    .element_list = empty_element_list,
    GAUGE_ROUTINES,
    .default_size_mm = 10,
};

GAUGE_LINKAGE(empty_header, module_hook, module_hook);

const GaugeDefinition this_gauge = {
    .header = &empty_header,
    .mouse_areas = empty_mouse_areas,
    .additions = {},
};
