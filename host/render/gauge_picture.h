// Pictures of a gauge served by a Host: the renderer with GDI text, the
// click areas drawn over it on request, PNG files.
#pragma once

#include <string>

#include "host.h"
#include "render.h"

namespace panelhost {

struct PictureOptions {
  // Tints and outlines each click area in the colour of its cursor (up
  // green, down orange, press blue): how a gauge with an invisible face,
  // like the trim adjuster, can be seen at all.
  bool show_click_areas = false;
};

// The gauge as drawn after its last update; empty before install.
Image gauge_picture(const Host& host, const PictureOptions& options = {});

// The same, written as a PNG; false with the reason in *error.
bool write_gauge_picture(const Host& host, const std::string& path, std::string* error,
                         const PictureOptions& options = {});

}  // namespace panelhost
