// Kor.Freq1-QX40: the COM frequency above the NAV1 frequency, each tuned by
// clicks on the left (down) or right (up) half of its whole-megahertz and
// fractional parts; an orange bar at the left of the NAV1 line shows that
// line's state and switches it when clicked. The host does all the tuning;
// the gauge only names the key events.
#include "freq1.h"

constexpr int32_t FACE_BITMAP = 100;
constexpr int32_t INDICATOR_BITMAP = 200;
constexpr VariableToken COM_FREQUENCY = 0x17;
constexpr VariableToken NAV1_FREQUENCY = 0x18;
constexpr VariableToken NAV1_STATE = 0x1a;
constexpr uint32_t TUNE = MOUSE_CLICK | MOUSE_REPEAT;

// ------------------------------------------------------------------ records

FailureRecord readout_failures[] = {
    {.key = 9, .action = 0, .reserved = 0},
    {.key = 16, .action = 0, .reserved = 0},
    {.key = 0, .action = 0, .reserved = 0},
};

IconElement nav1_indicator = {
    .head = {.kind = ELEMENT_ICON, .bitmap = INDICATOR_BITMAP, .x = 1, .y = 33,
             .gauge = &freq1_header, .flags = IMAGE_TRANSPARENT | IMAGE_ERASE | IMAGE_BRIGHT},
    .source = {.token = NAV1_STATE},
    .callback = indicator_value_callback,
    .image_count = 1,
};

constinit StringElement com_readout = radio_readout({
    .gauge = &freq1_header, .x = 28, .y = 15, .box_width = 48, .characters = 6,
    .failures = readout_failures,
    .source1 = COM_FREQUENCY,
    .source_callback = frequency_text_callback<com_readout>,
});

constinit StringElement nav1_readout = radio_readout({
    .gauge = &freq1_header, .x = 28, .y = 30, .box_width = 48, .characters = 6,
    .failures = readout_failures,
    .source1 = NAV1_FREQUENCY,
    .source_callback = frequency_text_callback<nav1_readout>,
});

ElementRecord* const freq1_face_children[] = {
    &nav1_indicator.head, &com_readout.head, &nav1_readout.head, nullptr};

StaticImageElement freq1_face = {
    .head = {.kind = ELEMENT_STATIC_IMAGE, .bitmap = FACE_BITMAP, .x = 0, .y = 0,
             .gauge = &freq1_header, .children = freq1_face_children,
             .flags = IMAGE_TRANSPARENT | IMAGE_BRIGHT},
};

ElementRecord* const freq1_element_list[] = {&freq1_face.head, nullptr};

// Each readout is split into four 12-pixel columns: the two halves of the
// whole megahertz, then the two halves of the full stop and fraction.
MouseRect freq1_mouse_areas[] = {
    mouse_parent(0, 0, 0, 0),
    mouse_key_area(0, 32, 9, 5, CURSOR_HAND, MOUSE_CLICK, 0x10132),  // NAV1 line switch
    mouse_key_area(28, 15, 12, 12, CURSOR_DOWN, TUNE, 0x10064),      // COM megahertz down
    mouse_key_area(40, 15, 12, 12, CURSOR_UP, TUNE, 0x10065),        // COM megahertz up
    mouse_key_area(52, 15, 12, 12, CURSOR_DOWN, TUNE, 0x10066),      // COM fraction down
    mouse_key_area(64, 15, 12, 12, CURSOR_UP, TUNE, 0x10067),        // COM fraction up
    mouse_key_area(28, 30, 12, 12, CURSOR_DOWN, TUNE, 0x10068),      // NAV1 megahertz down
    mouse_key_area(40, 30, 12, 12, CURSOR_UP, TUNE, 0x10069),        // NAV1 megahertz up
    mouse_key_area(52, 30, 12, 12, CURSOR_DOWN, TUNE, 0x1006a),      // NAV1 fraction down
    mouse_key_area(64, 30, 12, 12, CURSOR_UP, TUNE, 0x1006b),        // NAV1 fraction up
    MOUSE_END_PARENT,
    MOUSE_END_LIST,
};

// ------------------------------------------------------------------- header

// The standard routines alone: nothing is bound at install, the readouts
// follow their own sources.
GaugeHeader freq1_header = {
    .version = GAUGE_HEADER_VERSION,
    .name = "Kor.Freq1-QX40.gau",
    .element_list = freq1_element_list,
    GAUGE_ROUTINES,
    .default_size_mm = 100,
};

const GaugeDefinition this_gauge = {
    .header = &freq1_header,
    .mouse_areas = freq1_mouse_areas,
    .additions = {},
};

GAUGE_LINKAGE(freq1_header, module_hook, module_hook);
