// What a built module carries, read from the image the Windows loader
// mapped: its import and export tables, its bitmaps decoded to RGB, and its
// version resource. For the end-to-end tests of the two radio modules.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HINSTANCE__;
typedef HINSTANCE__* HMODULE;

namespace module_facts {

std::vector<std::string> imported_dlls(HMODULE module);   // upper case
std::vector<std::string> exported_names(HMODULE module);

struct Picture {
  int width = 0, height = 0, bits_per_pixel = 0, palette_size = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, top row first
  uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};
// The BITMAP resource ID; width 0 when the module has none.
Picture bitmap(HMODULE module, int id);

struct Version {
  uint16_t file[4] = {}, product[4] = {};
  std::string file_description, file_version, product_version;
};
Version version(HMODULE module);

}  // namespace module_facts
