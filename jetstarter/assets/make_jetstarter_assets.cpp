// Writes the starter's assets: the switch at rest (4096) and pressed (8192),
// sharing one palette, and the four wave files.
//
// Both pictures show the whole switch on its mounting plate, so the pressed
// picture, laid over the one at rest, covers the resting lever entirely;
// only the black around the plate is transparent. The pictures are drawn
// four times over size and reduced.
#include <cstdio>
#include <string>

#include "canvas.h"
#include "jet_sounds.h"

using namespace assets;

namespace {

constexpr int WIDTH = 56, HEIGHT = 94;
constexpr int SCALE = 4;
constexpr double PIVOT_X = 28.0, PIVOT_Y = 42.0;  // the lever's ball, mid-bezel
constexpr double LEVER_REACH = 29.0;  // pivot to the middle of the red tip

struct Colour {
  double r, g, b;
};
uint32_t pack(Colour c) {
  auto byte = [](double v) { return int(v < 0 ? 0 : v > 255 ? 255 : v + 0.5); };
  return rgb(byte(c.r), byte(c.g), byte(c.b));
}
Colour shade(Colour c, double k) { return {c.r * k, c.g * k, c.b * k}; }

double clamp01(double x) { return x < 0 ? 0 : x > 1 ? 1 : x; }

// Distance helpers in picture pixels (the big canvas is sampled at pixel
// centres divided by SCALE).
double rounded_box(double x, double y, double left, double top, double right, double bottom,
                   double radius) {
  const double cx = (left + right) / 2, cy = (top + bottom) / 2;
  const double hx = (right - left) / 2 - radius, hy = (bottom - top) / 2 - radius;
  double dx = (x > cx ? x - cx : cx - x) - hx, dy = (y > cy ? y - cy : cy - y) - hy;
  const double ox = dx > 0 ? dx : 0, oy = dy > 0 ? dy : 0;
  const double inside = dx > dy ? (dx < 0 ? dx : 0) : (dy < 0 ? dy : 0);
  return __builtin_sqrt(ox * ox + oy * oy) + inside - radius;
}
double circle(double x, double y, double cx, double cy, double r) {
  return __builtin_sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) - r;
}
// A hexagon with flat top and bottom, FLATS across.
double hexagon(double x, double y, double cx, double cy, double flats) {
  double dx = x > cx ? x - cx : cx - x, dy = y > cy ? y - cy : cy - y;
  const double apothem = flats / 2;
  const double slanted = dx * 0.8660254 + dy * 0.5;
  return (slanted > dy ? slanted : dy) - apothem;
}
// The lever's bat: a tapered stem from the pivot to the tip.
double stem(double x, double y, double tip_y) {
  const double t = clamp01((y - PIVOT_Y) / (tip_y - PIVOT_Y));
  const double along_outside = (tip_y > PIVOT_Y) ? (y < PIVOT_Y ? PIVOT_Y - y : y - tip_y)
                                                 : (y > PIVOT_Y ? y - PIVOT_Y : tip_y - y);
  const double half_width = 3.4 - 1.2 * t;
  const double across = (x > PIVOT_X ? x - PIVOT_X : PIVOT_X - x) - half_width;
  return across > along_outside ? across : along_outside;
}

void paint_switch(Canvas& big, bool pressed) {
  const double tip_y = pressed ? PIVOT_Y - LEVER_REACH : PIVOT_Y + LEVER_REACH;
  const Colour plate = {46, 47, 50}, plate_edge = {92, 94, 98};
  const Colour chrome = {196, 198, 204}, bezel_dark = {58, 60, 64};
  const Colour lever = {72, 74, 80}, red = {200, 26, 22};
  for (int by = 0; by < big.height(); ++by)
    for (int bx = 0; bx < big.width(); ++bx) {
      const double x = (bx + 0.5) / SCALE, y = (by + 0.5) / SCALE;
      const double plate_d = rounded_box(x, y, 2.0, 2.0, 54.0, 92.0, 5.0);
      if (plate_d > 0) continue;  // stays pure black: transparent
      // Brushed plate, lit from the top left, with a bevelled rim.
      Colour c = shade(plate, 1.08 - 0.16 * (y / HEIGHT) - 0.04 * (x / WIDTH));
      if (plate_d > -1.3) c = shade(plate_edge, 0.75 + 0.25 * (1 - y / HEIGHT));
      // Four screws in the corners.
      const double sx[4] = {7.5, 48.5, 7.5, 48.5}, sy[4] = {7.5, 7.5, 87.5, 87.5};
      for (int i = 0; i < 4; ++i) {
        const double d = circle(x, y, sx[i], sy[i], 2.3);
        if (d < 0) {
          c = shade(chrome, 0.62 + 0.3 * clamp01((sy[i] - y + 2.3) / 4.6));
          const double slot = (y - sy[i]) - (x - sx[i]) * 0.4;  // a slanted slot
          if (slot > -0.45 && slot < 0.45 && d < -0.5) c = {30, 30, 32};
        }
      }
      // The bezel: a hex nut on a chrome ring around the dark bushing.
      const double ring_d = circle(x, y, PIVOT_X, PIVOT_Y, 13.5);
      if (ring_d < 0) c = shade(chrome, 0.55 + 0.45 * clamp01((PIVOT_Y + 13.5 - y) / 27.0));
      if (ring_d < 0 && ring_d > -1.0) c = shade(chrome, 0.4);
      const double nut_d = hexagon(x, y, PIVOT_X, PIVOT_Y, 19.0);
      if (nut_d < 0) {
        // Each face lit by its own angle, so the flats read as flats.
        const double dx = x - PIVOT_X, dy = y - PIVOT_Y;
        double k = 0.78;
        if (dy < -0.577 * (dx > 0 ? dx : -dx)) k = 1.0;               // top flat
        else if (dy > 0.577 * (dx > 0 ? dx : -dx)) k = 0.5;           // bottom flat
        else k = dx < 0 ? (dy < 0 ? 0.9 : 0.68) : (dy < 0 ? 0.8 : 0.58);
        c = shade(chrome, k);
        if (nut_d > -0.7) c = shade(chrome, 0.42);
      }
      const double bushing_d = circle(x, y, PIVOT_X, PIVOT_Y, 6.0);
      if (bushing_d < 0) c = shade(bezel_dark, 0.7 + 0.5 * clamp01((PIVOT_Y - y + 6) / 12));
      // The lever: dark metal with a highlight down its left side, on a
      // polished ball, ending in a red knob.
      const double ball_d = circle(x, y, PIVOT_X, PIVOT_Y, 4.2);
      if (ball_d < 0) {
        const double hl = circle(x, y, PIVOT_X - 1.3, PIVOT_Y - 1.3, 1.6);
        c = hl < 0 ? Colour{210, 212, 218} : shade(chrome, 0.5);
      }
      const double stem_d = stem(x, y, tip_y);
      if (stem_d < 0) {
        const double across = (x - PIVOT_X) / 3.4;  // -1 left edge .. 1 right
        double k = 1.0 - 0.45 * across;
        if (across < -0.2 && across > -0.6) k = 1.6;
        c = shade(lever, k);
        if (stem_d > -0.5) c = shade(lever, 0.55);
      }
      const double knob_d = circle(x, y, PIVOT_X, tip_y, 4.4);
      if (knob_d < 0) {
        const double hl = circle(x, y, PIVOT_X - 1.4, tip_y - 1.5, 1.5);
        c = hl < 0 ? Colour{255, 150, 140} : shade(red, 1.0 - 0.35 * clamp01((y - tip_y + 4.4) / 8.8));
        if (knob_d > -0.6) c = shade(red, 0.5);
      }
      big.at(bx, by) = pack(c);
    }
  // The caption between the resting knob and the lower screws.
  const RECT caption = {11 * SCALE, 76 * SCALE, 45 * SCALE, 87 * SCALE};
  big.text("START 2", caption, "Liberation Sans", 8 * SCALE, FW_BOLD, rgb(236, 236, 236));
}

void draw_switch(Canvas& picture, bool pressed) {
  Canvas big(WIDTH * SCALE, HEIGHT * SCALE, 0);
  paint_switch(big, pressed);
  picture.downsample_from(big, SCALE);
}

bool write_wave(const std::string& path, const std::vector<uint8_t>& file) {
  return write_file(path, file.data(), file.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_jetstarter_assets OUTPUT_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  Canvas rest(WIDTH, HEIGHT, 0), pressed(WIDTH, HEIGHT, 0);
  draw_switch(rest, false);
  draw_switch(pressed, true);
  const Palette palette = make_palette({&rest, &pressed});
  bool ok = write_bmp8(dir + "/switch_rest.bmp", rest, palette);
  ok = write_bmp8(dir + "/switch_pressed.bmp", pressed, palette) && ok;

  using namespace jet_sounds;
  const auto click_samples = click();
  const auto spool_samples = spool();
  const auto roar_samples = roar();
  const auto down_samples = down();
  ok = write_wave(dir + "/click.wav", wave_file(click_samples.data(), CLICK_SAMPLES, 8, true)) && ok;
  ok = write_wave(dir + "/spool.wav", wave_file(spool_samples.data(), SPOOL_SAMPLES, 16, false)) && ok;
  ok = write_wave(dir + "/roar.wav", wave_file(roar_samples.data(), ROAR_SAMPLES, 16, false)) && ok;
  ok = write_wave(dir + "/down.wav", wave_file(down_samples.data(), DOWN_SAMPLES, 16, false)) && ok;
  return ok ? 0 : 1;
}
