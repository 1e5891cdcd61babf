// Radio readout texts from BCD values (one hexadecimal nibble per decimal
// digit). Plain formatting into a caller's buffer: no host, no platform, so
// it also builds and runs natively.
//
// Every function writes at most `characters` characters and always a NUL,
// so the buffer needs characters + 1 bytes. A value in range fills exactly
// the readout's characters; a malformed one (bits above the readout's
// digits) formats longer and is cut at the character count.
#pragma once

#include <cstdint>

namespace radio {

// The readouts' formats, in printf's notation, one per form.
inline constexpr char FREQUENCY_FORMAT[] = "%03x.%02x";    // whole, fraction
inline constexpr char TRANSPONDER_FORMAT[] = "%04x";
inline constexpr char ADF_SHORT_FORMAT[] = " %03x  ";
inline constexpr char ADF_LONG_FORMAT[] = "%01x%03x.%1x";  // thousands, m, tenths

// Writes FORMAT with VALUES as printf would, for the kind of format the
// readouts use: characters as they stand, %% for a percent sign, and %x
// (lower-case hexadecimal) with an optional 0 flag and a width. At
// most `characters` characters and always a NUL after them. Our own rather
// than the C library's: the same text at a small fraction of the cost per
// update, and nothing for the module to import.
void format_hex(char* buffer, int characters, const char* format, const uint32_t* values,
                int count);

// How many values FORMAT takes, or -1 when it holds anything format_hex
// does not read as printf would (another conversion, a flag other than 0,
// a precision, a lone % at the end).
constexpr int hex_format_takes(const char* format) {
  int taken = 0;
  for (const char* f = format; *f; ++f) {
    if (*f != '%') continue;
    ++f;
    if (*f == '%') continue;
    while (*f >= '0' && *f <= '9') ++f;
    if (*f != 'x') return -1;
    ++taken;
  }
  return taken;
}

// COM and NAV frequencies: the leading hundreds digit 1 is not stored, so
// 0x1345 reads 113.45. Bits above 15 add to the whole-megahertz part.
void frequency_text(char* buffer, int characters, uint32_t bcd);

// The four transponder digits, 0x1200 reads 1200.
void transponder_text(char* buffer, int characters, uint32_t bcd);

// The ADF in its three-digit form (" 344  ") or, with the extended switch
// on, with the thousands digit (bits 11-8 of `extended_digits`) in front
// and the tenths digit (bits 3-0) after a full stop ("1344.5"). Both forms
// keep hundreds, tens and units at characters 1 to 3, where the click
// areas lie.
void adf_text(char* buffer, int characters, uint32_t frequency_bcd, bool extended,
              uint32_t extended_digits);

// The switch is off at either zero and at not-a-number; any other value,
// however small, selects the long form.
inline bool adf_extended(double switch_value) {
  return !(switch_value == 0.0 || switch_value != switch_value);
}

// A BCD word as the host's display value: converted exactly and never
// negative, also with bit 31 set.
inline double bcd_value(uint32_t bcd) { return static_cast<double>(bcd); }

}  // namespace radio
