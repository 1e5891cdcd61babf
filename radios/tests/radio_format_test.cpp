// The readouts' formatter on its own: printf's text for each kind of
// format it reads, cut at the character count, and the formats it refuses
// at compile time; the same text from formats compiled at compile time,
// on either side of the point where a value outgrows its field.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "radio_format.h"

namespace {

using radio::compile_hex_format;
using radio::format_hex;
using radio::hex_format_takes;
using radio::write_hex;

// Anything another conversion, flag or precision would change is refused.
static_assert(hex_format_takes("%d") == -1);
static_assert(hex_format_takes("%X") == -1);
static_assert(hex_format_takes("%-4x") == -1);
static_assert(hex_format_takes("%#x") == -1);
static_assert(hex_format_takes("%.2x") == -1);
static_assert(hex_format_takes("50%") == -1);
static_assert(hex_format_takes("100%%") == 0);
static_assert(hex_format_takes("%x-%010x") == 2);

// A compiled format knows its text's length while every value fits, and
// whether each field's text is its nibbles alone.
static_assert(compile_hex_format(radio::FREQUENCY_FORMAT).length == 6);
static_assert(compile_hex_format(radio::ADF_LONG_FORMAT).length == 6);
static_assert(compile_hex_format(" %03x  ").fields == 1);
static_assert(compile_hex_format("100%%").length == 4);
static_assert(compile_hex_format("%x%0x%1x%05x").direct);
static_assert(!compile_hex_format("%3x").direct);  // pads with spaces
static_assert(!compile_hex_format("%d").valid);
static_assert(!compile_hex_format("50%").valid);

struct Case {
  const char* format;
  uint32_t values[2];
  int characters;
  const char* text;  // as printf writes it, cut at the count
};

TEST(FormatHex, WritesWhatPrintfWritesCutAtTheCount) {
  const Case cases[] = {
      {"%x", {0}, 8, "0"},
      {"%5x", {0xab}, 8, "   ab"},
      {"%05x", {0xab}, 8, "000ab"},
      {"%2x", {0x12345}, 8, "12345"},
      {"%010x", {1}, 12, "0000000001"},
      {"%08x", {0xFFFFFFFF}, 8, "ffffffff"},
      {"%%%x%%", {7}, 8, "%7%"},
      {"<%x|%03x>", {0xa, 0xb}, 9, "<a|00b>"},
      {"a%xb", {1}, 2, "a1"},
      {"%04x", {0x1234}, 3, "123"},
      {"%04x", {0x1234}, 0, ""},
      {"%04x", {0x1234}, -3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    char buffer[16];
    std::memset(buffer, 'X', sizeof buffer);
    const int room = c.characters > 0 ? c.characters : 0;
    format_hex(buffer, c.characters, c.format, c.values, hex_format_takes(c.format));
    EXPECT_EQ(std::string(buffer), c.text);
    for (int i = room + 1; i < int(sizeof buffer); ++i)
      ASSERT_EQ(buffer[i], 'X') << "written past the count's NUL at " << i;
  }
}

// Formats as compile-time constants, as write_hex takes them: each kind of
// piece, fields at and past eight digits, a field the direct path leaves
// to format_hex (spaces), and the readouts' own.
constexpr char PLAIN[] = "%x";
constexpr char ONE_WIDE[] = "%1x";
constexpr char ZERO_FLAG_ONLY[] = "%0x";
constexpr char EIGHT_WIDE[] = "%08x";
constexpr char TEN_WIDE[] = "%010x";
constexpr char SPACE_PADDED[] = "[%4x]";
constexpr char PERCENTS[] = "%%%02x%%";
constexpr char THREE_FIELDS[] = "%01x%03x.%1x";
constexpr char LITERALS_ONLY[] = "ab%%c";
constexpr char ODD_AND_EVEN[] = "%05x:%04x";
constexpr char EMPTY[] = "";

struct CompiledCase {
  const char* format;
  void (*write)(char*, int, const uint32_t*);
};

const CompiledCase COMPILED[] = {
    {PLAIN, write_hex<PLAIN>},
    {ONE_WIDE, write_hex<ONE_WIDE>},
    {ZERO_FLAG_ONLY, write_hex<ZERO_FLAG_ONLY>},
    {EIGHT_WIDE, write_hex<EIGHT_WIDE>},
    {TEN_WIDE, write_hex<TEN_WIDE>},
    {SPACE_PADDED, write_hex<SPACE_PADDED>},
    {PERCENTS, write_hex<PERCENTS>},
    {THREE_FIELDS, write_hex<THREE_FIELDS>},
    {LITERALS_ONLY, write_hex<LITERALS_ONLY>},
    {ODD_AND_EVEN, write_hex<ODD_AND_EVEN>},
    {EMPTY, write_hex<EMPTY>},
    {radio::FREQUENCY_FORMAT, write_hex<radio::FREQUENCY_FORMAT>},
    {radio::TRANSPONDER_FORMAT, write_hex<radio::TRANSPONDER_FORMAT>},
    {radio::ADF_SHORT_FORMAT, write_hex<radio::ADF_SHORT_FORMAT>},
    {radio::ADF_LONG_FORMAT, write_hex<radio::ADF_LONG_FORMAT>},
};

// Values on both sides of every field width (one digit more is where the
// direct path hands over), letters among the digits, every bit set.
const uint32_t EDGE_VALUES[] = {0,          1,          9,          0xa,        0xf,
                                0x10,       0xff,       0x100,      0xfff,      0x1000,
                                0xffff,     0x10000,    0xfffff,    0x100000,   0x2a05,
                                0x9fa0b1c,  0xfffffff,  0x10000000, 0x80000000, 0xffffffff};

TEST(CompiledFormat, WritesWhatPrintfWritesOnEitherSideOfEveryWidth) {
  for (const CompiledCase& c : COMPILED) {
    SCOPED_TRACE(c.format);
    const int fields = hex_format_takes(c.format);
    ASSERT_GE(fields, 0);
    for (const uint32_t first : EDGE_VALUES) {
      for (const uint32_t rest : {0u, 0xbu, 0x345u, 0x10000u, 0xffffffffu}) {
        const uint32_t values[3] = {first, rest, first ^ rest};
        char whole[64];
        std::snprintf(whole, sizeof whole, c.format, values[0], values[1], values[2]);
        // Every count from none to past the whole text, and one below none.
        for (int characters = -1; characters <= int(std::strlen(whole)) + 2; ++characters) {
          char buffer[40];
          std::memset(buffer, 'X', sizeof buffer);
          c.write(buffer, characters, values);
          const int room = characters > 0 ? characters : 0;
          const std::string expected = std::string(whole).substr(0, size_t(room));
          ASSERT_EQ(std::string(buffer), expected)
              << "values " << std::hex << values[0] << " " << values[1] << std::dec
              << ", count " << characters;
          for (int i = room + 1; i < int(sizeof buffer); ++i)
            ASSERT_EQ(buffer[i], 'X') << "written past the count's NUL at " << i;
        }
      }
    }
  }
}

}  // namespace
