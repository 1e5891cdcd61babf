// Drawing surface for the build's bitmap generators: a 32-bit top-down DIB
// section with a GDI device context, so faces are drawn with real fonts and
// antialiasing, then reduced to an 8-bit palette and written as a BMP.
// Everything here is deterministic: same code, same fonts, same bytes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace assets {

// 0x00RRGGBB, the order a DIB section stores.
constexpr uint32_t rgb(int r, int g, int b) {
  return (uint32_t(r & 255) << 16) | (uint32_t(g & 255) << 8) | uint32_t(b & 255);
}
// GDI's COLORREF is 0x00BBGGRR.
constexpr COLORREF colorref(uint32_t c) {
  return RGB((c >> 16) & 255, (c >> 8) & 255, c & 255);
}

class Canvas {
 public:
  Canvas(int width, int height, uint32_t fill = 0);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  HDC dc() const { return dc_; }
  uint32_t* pixels() { return pixels_; }
  const uint32_t* pixels() const { return pixels_; }
  uint32_t& at(int x, int y) { return pixels_[y * width_ + x]; }
  uint32_t at(int x, int y) const { return pixels_[y * width_ + x]; }

  // Everything GDI drew is in the pixels after this.
  void flush() const { GdiFlush(); }

  void fill_rect(int x, int y, int w, int h, uint32_t colour);
  // Filled and outlined shapes through GDI (antialiasing is not GDI's; use
  // the supersampled helpers below where edges matter).
  void ellipse(int left, int top, int right, int bottom, uint32_t fill, uint32_t pen, int pen_width = 1);
  void polygon(const POINT* points, int count, uint32_t fill);
  // A filled rectangle with corners rounded to the radius.
  void round_rect(int left, int top, int right, int bottom, int corner, uint32_t fill);
  void line(int x0, int y0, int x1, int y1, uint32_t colour, int width = 1);

  // Text with an antialiased font; align is a DrawText format (DT_CENTER...).
  // The face must be installed: the program stops when GDI would substitute.
  void text(const std::string& s, const RECT& box, const char* face, int height, int weight,
            uint32_t colour, UINT align = DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  // One line centred on centre_x whose capitals start exactly on row
  // cap_top, so lettering lands on the pixel grid with its full height.
  void caps_text(const std::string& s, int centre_x, int cap_top, const char* face, int height,
                 int weight, uint32_t colour);

  // Copies a canvas scaled down by an integer factor with box averaging: draw
  // large, reduce, and edges come out smooth.
  void downsample_from(const Canvas& big, int factor);

 private:
  int width_, height_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_bitmap_;
  uint32_t* pixels_;
};

// Up to 256 colours; entry 0 is pure black.
struct Palette {
  std::vector<uint32_t> colours;
};

// A palette for a set of pictures that share it: black first, every colour
// that is used exactly kept while they fit, otherwise the most frequent
// colours (ties broken by value) with the rest mapped to the nearest.
Palette make_palette(const std::vector<const Canvas*>& pictures);

// Writes an 8-bit BMP (BITMAPINFOHEADER, 256 palette entries, bottom-up
// rows) mapping each pixel to its nearest palette entry. Pure black always
// maps to entry 0. Returns false, after printing why, when writing failed.
bool write_bmp8(const std::string& path, const Canvas& picture, const Palette& palette);

// Writes a whole file; false after printing why.
bool write_file(const std::string& path, const void* data, size_t size);

}  // namespace assets
