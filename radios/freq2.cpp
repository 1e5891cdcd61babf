// Kor.Freq2-QX40: the transponder code, the NAV2 frequency and the ADF
// frequency, top to bottom. Transponder digits and the ADF's hundreds, tens
// and units step up when clicked; NAV2 tunes like the COM and NAV1 lines.
// The ADF shows three digits, or with its extended switch on a thousands and
// a tenths digit as well. Orange bars at the NAV2 line and at the ADF line
// show each line's state and switch it when clicked. The host does all the
// tuning; the gauge only names the key events.
#include "freq2.h"

constexpr int32_t FACE_BITMAP = 100;
constexpr int32_t INDICATOR_BITMAP = 200;
constexpr VariableToken ADF_FREQUENCY = 0x10;
constexpr VariableToken ADF_EXTENDED_SWITCH = 0x11;
constexpr VariableToken ADF_EXTENDED_DIGITS = 0x12;
constexpr VariableToken ADF_STATE = 0x15;
constexpr VariableToken NAV2_FREQUENCY = 0x1b;
constexpr VariableToken NAV2_STATE = 0x1d;
constexpr VariableToken TRANSPONDER_CODE = 0x26;
constexpr uint32_t TUNE = MOUSE_CLICK | MOUSE_REPEAT;

// ------------------------------------------------------------------ records

FailureRecord readout_failures[] = {
    {.key = 17, .action = 0, .reserved = 0},
    {.key = 16, .action = 0, .reserved = 0},
    {.key = 5, .action = 0, .reserved = 0},
    {.key = 0, .action = 0, .reserved = 0},
};

IconElement nav2_indicator = {
    .head = {.kind = ELEMENT_ICON, .bitmap = INDICATOR_BITMAP, .x = 4, .y = 33,
             .gauge = &freq2_header, .flags = IMAGE_TRANSPARENT | IMAGE_ERASE | IMAGE_BRIGHT},
    .source = {.token = NAV2_STATE},
    .callback = indicator_value_callback,
    .image_count = 1,
};

IconElement adf_indicator = {
    .head = {.kind = ELEMENT_ICON, .bitmap = INDICATOR_BITMAP, .x = 137, .y = 53,
             .gauge = &freq2_header, .flags = IMAGE_TRANSPARENT | IMAGE_ERASE | IMAGE_BRIGHT},
    .source = {.token = ADF_STATE},
    .callback = indicator_value_callback,
    .image_count = 1,
};

constinit StringElement transponder_readout = radio_readout({
    .gauge = &freq2_header, .x = 25, .y = 15, .box_width = 32, .characters = 4,
    .failures = readout_failures,
    .source1 = TRANSPONDER_CODE,
    .source_callback = transponder_text_callback<transponder_readout>,
});

constinit StringElement nav2_readout = radio_readout({
    .gauge = &freq2_header, .x = 27, .y = 30, .box_width = 48, .characters = 6,
    .failures = readout_failures,
    .source1 = NAV2_FREQUENCY,
    .source_callback = frequency_text_callback<nav2_readout>,
});

// The ADF string follows the frequency and the extended digits, so the host
// updates it when either changes; the text itself comes from the
// module-level variables below, which also carry the switch.
constinit StringElement adf_readout = radio_readout({
    .gauge = &freq2_header, .x = 38, .y = 45, .box_width = 48, .characters = 6,
    .failures = readout_failures,
    .source1 = ADF_FREQUENCY,
    .source2 = ADF_EXTENDED_DIGITS,
    .element_callback = adf_text_callback<adf_readout, adf_variables>,
});

ElementRecord* const freq2_face_children[] = {
    &nav2_indicator.head, &adf_indicator.head, &transponder_readout.head,
    &nav2_readout.head,   &adf_readout.head,   nullptr};

StaticImageElement freq2_face = {
    .head = {.kind = ELEMENT_STATIC_IMAGE, .bitmap = FACE_BITMAP, .x = 0, .y = 0,
             .gauge = &freq2_header, .children = freq2_face_children,
             .flags = IMAGE_TRANSPARENT | IMAGE_BRIGHT},
};

ElementRecord* const freq2_element_list[] = {&freq2_face.head, nullptr};

ModuleVariable adf_extended_switch_var = {.token = ADF_EXTENDED_SWITCH};
ModuleVariable adf_frequency_var = {.token = ADF_FREQUENCY};
ModuleVariable adf_extended_digits_var = {.token = ADF_EXTENDED_DIGITS};

const AdfVariables adf_variables = {
    .frequency = adf_frequency_var,
    .extended_switch = adf_extended_switch_var,
    .extended_digits = adf_extended_digits_var,
};

// Transponder and ADF digits are one character cell each; the ADF's
// thousands, full stop and tenths have none. NAV2 is split into four
// 12-pixel columns like the COM and NAV1 readouts.
MouseRect freq2_mouse_areas[] = {
    mouse_parent(0, 0, 0, 0),
    mouse_key_area(3, 32, 9, 5, CURSOR_HAND, MOUSE_CLICK, 0x10133),     // NAV2 line switch
    mouse_key_area(137, 52, 9, 5, CURSOR_HAND, MOUSE_CLICK, 0x10136),   // ADF line switch
    mouse_key_area(25, 15, 8, 12, CURSOR_UP, TUNE, 0x10073),            // transponder 1st digit
    mouse_key_area(33, 15, 8, 12, CURSOR_UP, TUNE, 0x10074),            // transponder 2nd digit
    mouse_key_area(41, 15, 8, 12, CURSOR_UP, TUNE, 0x10075),            // transponder 3rd digit
    mouse_key_area(49, 15, 8, 12, CURSOR_UP, TUNE, 0x10076),            // transponder 4th digit
    mouse_key_area(27, 30, 12, 12, CURSOR_DOWN, TUNE, 0x1006c),         // NAV2 megahertz down
    mouse_key_area(39, 30, 12, 12, CURSOR_UP, TUNE, 0x1006d),           // NAV2 megahertz up
    mouse_key_area(51, 30, 12, 12, CURSOR_DOWN, TUNE, 0x1006e),         // NAV2 fraction down
    mouse_key_area(63, 30, 12, 12, CURSOR_UP, TUNE, 0x1006f),           // NAV2 fraction up
    mouse_key_area(46, 45, 8, 12, CURSOR_UP, TUNE, 0x10070),            // ADF hundreds up
    mouse_key_area(54, 45, 8, 12, CURSOR_UP, TUNE, 0x10071),            // ADF tens up
    mouse_key_area(62, 45, 8, 12, CURSOR_UP, TUNE, 0x10072),            // ADF units up
    MOUSE_END_PARENT,
    MOUSE_END_LIST,
};

// ----------------------------------------------------------------- routines

namespace {

// Before element_list_install: the ADF callback refreshes these three with
// lookup_var, so they are bound before the readout is first updated. They
// stay bound for the module's life.
void freq2_install_before(ResourceHandle) {
  host()->initialize_var(&adf_extended_switch_var);
  host()->initialize_var(&adf_frequency_var);
  host()->initialize_var(&adf_extended_digits_var);
}

}  // namespace

// ------------------------------------------------------------------- header

GaugeHeader freq2_header = {
    .version = GAUGE_HEADER_VERSION,
    .name = "Kor.Freq2-QX40.gau",
    .element_list = freq2_element_list,
    GAUGE_ROUTINES,
    .default_size_mm = 100,
};

const GaugeDefinition this_gauge = {
    .header = &freq2_header,
    .mouse_areas = freq2_mouse_areas,
    .additions = {.install_before = freq2_install_before},
};

GAUGE_LINKAGE(freq2_header, module_hook, module_hook);
