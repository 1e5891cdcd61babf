#include "radio_callbacks.h"

#include "radio_format.h"

double write_frequency_text(StringElement& readout, const ModuleVariable& source) {
  const uint32_t bcd = variable_word(source);
  radio::frequency_text(readout.text, readout.character_count, bcd);
  return radio::bcd_value(bcd);
}

double write_transponder_text(StringElement& readout, const ModuleVariable& source) {
  const uint32_t bcd = variable_word(source);
  radio::transponder_text(readout.text, readout.character_count, bcd);
  return radio::bcd_value(bcd);
}

void write_adf_text(StringElement& readout, const AdfVariables& adf) {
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

double PANEL_CALL indicator_value_callback(ModuleVariable* source) {
  return variable_number(*source) - 1.0;
}
