#include "radio_format.h"

#include <cstdarg>
#include <cstdio>

namespace radio {

namespace {

// One format per form, shared by every readout that shows it.
constexpr char FREQUENCY_FORMAT[] = "%03x.%02x";
constexpr char TRANSPONDER_FORMAT[] = "%04x";
constexpr char ADF_SHORT_FORMAT[] = " %03x  ";
constexpr char ADF_LONG_FORMAT[] = "%01x%03x.%1x";

// Writes at most `characters` characters and always the NUL after them. In
// the module this is msvcrt's own formatter, which a module imports for a
// few bytes (MinGW's C99 snprintf would link 30 KiB of formatting code into
// each radio); it does not terminate a cut text, so the NUL is set here.
void bounded_format(char* buffer, int characters, const char* format, ...) {
  const size_t count = characters > 0 ? size_t(characters) : 0;
  va_list args;
  va_start(args, format);
#if defined(_WIN32)
  _vsnprintf(buffer, count, format, args);
#else
  std::vsnprintf(buffer, count + 1, format, args);
#endif
  va_end(args);
  buffer[count] = '\0';
}

}  // namespace

void frequency_text(char* buffer, int characters, uint32_t bcd) {
  const unsigned whole = (bcd >> 8) + 0x100;
  const unsigned fraction = bcd & 0xFF;
  bounded_format(buffer, characters, FREQUENCY_FORMAT, whole, fraction);
}

void transponder_text(char* buffer, int characters, uint32_t bcd) {
  bounded_format(buffer, characters, TRANSPONDER_FORMAT, unsigned(bcd));
}

void adf_text(char* buffer, int characters, uint32_t frequency_bcd, bool extended,
              uint32_t extended_digits) {
  if (!extended) {
    bounded_format(buffer, characters, ADF_SHORT_FORMAT, unsigned(frequency_bcd));
    return;
  }
  const unsigned thousands = (extended_digits >> 8) & 0xF;
  const unsigned tenths = extended_digits & 0xF;
  bounded_format(buffer, characters, ADF_LONG_FORMAT, thousands,
                unsigned(frequency_bcd), tenths);
}

}  // namespace radio
