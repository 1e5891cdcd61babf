// Nw.Karmeli.Burners: the afterburner lamps of a twin, left for engine 1 and
// right for engine 2. A lamp lights while its engine's speed value is 14894
// or more; dark, the housing's unlit face shows through where it lay.
#include "afterburner.h"

constexpr int32_t HOUSING_BITMAP = 4096;
constexpr int32_t LEFT_LAMP_BITMAP = 8192;
constexpr int32_t RIGHT_LAMP_BITMAP = 12288;
constexpr VariableToken ENGINE1_SPEED = 0x87;
constexpr VariableToken ENGINE2_SPEED = 0xAA;
constexpr double AFTERBURNER_SPEED = 14894.0;

// ------------------------------------------------------------------ records

// Each lit lamp lies exactly over its unlit face in the housing.
StaticImageElement left_lamp = {
    .head = {.kind = ELEMENT_STATIC_IMAGE, .bitmap = LEFT_LAMP_BITMAP, .x = 4, .y = 5,
             .gauge = &afterburner_header,
             .flags = IMAGE_TRANSPARENT | IMAGE_ERASE | IMAGE_BRIGHT},
};

StaticImageElement right_lamp = {
    .head = {.kind = ELEMENT_STATIC_IMAGE, .bitmap = RIGHT_LAMP_BITMAP, .x = 58, .y = 5,
             .gauge = &afterburner_header,
             .flags = IMAGE_TRANSPARENT | IMAGE_ERASE | IMAGE_BRIGHT},
};

ElementRecord* const housing_children[] = {&left_lamp.head, &right_lamp.head, nullptr};

StaticImageElement lamp_housing = {
    .head = {.kind = ELEMENT_STATIC_IMAGE, .bitmap = HOUSING_BITMAP, .x = 0, .y = 0,
             .gauge = &afterburner_header, .children = housing_children,
             .flags = IMAGE_TRANSPARENT | IMAGE_ERASE},
};

ElementRecord* const afterburner_element_list[] = {&lamp_housing.head, nullptr};

ModuleVariable engine1_speed_var = {.token = ENGINE1_SPEED};
ModuleVariable engine2_speed_var = {.token = ENGINE2_SPEED};

// Nothing on the gauge is clickable; the parent alone is still installed.
MouseRect afterburner_mouse_areas[] = {
    mouse_parent(0, 0, 0, 0),
    MOUSE_END_PARENT,
    MOUSE_END_LIST,
};

// ----------------------------------------------------------------- routines

namespace {

// Written so that a speed that is not a number fails the test and darkens
// the lamp.
void show_lamp_from(StaticImageElement& lamp, const ModuleVariable& engine_speed) {
  element_set_hidden(lamp.head, !(variable_number(engine_speed) >= AFTERBURNER_SPEED));
}

// Before element_list_install: bind both engines' speeds.
void afterburner_install_before(ResourceHandle) {
  host()->initialize_var(&engine1_speed_var);
  host()->initialize_var(&engine2_speed_var);
}

// Before element_list_update, so the host draws this pass's decision: both
// speeds are fresh before either lamp is decided.
void afterburner_update_before() {
  host()->lookup_var(&engine1_speed_var);
  host()->lookup_var(&engine2_speed_var);
  show_lamp_from(left_lamp, engine1_speed_var);
  show_lamp_from(right_lamp, engine2_speed_var);
}

}  // namespace

// ------------------------------------------------------------------- header

GaugeHeader afterburner_header = {
    .version = GAUGE_HEADER_VERSION,
    .name = "Nw.Karmeli.Burners",
    .element_list = afterburner_element_list,
    GAUGE_ROUTINES,
    .default_size_mm = 57,
};

const GaugeDefinition this_gauge = {
    .header = &afterburner_header,
    .mouse_areas = afterburner_mouse_areas,
    .additions = {.install_before = afterburner_install_before,
                  .update_before = afterburner_update_before},
};

GAUGE_LINKAGE(afterburner_header, module_init_hook, module_deinit_hook);
