// host!power_switch: the starter's power switch, a partner gauge the host
// ships. A click toggles it; while it is on, every update writes 1 into the
// named variable startvolts2_on that the jet starter registers, and 0 while
// it is off. Without a starter on the panel the name is not found and the
// switch only moves.
#include "partners.h"
#include "partner_geometry.h"

using namespace partner_geometry;

constexpr int32_t SWITCH_OFF_BITMAP = 4096;
constexpr int32_t SWITCH_ON_BITMAP = 8192;
constexpr const char* STARTER_POWER_NAME = "startvolts2_on";

// ------------------------------------------------------------------ records

// The switched-on face lies over the whole switched-off one.
StaticImageElement switch_on_face = {
    .head = {.kind = ELEMENT_STATIC_IMAGE, .bitmap = SWITCH_ON_BITMAP, .x = 0, .y = 0,
             .gauge = &power_switch_header,
             .flags = IMAGE_TRANSPARENT | IMAGE_ERASE | IMAGE_HIDDEN},
};

ElementRecord* const switch_children[] = {&switch_on_face.head, nullptr};

StaticImageElement switch_off_face = {
    .head = {.kind = ELEMENT_STATIC_IMAGE, .bitmap = SWITCH_OFF_BITMAP, .x = 0, .y = 0,
             .gauge = &power_switch_header, .children = switch_children,
             .flags = IMAGE_TRANSPARENT},
};

ElementRecord* const power_switch_element_list[] = {&switch_off_face.head, nullptr};

// Bound by name at initialize: the starter registers the name at install,
// and the host installs every gauge of a panel before it initializes any.
ModuleVariable starter_power_var = {};

uint32_t switch_on = 0;

uint32_t PANEL_CALL power_switch_click_callback(uint32_t, uint32_t);

MouseRect power_switch_mouse_areas[] = {
    mouse_parent(0, 0, 0, 0),
    mouse_callback_area(0, 0, SWITCH_W, SWITCH_H, CURSOR_HAND, MOUSE_CLICK,
                        power_switch_click_callback),
    MOUSE_END_PARENT,
    MOUSE_END_LIST,
};

// ---------------------------------------------------------------- callbacks

uint32_t PANEL_CALL power_switch_click_callback(uint32_t, uint32_t) {
  switch_on = !switch_on;
  return 0;
}

// ----------------------------------------------------------------- routines

namespace {

void power_switch_initialize_after() {
  host()->initialize_var_by_name(&starter_power_var, STARTER_POWER_NAME);
}

// Written on every update, so that the starter sees the switch's state
// whatever was written there before.
void power_switch_update_before() {
  element_set_hidden(switch_on_face.head, !switch_on);
  if (starter_power_var.pointer) *static_cast<uint32_t*>(starter_power_var.pointer) = switch_on;
}

}  // namespace

// ------------------------------------------------------------------- header

GaugeHeader power_switch_header = {
    .version = GAUGE_HEADER_VERSION,
    .name = "power_switch",
    .element_list = power_switch_element_list,
    GAUGE_ROUTINES,
    .default_size_mm = 40,
};

const GaugeDefinition this_gauge = {
    .header = &power_switch_header,
    .mouse_areas = power_switch_mouse_areas,
    .additions = {.initialize_after = power_switch_initialize_after,
                  .update_before = power_switch_update_before},
};

GAUGE_LINKAGE(power_switch_header, module_init_hook, module_deinit_hook);
