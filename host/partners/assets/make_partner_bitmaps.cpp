// Draws the host's two partner gauges of the jet starter: the starter power
// switch (4096 off, lever down; 8192 the same face switched on, lever up) and
// the start lamp (4096 the housing with a dark lens; 8192 the lit lens,
// which lies exactly over the dark one). Pure black is transparent around
// each plate.
#include <cstdio>
#include <string>

#include "canvas.h"
#include "partner_geometry.h"

using namespace assets;
using namespace partner_geometry;

namespace {

constexpr int SCALE = 4;
constexpr uint32_t PLATE = rgb(52, 54, 58), PLATE_RIM = rgb(96, 98, 104);
constexpr uint32_t CAPTION = rgb(236, 236, 236);

void draw_plate(Canvas& big, int width, int height) {
  big.fill_rect(0, 0, big.width(), big.height(), 0);
  const int r = 5 * SCALE;
  HBRUSH brush = CreateSolidBrush(colorref(PLATE));
  HPEN pen = CreatePen(PS_SOLID, SCALE, colorref(PLATE_RIM));
  HGDIOBJ old_brush = SelectObject(big.dc(), brush), old_pen = SelectObject(big.dc(), pen);
  RoundRect(big.dc(), SCALE, SCALE, (width - 1) * SCALE, (height - 1) * SCALE, 2 * r, 2 * r);
  SelectObject(big.dc(), old_brush);
  SelectObject(big.dc(), old_pen);
  DeleteObject(brush);
  DeleteObject(pen);
}

void caption(Canvas& big, const char* text, int top, int bottom, int width, int size) {
  const RECT box = {0, top * SCALE, width * SCALE, bottom * SCALE};
  big.text(text, box, "Liberation Sans", size * SCALE, FW_BOLD, CAPTION);
}

// A toggle on a chrome bushing; the lever points up when on.
void draw_power_switch(Canvas& picture, bool on) {
  Canvas big(SWITCH_W * SCALE, SWITCH_H * SCALE, 0);
  draw_plate(big, SWITCH_W, SWITCH_H);
  caption(big, "START PWR", 3, 12, SWITCH_W, 7);
  caption(big, "ON", 13, 21, SWITCH_W, 7);
  caption(big, "OFF", 62, 70, SWITCH_W, 7);
  const int cx = SWITCH_PIVOT_X * SCALE, cy = SWITCH_PIVOT_Y * SCALE;
  big.ellipse(cx - 11 * SCALE, cy - 11 * SCALE, cx + 11 * SCALE, cy + 11 * SCALE,
              rgb(170, 172, 178), rgb(90, 92, 98), SCALE);
  big.ellipse(cx - 5 * SCALE, cy - 5 * SCALE, cx + 5 * SCALE, cy + 5 * SCALE, rgb(60, 62, 66),
              rgb(40, 40, 44), SCALE);
  const int tip = on ? cy - 14 * SCALE : cy + 14 * SCALE;
  big.line(cx, cy, cx, tip, rgb(200, 202, 208), 5 * SCALE);
  big.ellipse(cx - 4 * SCALE, tip - 4 * SCALE, cx + 4 * SCALE, tip + 4 * SCALE,
              rgb(235, 236, 240), rgb(120, 122, 128), SCALE);
  picture.downsample_from(big, SCALE);
}

// A round lens in a bezel, its caption below.
void draw_lamp_housing(Canvas& picture) {
  Canvas big(LAMP_W * SCALE, LAMP_H * SCALE, 0);
  draw_plate(big, LAMP_W, LAMP_H);
  const int l = LENS_X * SCALE, t = LENS_Y * SCALE, s = LENS_SIZE * SCALE;
  big.ellipse(l - 3 * SCALE, t - 3 * SCALE, l + s + 3 * SCALE, t + s + 3 * SCALE,
              rgb(150, 152, 158), rgb(80, 82, 88), SCALE);
  big.ellipse(l, t, l + s, t + s, rgb(88, 60, 20), rgb(60, 40, 12), SCALE);
  caption(big, "START", 40, 50, LAMP_W, 8);
  picture.downsample_from(big, SCALE);
}

// The lit lens alone, its corners pure black so only the disc is drawn.
void draw_lit_lens(Canvas& picture) {
  Canvas big(LENS_SIZE * SCALE, LENS_SIZE * SCALE, 0);
  const int s = LENS_SIZE * SCALE;
  big.ellipse(0, 0, s, s, rgb(255, 176, 32), rgb(230, 130, 10), SCALE);
  big.ellipse(s / 4, s / 5, s / 2, s / 2 - s / 10, rgb(255, 236, 170), rgb(255, 220, 120), 1);
  picture.downsample_from(big, SCALE);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_partner_bitmaps OUTPUT_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  Canvas off(SWITCH_W, SWITCH_H, 0), on(SWITCH_W, SWITCH_H, 0);
  draw_power_switch(off, false);
  draw_power_switch(on, true);
  const Palette switch_palette = make_palette({&off, &on});
  bool ok = write_bmp8(dir + "/power_switch_off.bmp", off, switch_palette);
  ok = write_bmp8(dir + "/power_switch_on.bmp", on, switch_palette) && ok;

  Canvas housing(LAMP_W, LAMP_H, 0), lit(LENS_SIZE, LENS_SIZE, 0);
  draw_lamp_housing(housing);
  draw_lit_lens(lit);
  ok = write_bmp8(dir + "/start_lamp_housing.bmp", housing, make_palette({&housing})) && ok;
  ok = write_bmp8(dir + "/start_lamp_lit.bmp", lit, make_palette({&lit})) && ok;
  return ok ? 0 : 1;
}
