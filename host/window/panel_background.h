// What lies under a panel's gauges, as a panel layout names it beside its
// gauge lines, in the simulator's panel.cfg keys:
//   file=NAME.bmp              a bitmap, relative to the layout's folder
//   background_color=R, G, B   a colour (0 to 255 each)
// With both, the bitmap is drawn over the colour; with neither, the host's
// panel grey. Plain data, no platform: the bitmap is read as a file.
#pragma once

#include <cstdint>
#include <string>

#include "render.h"

namespace panelhost::window {

struct PanelBackground {
  uint32_t colour = kPanelColour;  // 0x00RRGGBB
  std::string bitmap_file;         // as written in the layout; empty for none
};

// False, with the line number and fault in *error, on a background line
// that does not read as above.
bool parse_panel_background(const std::string& layout_text, PanelBackground* background,
                            std::string* error);

// Reads an uncompressed BMP file of 8, 24 or 32 bits per pixel (top-down or
// bottom-up) into *image; false with the reason in *error.
bool read_bmp_file(const std::string& path, Image* image, std::string* error);
bool decode_bmp(const std::string& bytes, Image* image, std::string* error);

}  // namespace panelhost::window
