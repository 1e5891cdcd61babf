#include "radio_format.h"

#include <cstdio>

namespace radio {

namespace {

// One format per form, shared by every readout that shows it.
constexpr char FREQUENCY_FORMAT[] = "%03x.%02x";
constexpr char TRANSPONDER_FORMAT[] = "%04x";
constexpr char ADF_SHORT_FORMAT[] = " %03x  ";
constexpr char ADF_LONG_FORMAT[] = "%01x%03x.%1x";

// The C99 snprintf (MinGW's C++ headers select it over msvcrt's) cuts at the
// size given and terminates: never more than the readout's characters.
size_t buffer_size(int characters) { return characters > 0 ? size_t(characters) + 1 : 1; }

}  // namespace

void frequency_text(char* buffer, int characters, uint32_t bcd) {
  const unsigned whole = (bcd >> 8) + 0x100;
  const unsigned fraction = bcd & 0xFF;
  std::snprintf(buffer, buffer_size(characters), FREQUENCY_FORMAT, whole, fraction);
}

void transponder_text(char* buffer, int characters, uint32_t bcd) {
  std::snprintf(buffer, buffer_size(characters), TRANSPONDER_FORMAT, unsigned(bcd));
}

void adf_text(char* buffer, int characters, uint32_t frequency_bcd, bool extended,
              uint32_t extended_digits) {
  if (!extended) {
    std::snprintf(buffer, buffer_size(characters), ADF_SHORT_FORMAT, unsigned(frequency_bcd));
    return;
  }
  const unsigned thousands = (extended_digits >> 8) & 0xF;
  const unsigned tenths = extended_digits & 0xF;
  std::snprintf(buffer, buffer_size(characters), ADF_LONG_FORMAT, thousands,
                unsigned(frequency_bcd), tenths);
}

}  // namespace radio
