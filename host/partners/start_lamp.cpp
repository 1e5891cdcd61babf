// host!start_lamp: the jet starter's start lamp, a partner gauge the host
// ships. It registers the named variable start2_light, into which the
// starter writes 1 while a start is in progress, and lights while the word
// holds exactly 1.
#include "partners.h"
#include "partner_geometry.h"

using namespace partner_geometry;

constexpr int32_t LAMP_HOUSING_BITMAP = 4096;
constexpr int32_t LAMP_LIT_BITMAP = 8192;
constexpr const char* START_LIGHT_NAME = "start2_light";

// ------------------------------------------------------------------ records

// The lit lens lies exactly over the dark one.
StaticImageElement lit_lens = {
    .head = {.kind = ELEMENT_STATIC_IMAGE, .bitmap = LAMP_LIT_BITMAP, .x = LENS_X,
             .y = LENS_Y, .gauge = &start_lamp_header,
             .flags = IMAGE_TRANSPARENT | IMAGE_ERASE | IMAGE_BRIGHT | IMAGE_HIDDEN},
};

ElementRecord* const lamp_children[] = {&lit_lens.head, nullptr};

StaticImageElement lamp_housing = {
    .head = {.kind = ELEMENT_STATIC_IMAGE, .bitmap = LAMP_HOUSING_BITMAP, .x = 0, .y = 0,
             .gauge = &start_lamp_header, .children = lamp_children,
             .flags = IMAGE_TRANSPARENT},
};

ElementRecord* const start_lamp_element_list[] = {&lamp_housing.head, nullptr};

// The registered word; the starter writes it through the host's pointer.
uint32_t start2_light = 0;

// Nothing on the lamp is clickable; the parent alone is still installed.
MouseRect start_lamp_mouse_areas[] = {
    mouse_parent(0, 0, 0, 0),
    MOUSE_END_PARENT,
    MOUSE_END_LIST,
};

// ----------------------------------------------------------------- routines

namespace {

// After mouse_list_register: the name is known before any gauge initializes.
void start_lamp_install_after(ResourceHandle) {
  host()->register_var_by_name(&start2_light, VARIABLE_TYPE_WORD, START_LIGHT_NAME);
}

void start_lamp_update_before() { element_set_hidden(lit_lens.head, start2_light != 1); }

void start_lamp_kill_after() { host()->unregister_var_by_name(START_LIGHT_NAME); }

}  // namespace

// ------------------------------------------------------------------- header

GaugeHeader start_lamp_header = {
    .version = GAUGE_HEADER_VERSION,
    .name = "start_lamp",
    .element_list = start_lamp_element_list,
    GAUGE_ROUTINES,
    .default_size_mm = 40,
};

const GaugeDefinition this_gauge = {
    .header = &start_lamp_header,
    .mouse_areas = start_lamp_mouse_areas,
    .additions = {.install_after = start_lamp_install_after,
                  .update_before = start_lamp_update_before,
                  .kill_after = start_lamp_kill_after},
};

GAUGE_LINKAGE(start_lamp_header, module_init_hook, module_deinit_hook);
