// A small gauge on the frame that the validator must pass, built once clean
// and once per fault with exactly one of these defined:
//   BROKEN_HEADER_OFFSET  the icon names a header 4 bytes off the real one
//   BROKEN_TEXT_OVERRUN   the readout's callback writes 6 characters into 4
//   BROKEN_NO_END_OF_LIST the mouse list stops after its end of parent
//   BROKEN_CRASH          the icon's callback dereferences null on not-a-number
//   BROKEN_HANDLE_LEAK    every install opens an event that no kill closes
//   BROKEN_SOUND_LEAK     every install opens a sound device that no kill
//                         releases
#include <windows.h>
#ifdef BROKEN_SOUND_LEAK
#include <dsound.h>
#endif

#include <cmath>
#include <cstring>

#include "frame.h"

extern GaugeHeader broken_header;
extern StringElement broken_readout;

double PANEL_CALL broken_icon_callback(ModuleVariable* source);
double PANEL_CALL broken_text_callback(ModuleVariable* source);
uint32_t PANEL_CALL broken_click_callback(uint32_t, uint32_t);

// ------------------------------------------------------------------ records

#ifdef BROKEN_HEADER_OFFSET
#define ICON_HEADER reinterpret_cast<GaugeHeader*>(reinterpret_cast<char*>(&broken_header) + 4)
#else
#define ICON_HEADER &broken_header
#endif

IconElement broken_icon = {
    .head = {.kind = ELEMENT_ICON, .bitmap = 2, .x = 2, .y = 2, .gauge = ICON_HEADER,
             .flags = IMAGE_TRANSPARENT | IMAGE_ERASE},
    .source = {.token = 0x87},
    .callback = broken_icon_callback,
    .image_count = 1,
};

StringElement broken_readout = {
    .head = {.kind = ELEMENT_STRING, .bitmap = -1, .x = 10, .y = 2, .gauge = &broken_header,
             .flags = IMAGE_ERASE | IMAGE_BRIGHT},
    .sources = {{.token = 0x130}, {.token = 0}, {.token = 0}},
    .source_callbacks = {broken_text_callback, nullptr, nullptr},
    .box_width = 32, .box_height = 12,
    .font_face = "Courier New", .font_weight = 400, .character_set = 1, .text_format = 0x25,
    .character_count = 4,
};

ElementRecord* const broken_children[] = {&broken_icon.head, &broken_readout.head, nullptr};

StaticImageElement broken_background = {
    .head = {.kind = ELEMENT_STATIC_IMAGE, .bitmap = 1, .gauge = &broken_header,
             .children = broken_children, .flags = IMAGE_TRANSPARENT},
};

ElementRecord* const broken_element_list[] = {&broken_background.head, nullptr};

MouseRect broken_mouse_areas[] = {
    mouse_parent(0, 0, 0, 0),
    mouse_callback_area(0, 0, 10, 10, CURSOR_HAND, MOUSE_CLICK, broken_click_callback),
    MOUSE_END_PARENT,
#ifndef BROKEN_NO_END_OF_LIST
    MOUSE_END_LIST,
#endif
};

// ---------------------------------------------------------------- callbacks

double PANEL_CALL broken_icon_callback(ModuleVariable* source) {
  double value = variable_number(*source);
#ifdef BROKEN_CRASH
  if (std::isnan(value)) *static_cast<volatile int*>(nullptr) = 1;
#endif
  return value > 0.0 ? 0.0 : -1.0;
}

double PANEL_CALL broken_text_callback(ModuleVariable* source) {
#ifdef BROKEN_TEXT_OVERRUN
  std::memcpy(broken_readout.text, "123456", 7);
#else
  std::memcpy(broken_readout.text, "1234", 5);
#endif
  return variable_number(*source);
}

uint32_t PANEL_CALL broken_click_callback(uint32_t, uint32_t) { return 0; }

// ----------------------------------------------------------------- routines

namespace {

void broken_install_before(ResourceHandle) {
#ifdef BROKEN_HANDLE_LEAK
  CreateEventA(nullptr, FALSE, FALSE, nullptr);
#endif
#ifdef BROKEN_SOUND_LEAK
  IDirectSound* device = nullptr;
  DirectSoundCreate(nullptr, &device, nullptr);
#endif
}

}  // namespace

// ------------------------------------------------------------------- header

GaugeHeader broken_header = {
    .version = GAUGE_HEADER_VERSION,
    .name = "Validator test gauge",
    .element_list = broken_element_list,
    GAUGE_ROUTINES,
    .default_size_mm = 20,
};

GAUGE_LINKAGE(broken_header, module_hook, module_hook);

const GaugeDefinition this_gauge = {
    .header = &broken_header,
    .mouse_areas = broken_mouse_areas,
    .additions = {.install_before = broken_install_before},
};
