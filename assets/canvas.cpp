#include "canvas.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace assets {

Canvas::Canvas(int width, int height, uint32_t fill) : width_(width), height_(height) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  dc_ = CreateCompatibleDC(nullptr);
  bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  old_bitmap_ = SelectObject(dc_, bitmap_);
  pixels_ = static_cast<uint32_t*>(bits);
  std::fill(pixels_, pixels_ + width * height, fill);
  SetBkMode(dc_, TRANSPARENT);
}

Canvas::~Canvas() {
  SelectObject(dc_, old_bitmap_);
  DeleteObject(bitmap_);
  DeleteDC(dc_);
}

void Canvas::fill_rect(int x, int y, int w, int h, uint32_t colour) {
  flush();
  for (int j = std::max(0, y); j < std::min(height_, y + h); ++j)
    for (int i = std::max(0, x); i < std::min(width_, x + w); ++i) at(i, j) = colour;
}

void Canvas::ellipse(int left, int top, int right, int bottom, uint32_t fill, uint32_t pen,
                     int pen_width) {
  HBRUSH brush = CreateSolidBrush(colorref(fill));
  HPEN p = CreatePen(PS_SOLID, pen_width, colorref(pen));
  HGDIOBJ ob = SelectObject(dc_, brush), op = SelectObject(dc_, p);
  Ellipse(dc_, left, top, right, bottom);
  SelectObject(dc_, ob);
  SelectObject(dc_, op);
  DeleteObject(brush);
  DeleteObject(p);
  flush();
}

void Canvas::round_rect(int left, int top, int right, int bottom, int corner, uint32_t fill) {
  HBRUSH brush = CreateSolidBrush(colorref(fill));
  HPEN p = CreatePen(PS_SOLID, 1, colorref(fill));
  HGDIOBJ ob = SelectObject(dc_, brush), op = SelectObject(dc_, p);
  RoundRect(dc_, left, top, right, bottom, 2 * corner, 2 * corner);
  SelectObject(dc_, ob);
  SelectObject(dc_, op);
  DeleteObject(brush);
  DeleteObject(p);
  flush();
}

void Canvas::polygon(const POINT* points, int count, uint32_t fill) {
  HBRUSH brush = CreateSolidBrush(colorref(fill));
  HPEN p = CreatePen(PS_SOLID, 1, colorref(fill));
  HGDIOBJ ob = SelectObject(dc_, brush), op = SelectObject(dc_, p);
  Polygon(dc_, points, count);
  SelectObject(dc_, ob);
  SelectObject(dc_, op);
  DeleteObject(brush);
  DeleteObject(p);
  flush();
}

void Canvas::line(int x0, int y0, int x1, int y1, uint32_t colour, int width) {
  HPEN p = CreatePen(PS_SOLID, width, colorref(colour));
  HGDIOBJ op = SelectObject(dc_, p);
  MoveToEx(dc_, x0, y0, nullptr);
  LineTo(dc_, x1, y1);
  SelectObject(dc_, op);
  DeleteObject(p);
  flush();
}

namespace {

// A font of the named face; the build stops when GDI would substitute
// another, since the bitmaps would silently change with the machine's fonts.
HFONT select_font(HDC dc, const char* face, int height, int weight) {
  HFONT font = CreateFontA(-height, 0, 0, 0, weight, FALSE, FALSE, FALSE, ANSI_CHARSET,
                           OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                           DEFAULT_PITCH, face);
  SelectObject(dc, font);
  char selected[LF_FACESIZE] = {};
  GetTextFaceA(dc, sizeof selected, selected);
  if (std::strcmp(selected, face) != 0) {
    std::fprintf(stderr, "font \"%s\" is not installed (GDI offers \"%s\")\n", face, selected);
    std::exit(3);
  }
  return font;
}

}  // namespace

void Canvas::text(const std::string& s, const RECT& box, const char* face, int height,
                  int weight, uint32_t colour, UINT align) {
  HGDIOBJ of = GetCurrentObject(dc_, OBJ_FONT);
  HFONT font = select_font(dc_, face, height, weight);
  SetTextColor(dc_, colorref(colour));
  RECT r = box;
  DrawTextA(dc_, s.c_str(), int(s.size()), &r, align | DT_NOPREFIX);
  SelectObject(dc_, of);
  DeleteObject(font);
  flush();
}

void Canvas::caps_text(const std::string& s, int centre_x, int cap_top, const char* face,
                       int height, int weight, uint32_t colour) {
  HGDIOBJ of = GetCurrentObject(dc_, OBJ_FONT);
  HFONT font = select_font(dc_, face, height, weight);
  TEXTMETRICA metrics;
  GetTextMetricsA(dc_, &metrics);
  // The capitals' height: the top of an H's outline above the baseline.
  GLYPHMETRICS glyph;
  const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  const int cap = GetGlyphOutlineA(dc_, 'H', GGO_METRICS, &glyph, 0, nullptr, &identity) != GDI_ERROR
                      ? glyph.gmptGlyphOrigin.y
                      : metrics.tmAscent - metrics.tmInternalLeading;
  SetTextColor(dc_, colorref(colour));
  const int top = cap_top - (metrics.tmAscent - cap);
  RECT r = {centre_x - width_, top, centre_x + width_, top + metrics.tmHeight};
  DrawTextA(dc_, s.c_str(), int(s.size()), &r, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc_, of);
  DeleteObject(font);
  flush();
}

void Canvas::downsample_from(const Canvas& big, int factor) {
  big.flush();
  flush();
  const int n = factor * factor;
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      unsigned r = 0, g = 0, b = 0;
      for (int j = 0; j < factor; ++j)
        for (int i = 0; i < factor; ++i) {
          uint32_t c = big.at(x * factor + i, y * factor + j);
          r += (c >> 16) & 255;
          g += (c >> 8) & 255;
          b += c & 255;
        }
      at(x, y) = rgb((r + n / 2) / n, (g + n / 2) / n, (b + n / 2) / n);
    }
}

namespace {

unsigned distance(uint32_t a, uint32_t b) {
  int dr = int((a >> 16) & 255) - int((b >> 16) & 255);
  int dg = int((a >> 8) & 255) - int((b >> 8) & 255);
  int db = int(a & 255) - int(b & 255);
  // Weighted towards green, where the eye tells shades apart best.
  return unsigned(3 * dr * dr + 4 * dg * dg + 2 * db * db);
}

uint8_t nearest(const Palette& palette, uint32_t c) {
  if ((c & 0xFFFFFF) == 0) return 0;
  unsigned best = ~0u;
  uint8_t index = 0;
  for (size_t i = 0; i < palette.colours.size(); ++i) {
    unsigned d = distance(palette.colours[i], c);
    // A colour that is not pure black never maps to entry 0: entry 0 is the
    // transparent colour for the host.
    if (i == 0) continue;
    if (d < best) {
      best = d;
      index = uint8_t(i);
    }
  }
  return index;
}

void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

}  // namespace

Palette make_palette(const std::vector<const Canvas*>& pictures) {
  std::map<uint32_t, unsigned> counts;
  for (const Canvas* p : pictures) {
    p->flush();
    for (int i = 0; i < p->width() * p->height(); ++i) ++counts[p->pixels()[i] & 0xFFFFFF];
  }
  counts.erase(0);
  std::vector<std::pair<unsigned, uint32_t>> order;
  for (auto& [colour, n] : counts) order.push_back({n, colour});
  std::sort(order.begin(), order.end(), [](auto& a, auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  Palette palette;
  palette.colours.push_back(0);
  if (order.size() <= 255) {
    for (auto& e : order) palette.colours.push_back(e.second);
    return palette;
  }
  // Too many shades (antialiased edges): keep colours that differ enough
  // from those already chosen, most frequent first, so rare edge shades do
  // not crowd out the picture's main colours.
  for (unsigned threshold : {300u, 120u, 40u, 0u}) {
    for (auto& e : order) {
      if (palette.colours.size() == 256) break;
      bool close = false;
      for (uint32_t c : palette.colours)
        if (distance(c, e.second) <= threshold) {
          close = true;
          break;
        }
      if (!close) palette.colours.push_back(e.second);
    }
    if (palette.colours.size() == 256) break;
  }
  return palette;
}

bool write_file(const std::string& path, const void* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  bool ok = std::fwrite(data, 1, size, f) == size;
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) std::fprintf(stderr, "error writing %s\n", path.c_str());
  return ok;
}

bool write_bmp8(const std::string& path, const Canvas& picture, const Palette& palette) {
  picture.flush();
  const int w = picture.width(), h = picture.height();
  const int stride = (w + 3) & ~3;
  const uint32_t header = 14 + 40 + 256 * 4;
  const uint32_t image = uint32_t(stride * h);
  std::vector<uint8_t> out;
  out.reserve(header + image);
  put16(out, 0x4D42);  // "BM"
  put32(out, header + image);
  put32(out, 0);
  put32(out, header);
  put32(out, 40);
  put32(out, uint32_t(w));
  put32(out, uint32_t(h));  // bottom-up
  put16(out, 1);
  put16(out, 8);
  put32(out, BI_RGB);
  put32(out, image);
  put32(out, 2835);  // 72 dpi
  put32(out, 2835);
  put32(out, 256);
  put32(out, 0);
  for (int i = 0; i < 256; ++i) {
    uint32_t c = i < int(palette.colours.size()) ? palette.colours[i] : 0;
    out.push_back(uint8_t(c));        // blue
    out.push_back(uint8_t(c >> 8));   // green
    out.push_back(uint8_t(c >> 16));  // red
    out.push_back(0);
  }
  std::map<uint32_t, uint8_t> cache;
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      uint32_t c = picture.at(x, y) & 0xFFFFFF;
      auto it = cache.find(c);
      if (it == cache.end()) it = cache.emplace(c, nearest(palette, c)).first;
      out.push_back(it->second);
    }
    for (int x = w; x < stride; ++x) out.push_back(0);
  }
  return write_file(path, out.data(), out.size());
}

}  // namespace assets
