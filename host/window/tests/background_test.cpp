// A panel layout's background lines and the bitmap files they name.
#include <gtest/gtest.h>

#include <string>

#include "panel_background.h"

namespace {

using panelhost::Image;
using panelhost::window::decode_bmp;
using panelhost::window::PanelBackground;
using panelhost::window::parse_panel_background;

// Red lands in the high byte of the colour: 10,20,30 is 0x0A, 0x14, 0x1E, hence 0x000A141E. In
// rows that must fail, colour and file are only placeholders and are not compared.
TEST(PanelBackground, ReadsTheColourAndTheBitmapBesideTheGaugeLines) {
  const struct {
    const char* rule;
    const char* layout;
    bool ok;
    uint32_t colour;
    const char* file;
  } cases[] = {
      {"neither: the host's grey", "[Window00]\ngauge00=A!B, 1, 2\n", true, panelhost::kPanelColour, ""},
      {"a colour", "[Window00]\nbackground_color=10,20,30\n", true, 0x000A141E, ""},
      {"blanks and case", "  Background_Color = 255, 0 ,128 \r\n", true, 0x00FF0080, ""},
      {"a bitmap", "file=panel.bmp\n", true, panelhost::kPanelColour, "panel.bmp"},
      {"both", "file = my panel.bmp\nbackground_color=0,0,0\n", true, 0, "my panel.bmp"},
      {"comments are passed over", "// background_color=1,2\n; file=\n", true, panelhost::kPanelColour, ""},
      {"a channel too large", "background_color=256,0,0\n", false, 0, ""},
      {"two channels", "background_color=1,2\n", false, 0, ""},
      {"trailing words", "background_color=1,2,3 red\n", false, 0, ""},
      {"an empty file", "file=\n", false, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    // Made afresh for each case, so the defaults are tested and nothing carries over from the row
    // before.
    PanelBackground background;
    std::string error;
    EXPECT_EQ(parse_panel_background(c.layout, &background, &error), c.ok) << error;
    if (!c.ok) {
      // A refusal must also say which line is at fault.
      EXPECT_NE(error.find("line "), std::string::npos);
      continue;
    }
    EXPECT_EQ(background.colour, c.colour);
    EXPECT_EQ(background.bitmap_file, c.file);
  }
}

// A BMP of WIDTH x HEIGHT pixels as the file holds them.
std::string bmp(int width, int height, int bits, bool top_down, const std::string& palette,
                const std::string& rows) {
  // Writes the low n bytes of v, lowest first, as BMP fields are stored. A negative height arrives
  // in two's complement: -2 becomes FE FF FF FF.
  auto le = [](uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
  };
  // Pixels start after a 14-byte file header, a 40-byte info header and the palette: with four
  // 4-byte entries that is 54 + 16 = 70.
  const uint32_t offset = 54 + static_cast<uint32_t>(palette.size());
  std::string file = "BM" + le(offset + static_cast<uint32_t>(rows.size()), 4) + le(0, 4) + le(offset, 4);
  // A negative height is how the format marks rows stored top-down.
  file += le(40, 4) + le(width, 4) + le(top_down ? -height : height, 4) + le(1, 2) + le(bits, 2) +
          le(0, 4) + le(static_cast<uint32_t>(rows.size()), 4) + le(0, 4) + le(0, 4) +
          le(static_cast<uint32_t>(palette.size() / 4), 4) + le(0, 4);
  return file + palette + rows;
}

// The three files hold the same picture, so one expected pixel list serves them all whatever the
// depth or row order.
TEST(PanelBackground, DecodesBitmapsOfEachDepthAndRowOrder) {
  // 2 x 2: red, green over blue, white, in screen order.
  const std::string bgr_rows_bottom_up =
      std::string("\xFF\x00\x00" "\xFF\xFF\xFF" "\x00\x00", 8) +   // blue, white, padding
      std::string("\x00\x00\xFF" "\x00\xFF\x00" "\x00\x00", 8);    // red, green
  // The explicit lengths matter: these strings contain zero bytes, and without a length the text
  // would end at the first one.
  const std::string palette = std::string("\x00\x00\xFF\x00" "\x00\xFF\x00\x00" "\xFF\x00\x00\x00" "\xFF\xFF\xFF\x00", 16);
  // Rows are padded to a multiple of four bytes: two indices take two bytes of padding, two 24-bit
  // pixels (6 bytes) also take two, and 32-bit rows need none.
  const std::string indices_top_down = std::string("\x00\x01\x00\x00" "\x02\x03\x00\x00", 8);
  const std::string bgrx_top_down = std::string("\x00\x00\xFF\x00" "\x00\xFF\x00\x00" "\xFF\x00\x00\x00" "\xFF\xFF\xFF\x00", 16);
  const struct {
    const char* rule;
    std::string file;
  } cases[] = {
      {"24 bits, bottom-up", bmp(2, 2, 24, false, "", bgr_rows_bottom_up)},
      {"8 bits with a palette, top-down", bmp(2, 2, 8, true, palette, indices_top_down)},
      {"32 bits, top-down", bmp(2, 2, 32, true, "", bgrx_top_down)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    Image image;
    std::string error;
    // Asserted rather than expected, as the checks below read the decoded image.
    ASSERT_TRUE(decode_bmp(c.file, &image, &error)) << error;
    ASSERT_EQ(image.width, 2);
    ASSERT_EQ(image.height, 2);
    EXPECT_EQ(image.pixels, (std::vector<uint32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}));
  }
}

TEST(PanelBackground, RefusesWhatItCannotRead) {
  // Eight bytes are enough for 2 x 2 at 4 bits (two rows of four bytes), so that case does not
  // fail for want of pixels. The cut file keeps 58 bytes, 54 of headers and 4 of pixels, where 2 x
  // 2 at 24 bits takes 16.
  const std::string rows(8, '\0');
  const struct {
    const char* rule;
    std::string file;
  } cases[] = {
      {"not a BMP", "PNG........................................................"},
      {"4 bits", bmp(2, 2, 4, false, "", rows)},
      {"pixels cut short", bmp(2, 2, 24, false, "", rows).substr(0, 58)},
      {"no size", bmp(0, 2, 24, false, "", rows)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    Image image;
    std::string error;
    EXPECT_FALSE(decode_bmp(c.file, &image, &error));
    // Each refusal must come with a reason for the caller to show.
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
