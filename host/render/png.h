// PNG files through the Windows Imaging Component.
#pragma once

#include <string>

#include "render.h"

namespace panelhost {

// Writes IMAGE as a 24-bit PNG; on failure says why in *error.
bool write_png(const Image& image, const std::string& path, std::string* error);
// Reads a PNG (or any format the component knows) back into pixels.
bool read_png(const std::string& path, Image* image, std::string* error);

}  // namespace panelhost
