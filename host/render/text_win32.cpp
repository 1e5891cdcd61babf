// Text for the renderer, through GDI on a DIB section: real glyphs, as the
// simulator's panel draws them.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "render.h"

namespace panelhost {

namespace {

constexpr int kLargestEmHeight = 96;

// Pitch and family of the faces the gauges name. A system that lacks the
// face picks a stand-in by them: Wine gives Liberation Mono, metric for
// metric Courier New, only to a request for a fixed-pitch modern face.
struct KnownFace {
  const char* name;
  BYTE pitch_and_family;
};
const KnownFace kKnownFaces[] = {
    {"Courier New", FIXED_PITCH | FF_MODERN},
};

HFONT create_font(const StringElement& string, int em_height) {
  char face[LF_FACESIZE] = {};
  std::memcpy(face, string.font_face, std::min(sizeof face, sizeof string.font_face) - 1);
  BYTE pitch_and_family = DEFAULT_PITCH | FF_DONTCARE;
  for (const KnownFace& known : kKnownFaces)
    if (lstrcmpiA(face, known.name) == 0) pitch_and_family = known.pitch_and_family;
  return CreateFontA(-em_height, 0, 0, 0, string.font_weight, FALSE, FALSE, FALSE,
                     static_cast<BYTE>(string.character_set), OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, pitch_and_family, face);
}

// Does the font at EM_HEIGHT fit: character_count characters inside the box
// width, a capital no taller than three quarters of the box, so that a line
// keeps a clear row above and below its digits.
bool fits(HDC dc, const StringElement& string, int em_height) {
  HFONT font = create_font(string, em_height);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  const int count = string.character_count > 0 ? string.character_count : 1;
  std::string sample(static_cast<size_t>(count), '0');
  SIZE extent{};
  GetTextExtentPoint32A(dc, sample.c_str(), count, &extent);
  SelectObject(dc, old);
  DeleteObject(font);
  return extent.cx <= string.box_width &&
         4 * (metrics.tmAscent - metrics.tmInternalLeading) <= 3 * string.box_height;
}

int em_height_for(HDC dc, const StringElement& string) {
  for (int h = kLargestEmHeight; h > 1; --h)
    if (fits(dc, string, h)) return h;
  return 1;
}

}  // namespace

ChosenFont choose_font(const StringElement& string) {
  HDC dc = CreateCompatibleDC(nullptr);
  ChosenFont chosen;
  chosen.em_height = em_height_for(dc, string);
  HFONT font = create_font(string, chosen.em_height);
  HGDIOBJ old = SelectObject(dc, font);
  char face[LF_FACESIZE] = {};
  GetTextFaceA(dc, sizeof face, face);
  chosen.face = face;
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
  return chosen;
}

namespace {

// A box-sized 32-bit top-down DIB section with its device context.
struct TextSurface {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old_bitmap = nullptr;
  void* bits = nullptr;
  int width = 0, height = 0;

  TextSurface(int w, int h) : width(w), height(h) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;  // top-down, like Image
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap) old_bitmap = SelectObject(dc, bitmap);
  }
  ~TextSurface() {
    if (bitmap) {
      SelectObject(dc, old_bitmap);
      DeleteObject(bitmap);
    }
    DeleteDC(dc);
  }
  TextSurface(const TextSurface&) = delete;
  TextSurface& operator=(const TextSurface&) = delete;
  bool ready() const { return bits != nullptr; }
};

// Draws TEXT over BOX through SURFACE (of the box's size) in FONT: the one
// drawing of a string's text, whether its font and surface are made for the
// call or kept.
void draw_text(TextSurface& surface, HFONT font, const StringElement& string, const char* text,
               Image& box) {
  HDC dc = surface.dc;
  const size_t bytes = box.pixels.size() * sizeof(uint32_t);
  std::memcpy(surface.bits, box.pixels.data(), bytes);  // a DIB pixel is 0x00RRGGBB too
  HGDIOBJ old_font = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, string.text_colour);  // COLORREF is 0x00BBGGRR, as in the record
  RECT rect{0, 0, box.width, box.height};
  UINT format = string.text_format & ~DT_NOCLIP;
  if ((format & DT_SINGLELINE) && (format & DT_VCENTER)) {
    // GDI centres the whole character cell, descent included, which sets
    // digits low; a readout looks centred when its capitals are.
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    const int capital = metrics.tmAscent - metrics.tmInternalLeading;
    rect.top = (box.height - capital) / 2 - metrics.tmInternalLeading;
    rect.bottom = rect.top + metrics.tmHeight;
    format = (format & ~DT_VCENTER) | DT_TOP | DT_NOCLIP;  // the surface itself clips
  }
  DrawTextA(dc, text, -1, &rect, format);
  GdiFlush();
  std::memcpy(box.pixels.data(), surface.bits, bytes);
  for (uint32_t& p : box.pixels) p &= 0x00FFFFFF;
  SelectObject(dc, old_font);
}

}  // namespace

void paint_string_text(const StringElement& string, const char* text, Image& box) {
  TextSurface surface(box.width, box.height);
  if (!surface.ready()) return;
  HFONT font = create_font(string, em_height_for(surface.dc, string));
  draw_text(surface, font, string, text, box);
  DeleteObject(font);
}

// What TextCache keeps for one string element.
struct TextCache::Entry {
  const StringElement* string;
  HFONT font;
  std::unique_ptr<TextSurface> surface;
  std::string text;                // drawn last
  std::vector<uint32_t> under;     // the box as it was given
  std::vector<uint32_t> drawn;     // and as the text left it
};

TextCache::TextCache() = default;

TextCache::~TextCache() {
  for (Entry& entry : entries_) DeleteObject(entry.font);
}

void TextCache::paint(const StringElement& string, const char* text, Image& box) {
  Entry* entry = nullptr;
  for (Entry& e : entries_)
    if (e.string == &string && e.surface->width == box.width && e.surface->height == box.height)
      entry = &e;
  if (!entry) {
    auto surface = std::make_unique<TextSurface>(box.width, box.height);
    if (!surface->ready()) return;
    HFONT font = create_font(string, em_height_for(surface->dc, string));
    entries_.push_back(Entry{&string, font, std::move(surface), {}, {}, {}});
    entry = &entries_.back();
  } else if (entry->text == text && entry->under == box.pixels) {
    std::copy(entry->drawn.begin(), entry->drawn.end(), box.pixels.begin());
    return;
  }
  entry->text = text;
  entry->under = box.pixels;
  draw_text(*entry->surface, entry->font, string, text, box);
  entry->drawn = box.pixels;
}

}  // namespace panelhost
