// What the host keeps for each installed element, in the shape a renderer
// reads: pixels, position, flags, display values, text and the needle's
// angle. Plain data, no platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "panel.h"

namespace panelhost {

// The record a static image's image field points at. The frame reads the
// width and height four bytes in, so that layout is fixed.
struct BitmapRecord {
  int32_t resource_id;
  int32_t width;
  int32_t height;
};
static_assert(offsetof(BitmapRecord, width) == 4 && offsetof(BitmapRecord, height) == 8);

struct Bitmap {
  BitmapRecord record;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows top-down, width x height
  bool loaded = false;           // false: the module holds no such bitmap
};

// Bytes after each text buffer that a callback must never touch.
constexpr size_t kTextGuardSize = 32;
constexpr uint8_t kTextGuardByte = 0xA5;

struct ElementState {
  ElementRecord* record = nullptr;
  int parent = -1;  // index in the tree, -1 for the root
  // An icon's images are its bitmap id and the ids after it, one per image;
  // every other kind with a bitmap has one. Stable addresses: a static
  // image's record is handed to the module.
  std::vector<std::unique_ptr<Bitmap>> images;
  std::unique_ptr<char[]> text;  // a string's buffer, then the guard
  size_t text_capacity = 0;      // character count + 1
  // Callback results, or the source value where there is no callback:
  // icon and needle 1 value, moving image x and y, string the three sources
  // and then the element callback; a static image none.
  std::vector<double> display_values;
  double needle_angle = 0.0;  // degrees clockwise from +x, after the turn limit
  bool needle_placed = false;
};

// One installed element list, in tree order (root first, children after
// their parent).
struct ElementTree {
  ElementRecord* root = nullptr;
  std::vector<ElementState> elements;
};

}  // namespace panelhost
