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
