// Draws the vertical speed indicator's dial (4096) and needle (8192).
// The dial is drawn four times over size and reduced, so figures and the
// bezel come out smooth; marks stand where the needle's calibration points.
#include <cmath>
#include <cstdio>
#include <string>

#include "canvas.h"
#include "vsi_marks.h"

using namespace assets;

namespace {

constexpr int DIAL_SIZE = 128;
constexpr int SCALE = 4;
constexpr double PIVOT_X = vsi_marks::PIVOT_X, PIVOT_Y = vsi_marks::PIVOT_Y;
constexpr double CAPTION_EM = 11.5;

// The knob covers the two zero-adjust areas: the nested parent at (9, 102),
// its down child 8 x 16 at (0, 0) and its up child 16 x 16 at (8, 0).
constexpr int KNOB_LEFT = 9, KNOB_RIGHT = 32, KNOB_TOP = 102, KNOB_BOTTOM = 117;
constexpr int KNOB_SPLIT = 17;  // first column of the up area

// The needle's calibration points are the dial's marks (vsi_marks.h); ticks
// between them are placed by angle.
using vsi_marks::Mark;
using vsi_marks::MARKS;

double angle_of(double x, double y) { return std::atan2(y - PIVOT_Y, x - PIVOT_X); }

// Angle for a value in dial units, interpolated between the marks. Climb
// runs clockwise over the top, descent counter-clockwise under the bottom,
// so angles are unwrapped around the zero mark at 9 o'clock.
double angle_for(double units) {
  auto unwrapped = [](const Mark& m) {
    double a = angle_of(m.x, m.y);  // -pi..pi, zero mark at +-pi
    if (a < 0 && m.figure < 0) a += 2 * M_PI;
    if (a < 0 && m.figure == 0) a += 2 * M_PI;
    if (m.figure > 0 && a < 0) a += 2 * M_PI;
    return a;
  };
  for (size_t i = 0; i + 1 < sizeof MARKS / sizeof MARKS[0]; ++i) {
    const Mark &a = MARKS[i], &b = MARKS[i + 1];
    if (units >= a.figure && units <= b.figure) {
      double t = (units - a.figure) / (b.figure - a.figure);
      double aa = unwrapped(a), ab = unwrapped(b);
      return aa + (ab - aa) * t;
    }
  }
  return unwrapped(MARKS[4]);
}

void big_line(Canvas& c, double x0, double y0, double x1, double y1, double width,
              uint32_t colour) {
  // A thick line as a polygon, in big-canvas pixels.
  double dx = x1 - x0, dy = y1 - y0, len = std::sqrt(dx * dx + dy * dy);
  double nx = -dy / len * width / 2, ny = dx / len * width / 2;
  POINT p[4] = {{LONG(std::lround(x0 + nx)), LONG(std::lround(y0 + ny))},
                {LONG(std::lround(x1 + nx)), LONG(std::lround(y1 + ny))},
                {LONG(std::lround(x1 - nx)), LONG(std::lround(y1 - ny))},
                {LONG(std::lround(x0 - nx)), LONG(std::lround(y0 - ny))}};
  c.polygon(p, 4, colour);
}

void tick(Canvas& big, double units, double inner, double outer, double width) {
  double a = angle_for(units);
  double c = std::cos(a), s = std::sin(a);
  big_line(big, (PIVOT_X + c * inner) * SCALE, (PIVOT_Y + s * inner) * SCALE,
           (PIVOT_X + c * outer) * SCALE, (PIVOT_Y + s * outer) * SCALE, width * SCALE,
           rgb(255, 255, 255));
}

void figure(Canvas& big, double units, const char* text, double radius) {
  double a = angle_for(units);
  double cx = (PIVOT_X + std::cos(a) * radius) * SCALE;
  double cy = (PIVOT_Y + std::sin(a) * radius) * SCALE;
  RECT box = {LONG(cx - 40), LONG(cy - 30), LONG(cx + 40), LONG(cy + 30)};
  big.text(text, box, "Liberation Sans", 11 * SCALE, FW_BOLD, rgb(255, 255, 255));
}

// Lettering in a narrow face, so words stay readable (capitals 8 pixels)
// on a dial this small: centred on cx, capitals from row cap_top down.
void caption(Canvas& big, const char* text, double cx, int cap_top) {
  big.caps_text(text, int(cx * SCALE), cap_top * SCALE, "Liberation Sans Narrow",
                int(CAPTION_EM * SCALE), FW_BOLD, rgb(235, 235, 235));
}

// The zero-adjust knob: a rocker plate in front of the bezel's lower left,
// exactly as wide and as tall as the two click areas together, its down
// segment over the down area (x 9..16) and its up segment over the up area
// (x 17..32), parted by a groove on the line between them, each marked
// with the way it moves the needle.
void draw_knob(Canvas& big) {
  const int left = KNOB_LEFT * SCALE, right = (KNOB_RIGHT + 1) * SCALE;  // big-pixel edges
  const int top = KNOB_TOP * SCALE, bottom = (KNOB_BOTTOM + 1) * SCALE;
  auto plate = [&](double inset, double corner, uint32_t colour) {
    const int i = int(inset * SCALE);
    big.round_rect(left + i, top + i, right - i, bottom - i, int(corner * SCALE), colour);
  };
  plate(-1.0, 5.0, rgb(16, 16, 18));    // a shadow line parting it from the bezel
  plate(0.0, 4.0, rgb(200, 200, 205));  // lit edge
  plate(1.0, 3.0, rgb(58, 58, 62));     // shadowed bevel
  plate(2.0, 2.0, rgb(88, 88, 94));     // the plate's face
  big.fill_rect((KNOB_SPLIT - 1) * SCALE + SCALE / 2, top + SCALE, SCALE, bottom - top - 2 * SCALE,
                rgb(16, 16, 18));  // the groove, centred on the areas' boundary
  const uint32_t marker = rgb(245, 245, 245);
  const double mid = (KNOB_TOP + KNOB_BOTTOM + 1) / 2.0;
  auto triangle = [&](double cx, double half_width, double tip_dy) {
    POINT p[3] = {{LONG((cx - half_width) * SCALE), LONG((mid - tip_dy) * SCALE)},
                  {LONG((cx + half_width) * SCALE), LONG((mid - tip_dy) * SCALE)},
                  {LONG(cx * SCALE), LONG((mid + tip_dy) * SCALE)}};
    big.polygon(p, 3, marker);
  };
  triangle((KNOB_LEFT + KNOB_SPLIT) / 2.0, 2.5, 2.5);        // down, pointing down
  triangle((KNOB_SPLIT + KNOB_RIGHT + 1) / 2.0, 3.0, -2.5);  // up, pointing up
}

void draw_dial(Canvas& dial) {
  Canvas big(DIAL_SIZE * SCALE, DIAL_SIZE * SCALE, 0);
  auto disc = [&](double cx, double cy, double r, uint32_t fill) {
    big.ellipse(int((cx - r) * SCALE), int((cy - r) * SCALE), int((cx + r) * SCALE),
                int((cy + r) * SCALE), fill, fill);
  };
  // Bezel: a dark metal ring with a lighter inner lip, then the black face.
  disc(PIVOT_X, PIVOT_Y, 56.5, rgb(70, 72, 76));
  disc(PIVOT_X, PIVOT_Y, 55.0, rgb(120, 122, 128));
  disc(PIVOT_X, PIVOT_Y, 53.5, rgb(12, 12, 12));

  // Ticks: every dial unit up to 10, every 2 units beyond, longer at figures.
  for (int u = -30; u <= 30; ++u) {
    bool major = u == 0 || u == 5 || u == -5 || u % 10 == 0;
    bool minor = std::abs(u) <= 10 || u % 2 == 0;
    if (major)
      tick(big, u, 45.0, 52.0, 2.2);
    else if (minor)
      tick(big, u, 48.0, 52.0, 1.1);
  }
  figure(big, 0, "0", 38.0);
  figure(big, 5, "5", 38.5);
  figure(big, 10, "10", 38.0);
  figure(big, 20, "20", 37.0);
  figure(big, -5, "5", 38.5);
  figure(big, -10, "10", 38.0);
  figure(big, -20, "20", 37.0);
  // One 30 shared by climb and descent at 3 o'clock.
  figure(big, 29.6, "30", 36.5);

  // UP above and DOWN below the zero mark, mirrored about the needle's
  // level position. The unit goes in the lower half, so a climb never
  // hides it.
  caption(big, "UP", 45.5, 59);
  caption(big, "DOWN", 47, 76);
  caption(big, "100", 69.5, 85);
  caption(big, "FT/MIN", 69.5, 94);

  // Centre hub the needle turns on.
  disc(PIVOT_X, PIVOT_Y, 6.0, rgb(60, 60, 64));
  disc(PIVOT_X, PIVOT_Y, 4.0, rgb(110, 110, 116));
  disc(PIVOT_X - 1, PIVOT_Y - 1, 1.5, rgb(170, 170, 176));

  draw_knob(big);

  dial.downsample_from(big, SCALE);
  // Pure black stays only outside the bezel, where the panel shows through;
  // the face itself is near-black so the host draws it.
  for (int y = 0; y < DIAL_SIZE; ++y)
    for (int x = 0; x < DIAL_SIZE; ++x) {
      double dx = x + 0.5 - PIVOT_X, dy = y + 0.5 - PIVOT_Y;
      bool outside = dx * dx + dy * dy > 56.5 * 56.5;
      bool knob = x >= KNOB_LEFT && x <= KNOB_RIGHT && y >= KNOB_TOP && y <= KNOB_BOTTOM;
      if (knob) continue;  // the knob's own corners let the panel through
      if (outside)
        dial.at(x, y) = 0;
      else if ((dial.at(x, y) & 0xFFFFFF) == 0)
        dial.at(x, y) = rgb(12, 12, 12);
    }
}

void draw_needle(Canvas& needle) {
  // White bar, rows 3..5, x 11 to the tip at (48, 4), shaded grey where it
  // narrows; everything else pure black (transparent).
  for (int x = 11; x <= 43; ++x)
    for (int y = 3; y <= 5; ++y) needle.at(x, y) = rgb(255, 255, 255);
  const uint32_t shade[] = {rgb(220, 220, 220), rgb(185, 185, 185), rgb(150, 150, 150),
                            rgb(120, 120, 120)};
  for (int i = 0; i < 4; ++i) {
    int x = 44 + i;
    needle.at(x, 3) = shade[i];
    needle.at(x, 5) = shade[i];
    needle.at(x, 4) = rgb(255, 255, 255);
  }
  needle.at(48, 4) = rgb(235, 235, 235);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_vsi_bitmaps OUTPUT_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  Canvas dial(DIAL_SIZE, DIAL_SIZE, 0);
  draw_dial(dial);
  Canvas needle(51, 9, 0);
  draw_needle(needle);
  bool ok = write_bmp8(dir + "/vsi_dial.bmp", dial, make_palette({&dial}));
  ok = write_bmp8(dir + "/vsi_needle.bmp", needle, make_palette({&needle})) && ok;
  return ok ? 0 : 1;
}
