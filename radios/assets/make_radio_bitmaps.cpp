// Draws the radio panels' faces (bitmap 100 of each module) and their shared
// indicator bar (bitmap 200). A face is a black panel with recessed readout
// windows, into which the host draws the digits, and green lettering beside
// them; nothing is drawn where a readout or a click area lies, so labels
// never sit under the digits. Faces are drawn four times over size and
// reduced, so the lettering comes out smooth on the exact pixel grid of the
// records.
#include <cstdio>
#include <string>

#include "canvas.h"

using namespace assets;

namespace {

constexpr int SCALE = 4;

constexpr uint32_t FACE = rgb(18, 19, 21);
constexpr uint32_t RIM_LIGHT = rgb(92, 95, 100);
constexpr uint32_t RIM_DARK = rgb(44, 46, 50);
constexpr uint32_t WINDOW = rgb(8, 8, 8);  // the readouts' own background
constexpr uint32_t WINDOW_SHADOW = rgb(4, 4, 5);
constexpr uint32_t WINDOW_LIP = rgb(62, 64, 68);
constexpr uint32_t LAMP_HOUSING = rgb(34, 30, 26);
constexpr uint32_t LETTERING = rgb(48, 214, 84);
constexpr uint32_t TITLE = rgb(38, 170, 66);
constexpr uint32_t INDICATOR = rgb(255, 128, 0);

const char* const LABEL_FONT = "Liberation Sans";
constexpr UINT LEFT = DT_LEFT | DT_VCENTER | DT_SINGLELINE;

struct Box {
  int x, y, width, height;
};

// A face drawn large: every coordinate below is in the face's own pixels.
class Face {
 public:
  Face(int width, int height) : big_(width * SCALE, height * SCALE, FACE), face_(width, height) {}

  void fill(Box b, uint32_t colour) {
    big_.fill_rect(b.x * SCALE, b.y * SCALE, b.width * SCALE, b.height * SCALE, colour);
  }

  // The panel's edge: lit along the top and left, in shadow below and right.
  void rim() {
    const int w = face_.width(), h = face_.height();
    fill({0, 0, w, 1}, RIM_LIGHT);
    fill({0, 0, 1, h}, RIM_LIGHT);
    fill({0, h - 1, w, 1}, RIM_DARK);
    fill({w - 1, 0, 1, h}, RIM_DARK);
  }

  // A readout window round the host's text box, sunk into the face: a dark
  // edge above and left of it, a lit lip right of it and, unless the
  // window ends on the face's last rows, below it; both outside the window.
  void readout_window(Box b, bool lip_below = true) {
    fill({b.x - 1, b.y - 1, b.width + 2, b.height + (lip_below ? 2 : 1)}, WINDOW_LIP);
    fill({b.x - 1, b.y - 1, b.width + 1, b.height + 1}, WINDOW_SHADOW);
    fill(b, WINDOW);
  }

  // The dark recess an indicator bar lights up in.
  void lamp_housing(Box bar) { fill({bar.x - 1, bar.y - 1, bar.width + 2, bar.height + 2}, LAMP_HOUSING); }

  void label(const char* text, Box b, int height, uint32_t colour,
             UINT align = DT_CENTER | DT_VCENTER | DT_SINGLELINE) {
    RECT r = {b.x * SCALE, b.y * SCALE, (b.x + b.width) * SCALE, (b.y + b.height) * SCALE};
    big_.text(text, r, LABEL_FONT, height * SCALE, FW_BOLD, colour, align);
  }

  // Reduced to the face's grid. Pure black is the host's transparent colour:
  // none of it is left on a face that covers the whole gauge.
  Canvas& finish() {
    face_.downsample_from(big_, SCALE);
    for (int y = 0; y < face_.height(); ++y)
      for (int x = 0; x < face_.width(); ++x)
        if ((face_.at(x, y) & 0xFFFFFF) == 0) face_.at(x, y) = WINDOW;
    return face_;
  }

 private:
  Canvas big_;
  Canvas face_;
};

// Kor.Freq1-QX40, 114 x 40: COM above NAV1, the NAV1 indicator at the left
// end of its line. The lower window runs off the bottom edge as the NAV1
// text box does.
void draw_freq1(Face& f) {
  f.rim();
  f.label("COM  \xB7  NAV", {28, 2, 48, 11}, 7, TITLE);
  f.readout_window({28, 15, 48, 12});
  f.readout_window({28, 30, 48, 12});
  f.lamp_housing({1, 33, 7, 3});
  // Labels start in one column, as engraved on a radio's bezel.
  f.label("COM", {81, 15, 31, 12}, 9, LETTERING, LEFT);
  f.label("NAV1", {81, 29, 31, 11}, 9, LETTERING, LEFT);
}

// Kor.Freq2-QX40, 150 x 58: transponder, NAV2 and ADF top to bottom, a
// label right of each, the NAV2 indicator left of its line and the ADF
// indicator in the lower right corner. The three text boxes start at x 25,
// 27 and 38; the windows round them are one column, each as wide as the
// boxes together (x 25..85), so their edges line up whatever the box under
// them. The ADF box ends on row 56, one row above the face's edge: its
// window has no lip below, and the rim stays between it and the edge.
constexpr int FREQ2_WINDOW_LEFT = 25, FREQ2_WINDOW_RIGHT = 85;
constexpr int FREQ2_LABEL_X = 93;  // six pixels clear of the windows' lip

void draw_freq2(Face& f) {
  f.rim();
  f.label("TRANSPONDER  \xB7  NAV 2  \xB7  ADF", {2, 2, 146, 11}, 7, TITLE);
  const int width = FREQ2_WINDOW_RIGHT - FREQ2_WINDOW_LEFT + 1;
  f.readout_window({FREQ2_WINDOW_LEFT, 15, width, 12});
  f.readout_window({FREQ2_WINDOW_LEFT, 30, width, 12});
  f.readout_window({FREQ2_WINDOW_LEFT, 45, width, 12}, /*lip_below=*/false);
  f.lamp_housing({4, 33, 7, 3});
  f.lamp_housing({137, 53, 7, 3});
  const int label_width = 134 - FREQ2_LABEL_X;
  f.label("XPDR", {FREQ2_LABEL_X, 15, label_width, 12}, 9, LETTERING, LEFT);
  f.label("NAV2", {FREQ2_LABEL_X, 30, label_width, 12}, 9, LETTERING, LEFT);
  f.label("ADF", {FREQ2_LABEL_X, 45, label_width, 12}, 9, LETTERING, LEFT);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_radio_bitmaps OUTPUT_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];

  Face freq1(114, 40);
  draw_freq1(freq1);
  Canvas& freq1_face = freq1.finish();

  Face freq2(150, 58);
  draw_freq2(freq2);
  Canvas& freq2_face = freq2.finish();

  Canvas indicator(7, 3, INDICATOR);

  bool ok = write_bmp8(dir + "/freq1_face.bmp", freq1_face, make_palette({&freq1_face}));
  ok = write_bmp8(dir + "/freq2_face.bmp", freq2_face, make_palette({&freq2_face})) && ok;
  ok = write_bmp8(dir + "/radio_indicator.bmp", indicator, make_palette({&indicator})) && ok;
  return ok ? 0 : 1;
}
