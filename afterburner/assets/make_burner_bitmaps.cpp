// Draws the afterburner lamps: the housing (4096) with two bezels framing
// unlit lamp faces, and the lit face that lies exactly over either of them.
// The lit face is drawn once and written for both lamps (8192, 12288), so
// the two resources are the same bytes.
#include <cmath>
#include <cstdio>
#include <string>

#include "canvas.h"

using namespace assets;

namespace {

constexpr int HOUSING_W = 94, HOUSING_H = 23;
constexpr int LAMP_W = 30, LAMP_H = 12;
constexpr int LAMP_Y = 5;
constexpr int LAMP_X[2] = {4, 58};
constexpr int BEZEL = 3;  // bezels x 1..36 and 55..90, rows 2..19
constexpr int SCALE = 4;
constexpr const char* CAPTION = "A/B";

struct LampColours {
  uint32_t centre, edge, caption;
};
constexpr LampColours UNLIT = {rgb(74, 76, 38), rgb(50, 52, 26), rgb(118, 120, 74)};
constexpr LampColours LIT = {rgb(255, 246, 140), rgb(250, 204, 24), rgb(78, 52, 0)};

// A lens lit from behind: brightest in the middle, the caption over it.
void draw_lamp_face(Canvas& face, const LampColours& c) {
  for (int y = 0; y < LAMP_H; ++y)
    for (int x = 0; x < LAMP_W; ++x) {
      const double dx = (x + 0.5 - LAMP_W / 2.0) / (LAMP_W / 2.0);
      const double dy = (y + 0.5 - LAMP_H / 2.0) / (LAMP_H / 2.0);
      const double t = std::fmin(1.0, std::sqrt(dx * dx * 0.6 + dy * dy * 0.5));
      auto mix = [&](int shift) {
        const int a = (c.centre >> shift) & 255, b = (c.edge >> shift) & 255;
        return int(std::lround(a + (b - a) * t));
      };
      face.at(x, y) = rgb(mix(16), mix(8), mix(0));
    }
  Canvas big(LAMP_W * SCALE, LAMP_H * SCALE, 0);
  for (int y = 0; y < big.height(); ++y)
    for (int x = 0; x < big.width(); ++x) big.at(x, y) = face.at(x / SCALE, y / SCALE);
  RECT box = {0, 0, LAMP_W * SCALE, LAMP_H * SCALE + SCALE};  // optical centre
  big.text(CAPTION, box, "Liberation Sans", 10 * SCALE, FW_BOLD, c.caption);
  face.downsample_from(big, SCALE);
}

// A bevelled metal frame, light from the top left.
void draw_bezel(Canvas& housing, int left, int top) {
  const int w = LAMP_W + 2 * BEZEL, h = LAMP_H + 2 * BEZEL;
  const uint32_t light[BEZEL] = {rgb(168, 168, 172), rgb(128, 128, 134), rgb(88, 88, 94)};
  const uint32_t shade[BEZEL] = {rgb(70, 70, 74), rgb(56, 56, 60), rgb(36, 36, 40)};
  for (int ring = 0; ring < BEZEL; ++ring) {
    const int l = left + ring, t = top + ring, r = left + w - 1 - ring, b = top + h - 1 - ring;
    housing.fill_rect(l, t, r - l + 1, 1, light[ring]);
    housing.fill_rect(l, t, 1, b - t + 1, light[ring]);
    housing.fill_rect(l + 1, b, r - l, 1, shade[ring]);
    housing.fill_rect(r, t + 1, 1, b - t, shade[ring]);
  }
}

void place(Canvas& onto, const Canvas& picture, int left, int top) {
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) onto.at(left + x, top + y) = picture.at(x, y);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_burner_bitmaps OUTPUT_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  Canvas unlit(LAMP_W, LAMP_H, 0);
  draw_lamp_face(unlit, UNLIT);
  Canvas housing(HOUSING_W, HOUSING_H, 0);
  for (int x : LAMP_X) {
    draw_bezel(housing, x - BEZEL, LAMP_Y - BEZEL);
    place(housing, unlit, x, LAMP_Y);
  }
  Canvas lit(LAMP_W, LAMP_H, 0);
  draw_lamp_face(lit, LIT);
  const Palette lit_palette = make_palette({&lit});

  bool ok = write_bmp8(dir + "/burner_housing.bmp", housing, make_palette({&housing}));
  ok = write_bmp8(dir + "/burner_lit_left.bmp", lit, lit_palette) && ok;
  ok = write_bmp8(dir + "/burner_lit_right.bmp", lit, lit_palette) && ok;
  return ok ? 0 : 1;
}
