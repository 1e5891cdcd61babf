// Draws the fuel gauge's face (4096), its quantity bar (8192) and the bar
// window blank (8195). Lettering is drawn four times over size and reduced;
// ticks, spines and the rule are set afterwards on the exact rows the bars
// are calibrated to (row 242 is 0 lb, one row is 25 lb, row 106 is 3400 lb).
#include <cstdio>
#include <string>

#include "canvas.h"

using namespace assets;

namespace {

constexpr int FACE_W = 124, FACE_H = 306;
constexpr int SCALE = 4;
constexpr uint32_t FACE = rgb(8, 8, 8);
constexpr uint32_t WHITE = rgb(255, 255, 255);
constexpr uint32_t LETTERING = rgb(240, 240, 240);
constexpr uint32_t RIM = rgb(96, 96, 100);

constexpr int SCALE_TOP = 106, SCALE_ZERO = 242;
constexpr int ROWS_PER_MINOR_TICK = 8;  // 200 lb
constexpr int ROWS_PER_MAJOR_TICK = 40; // 1000 lb
// Each scale's spine stands in its 4-column band (x 26..29, x 88..91) as a
// 2-pixel line against the ticks, half as wide as the bar beside it: a
// solid white column as wide as the bar would read as a full tank.
constexpr int LEFT_SPINE = 26, RIGHT_SPINE = 88, SPINE_WIDTH = 4, SPINE_LINE = 2;
constexpr int LEFT_BAR = 18, RIGHT_BAR = 96, BAR_WIDTH = 4;
constexpr int MINOR_TICK = 4, MAJOR_TICK = 9;
constexpr int FIGURES_CENTRE = 59;  // midway between the two scales' ticks

// Readout boxes the host draws the flow text in; nothing is printed there.
struct Box {
  int x, y, w, h;
};
constexpr Box LEFT_READOUT = {13, 42, 42, 32}, RIGHT_READOUT = {62, 42, 42, 32};

// Text centred on (cx, cy) in face pixels, drawn on the big canvas.
void label(Canvas& big, const char* text, double cx, double cy, int height,
           int weight = FW_BOLD) {
  RECT box = {LONG(cx * SCALE) - 400, LONG(cy * SCALE) - 80, LONG(cx * SCALE) + 400,
              LONG(cy * SCALE) + 80};
  big.text(text, box, "Liberation Sans", height * SCALE, weight, LETTERING);
}

void outline(Canvas& c, int left, int top, int right, int bottom, uint32_t colour) {
  c.fill_rect(left, top, right - left + 1, 1, colour);
  c.fill_rect(left, bottom, right - left + 1, 1, colour);
  c.fill_rect(left, top, 1, bottom - top + 1, colour);
  c.fill_rect(right, top, 1, bottom - top + 1, colour);
}

void draw_face(Canvas& face) {
  Canvas big(FACE_W * SCALE, FACE_H * SCALE, FACE);
  label(big, "FUEL FLOW", 62, 13, 10);
  label(big, "LBS/HR", 62, 29, 8);
  label(big, "L", 6, 58, 9);
  label(big, "R", 114, 58, 9);
  static const char* const FIGURES[] = {"3000", "2000", "1000", "0"};
  for (int i = 0; i < 4; ++i)
    label(big, FIGURES[i], FIGURES_CENTRE + 0.5,
          SCALE_ZERO - ROWS_PER_MAJOR_TICK * (3 - i) + 0.5, 9);
  label(big, "L", LEFT_BAR + BAR_WIDTH / 2.0, 259, 9);
  label(big, "R", RIGHT_BAR + BAR_WIDTH / 2.0, 259, 9);
  label(big, "FUEL QTY", FIGURES_CENTRE + 0.5, 260, 9);
  label(big, "LBS", FIGURES_CENTRE + 0.5, 276, 8);
  face.downsample_from(big, SCALE);

  // Instrument rim, and a frame round each readout window and bar tube,
  // all just outside the areas the host draws in.
  outline(face, 1, 1, FACE_W - 2, FACE_H - 2, RIM);
  for (const Box& b : {LEFT_READOUT, RIGHT_READOUT})
    outline(face, b.x - 1, b.y - 1, b.x + b.w, b.y + b.h, RIM);
  for (int bar : {LEFT_BAR, RIGHT_BAR})
    outline(face, bar - 1, SCALE_TOP - 1, bar + BAR_WIDTH, SCALE_ZERO + 1, RIM);

  face.fill_rect(18, 76, 99 - 18 + 1, 2, WHITE);  // the rule under the readouts

  // Two scales facing each other, ticks pointing inward from the spines.
  face.fill_rect(LEFT_SPINE + SPINE_WIDTH - SPINE_LINE, SCALE_TOP, SPINE_LINE,
                 SCALE_ZERO - SCALE_TOP + 1, WHITE);
  face.fill_rect(RIGHT_SPINE, SCALE_TOP, SPINE_LINE, SCALE_ZERO - SCALE_TOP + 1, WHITE);
  for (int row = SCALE_TOP; row <= SCALE_ZERO; row += ROWS_PER_MINOR_TICK) {
    const int len = (SCALE_ZERO - row) % ROWS_PER_MAJOR_TICK == 0 ? MAJOR_TICK : MINOR_TICK;
    face.fill_rect(LEFT_SPINE + SPINE_WIDTH, row, len, 1, WHITE);
    face.fill_rect(RIGHT_SPINE - len, row, len, 1, WHITE);
  }
}

// Twice the window's height: the dark half shows an empty tank, the white
// half rises into the window as the tank fills.
void draw_bar(Canvas& bar) {
  bar.fill_rect(0, 0, bar.width(), 137, FACE);
  bar.fill_rect(0, 137, bar.width(), 137, WHITE);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuel_bitmaps OUTPUT_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  Canvas face(FACE_W, FACE_H, FACE);
  draw_face(face);
  Canvas bar(4, 274, 0);
  draw_bar(bar);
  Canvas window(4, 137, rgb(1, 1, 1));
  bool ok = write_bmp8(dir + "/fuel_face.bmp", face, make_palette({&face}));
  ok = write_bmp8(dir + "/fuel_bar.bmp", bar, make_palette({&bar})) && ok;
  ok = write_bmp8(dir + "/fuel_bar_window.bmp", window, make_palette({&window})) && ok;
  return ok ? 0 : 1;
}
