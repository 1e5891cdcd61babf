// The radio texts on any value and any character count: nothing is written
// past characters + 1 bytes (the buffer is exactly that, on the heap, so the
// address sanitizer sees one byte more), the text always ends within it, a
// well-formed value fills the readout exactly, and every text is the one
// the C library's snprintf makes of the same format, cut at the count. The
// formatter itself is also set against snprintf on formats made from the
// input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "radio_format.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

uint32_t word_at(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// What WRITE leaves in a buffer of exactly characters + 1 bytes.
template <typename Write>
std::string written(int characters, Write write) {
  size_t size = characters > 0 ? size_t(characters) + 1 : 1;
  char* buffer = static_cast<char*>(std::malloc(size));
  std::memset(buffer, 'X', size);
  write(buffer, characters);
  size_t length = strnlen(buffer, size);
  require(length < size);  // terminated inside the buffer
  std::string text(buffer, length);
  std::free(buffer);
  return text;
}

// The C library's text for the same format, cut at CHARACTERS.
template <typename... Values>
std::string expected(int characters, const char* format, Values... values) {
  char text[128];
  std::snprintf(text, sizeof text, format, unsigned(values)...);
  return std::string(text).substr(0, size_t(characters > 0 ? characters : 0));
}

// A format of the kind format_hex reads, from the input: literal
// characters, %%, and %x conversions with or without a 0 flag and a width.
std::string format_from(const uint8_t* bytes, size_t size, int* conversions) {
  std::string format;
  *conversions = 0;
  for (size_t i = 0; i < size && *conversions < 3; ++i) {
    const uint8_t b = bytes[i];
    switch (b % 4) {
      case 0: {
        const char c = char(' ' + (b >> 2) % 95);  // printable
        format += c == '%' ? '.' : c;
        break;
      }
      case 1:
        format += "%%";
        break;
      default:
        format += '%';
        if (b & 0x04) format += '0';
        if (b & 0x08) format += std::to_string((b >> 4) % 12);
        format += 'x';
        ++*conversions;
    }
  }
  return format;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 22) return 0;
  const int characters = int(bytes[0] % 10);
  const uint32_t value = word_at(bytes + 1), digits = word_at(bytes + 5);
  const bool extended = bytes[9] & 1;

  using namespace radio;
  std::string frequency = written(characters, [&](char* b, int c) { frequency_text(b, c, value); });
  std::string transponder = written(characters, [&](char* b, int c) { transponder_text(b, c, value); });
  std::string adf = written(characters, [&](char* b, int c) { adf_text(b, c, value, extended, digits); });

  require(frequency == expected(characters, FREQUENCY_FORMAT, (value >> 8) + 0x100, value & 0xFF));
  require(transponder == expected(characters, TRANSPONDER_FORMAT, value));
  require(adf == (extended ? expected(characters, ADF_LONG_FORMAT, (digits >> 8) & 0xF, value,
                                      digits & 0xF)
                           : expected(characters, ADF_SHORT_FORMAT, value)));

  // The readouts' own counts: six for the frequencies and the ADF, four for
  // the transponder; well-formed values fill them exactly.
  if (characters == 6 && value < 0xF0000) require(frequency.size() == 6);
  if (characters == 4 && value < 0x10000) require(transponder.size() == 4);
  if (characters == 6 && value < 0x1000) require(adf.size() == 6);

  // Any format of the readouts' kind, three values, a count up to 40.
  const int count = int(bytes[10] % 41);
  const uint32_t values[3] = {word_at(bytes + 11), word_at(bytes + 15), uint32_t(bytes[19]) << 24 | bytes[20]};
  int conversions = 0;
  const std::string format = format_from(bytes + 21, size - 21, &conversions);
  require(hex_format_takes(format.c_str()) == conversions);
  std::string ours = written(count, [&](char* b, int c) {
    format_hex(b, c, format.c_str(), values, conversions);
  });
  require(ours == expected(count, format.c_str(), values[0], values[1], values[2]));
  return 0;
}
