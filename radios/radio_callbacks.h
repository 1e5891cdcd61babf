// The radio readouts' callbacks, shared by both radio modules. A text
// callback is not handed its element, so each readout gets its own instance:
// a template over the string element whose buffer it fills. Every instance
// forwards to one body that takes the element.
#pragma once

#include "frame.h"
#include "radio_format.h"

// Settings every radio readout shares.
constexpr uint32_t READOUT_TEXT_COLOUR = 0x0000FF00;        // green
constexpr uint32_t READOUT_BACKGROUND_COLOUR = 0x00080808;  // near black
constexpr uint32_t READOUT_HIGHLIGHT_COLOUR = 0x005C5C5C;
constexpr int32_t READOUT_FONT_WEIGHT = 400;
constexpr uint32_t READOUT_CHARACTER_SET = 1;
constexpr uint32_t READOUT_TEXT_FORMAT = 0x25;  // centred on a single line
constexpr int32_t READOUT_HEIGHT = 12;

// Where one readout line lies and what it follows; everything else is the
// settings above.
struct ReadoutLine {
  GaugeHeader* gauge;
  int32_t x, y;
  int32_t box_width;
  int32_t characters;
  const FailureRecord* failures;
  VariableToken source1;
  VariableToken source2;
  ValueCallback source_callback;   // source callback 1, or null
  StringCallback element_callback; // or null
};

constexpr StringElement radio_readout(const ReadoutLine& line) {
  return {
      .head = {.kind = ELEMENT_STRING, .bitmap = -1, .x = line.x, .y = line.y,
               .gauge = line.gauge, .failures = line.failures,
               .flags = IMAGE_ERASE | IMAGE_BRIGHT},
      .sources = {{.token = line.source1}, {.token = line.source2}},
      .source_callbacks = {line.source_callback},
      .element_callback = line.element_callback,
      .box_width = line.box_width,
      .box_height = READOUT_HEIGHT,
      .text_colour = READOUT_TEXT_COLOUR,
      .background_colour = READOUT_BACKGROUND_COLOUR,
      .highlight_colour = READOUT_HIGHLIGHT_COLOUR,
      .font_face = "Courier New",
      .font_weight = READOUT_FONT_WEIGHT,
      .character_set = READOUT_CHARACTER_SET,
      .text_format = READOUT_TEXT_FORMAT,
      .character_count = line.characters,
  };
}

// The ADF readout reads three module-level variables of its own rather than
// its element's sources; the module that shows it binds them at install.
struct AdfVariables {
  ModuleVariable& frequency;        // hundreds, tens, units of kHz
  ModuleVariable& extended_switch;  // zero: the three-digit form
  ModuleVariable& extended_digits;  // thousands in bits 11-8, tenths in 3-0
};

// The bodies, one each, writing the given readout's buffer. Inline, with
// the texts' own: each readout's callback is then one function, and every
// call less counts, as they run on every update.
inline double write_frequency_text(StringElement& readout, const ModuleVariable& source) {
  const uint32_t bcd = variable_word(source);
  radio::frequency_text(readout.text, readout.character_count, bcd);
  return radio::bcd_value(bcd);
}

inline double write_transponder_text(StringElement& readout, const ModuleVariable& source) {
  const uint32_t bcd = variable_word(source);
  radio::transponder_text(readout.text, readout.character_count, bcd);
  return radio::bcd_value(bcd);
}

inline void write_adf_text(StringElement& readout, const AdfVariables& adf) {
  host()->lookup_var(&adf.frequency);
  const uint32_t frequency = variable_word(adf.frequency);
  host()->lookup_var(&adf.extended_switch);
  if (!radio::adf_extended(variable_number(adf.extended_switch))) {
    // The extended digits are not refreshed for the short form.
    radio::adf_text(readout.text, readout.character_count, frequency, false, 0);
    return;
  }
  host()->lookup_var(&adf.extended_digits);
  radio::adf_text(readout.text, readout.character_count, frequency, true,
                  variable_word(adf.extended_digits));
}

// A COM or NAV frequency string's source callback 1.
template <StringElement& Readout>
double PANEL_CALL frequency_text_callback(ModuleVariable* source) {
  return write_frequency_text(Readout, *source);
}

// The transponder string's source callback 1.
template <StringElement& Readout>
double PANEL_CALL transponder_text_callback(ModuleVariable* source) {
  return write_transponder_text(Readout, *source);
}

// The ADF string's element callback: it refreshes its own variables and
// hands the host's value back unchanged.
template <StringElement& Readout, const AdfVariables& Adf>
double PANEL_CALL adf_text_callback(double value) {
  write_adf_text(Readout, Adf);
  return value;
}

// An indicator icon's value: the line's state minus one, so 1.0 selects the
// bar (image 0).
double PANEL_CALL indicator_value_callback(ModuleVariable* source);
