// The readouts' formatter on its own: printf's text for each kind of
// format it reads, cut at the character count, and the formats it refuses
// at compile time.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "radio_format.h"

namespace {

using radio::format_hex;
using radio::hex_format_takes;

// Anything another conversion, flag or precision would change is refused.
static_assert(hex_format_takes("%d") == -1);
static_assert(hex_format_takes("%X") == -1);
static_assert(hex_format_takes("%-4x") == -1);
static_assert(hex_format_takes("%#x") == -1);
static_assert(hex_format_takes("%.2x") == -1);
static_assert(hex_format_takes("50%") == -1);
static_assert(hex_format_takes("100%%") == 0);
static_assert(hex_format_takes("%x-%010x") == 2);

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

}  // namespace
