// The probe gauge's bitmaps. The background's colours encode their position
// (red = 5 * x, green 0x40 on the lower half, blue 0x80), so a test can tell
// that the host kept the right pixels in the right order.
#include <cstdio>
#include <string>

#include "canvas.h"

using assets::Canvas;
using assets::rgb;

namespace {

uint32_t background_colour(int x, int y) { return rgb(5 * x, y < 20 ? 0 : 0x40, 0x80); }

bool write(const std::string& dir, const char* name, const Canvas& picture) {
  return assets::write_bmp8(dir + "/" + name, picture, assets::make_palette({&picture}));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_probe_bitmaps OUTPUT_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  Canvas background(48, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 48; ++x) background.at(x, y) = background_colour(x, y);
  Canvas icon_off(6, 6, rgb(0xff, 0, 0));
  Canvas icon_on(6, 6, rgb(0, 0xff, 0));
  Canvas needle(20, 5);
  needle.fill_rect(2, 2, 17, 1, rgb(0xff, 0xff, 0xff));
  Canvas bar(4, 20, rgb(0xff, 0xff, 0xff));
  bool ok = write(dir, "probe_background.bmp", background) &&
            write(dir, "probe_icon_0.bmp", icon_off) && write(dir, "probe_icon_1.bmp", icon_on) &&
            write(dir, "probe_needle.bmp", needle) && write(dir, "probe_bar.bmp", bar);
  return ok ? 0 : 1;
}
