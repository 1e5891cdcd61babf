// Draws the trim adjuster's face (1000): the strip lies over the panel's own
// trim wheel, so every pixel is pure black, which the host leaves undrawn.
#include <cstdio>
#include <string>

#include "canvas.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_trim_bitmaps OUTPUT_DIR\n");
    return 2;
  }
  assets::Canvas face(19, 54, 0);
  return assets::write_bmp8(std::string(argv[1]) + "/trim_face.bmp", face,
                            assets::make_palette({&face}))
             ? 0
             : 1;
}
