// What the host keeps for each installed element, in the shape a renderer
// reads: pixels, position, flags, display values, text and the needle's
// angle. Plain data, no platform.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "needle.h"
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

// Callback results, or the source value where there is no callback:
// icon and needle 1 value, moving image x and y, string the three sources
// and then the element callback; a static image none. Held in place, so that
// an update stores them without allocating.
class DisplayValues {
 public:
  static constexpr size_t kMost = 4;
  // Keeps the first kMost of VALUES.
  void assign(std::initializer_list<double> values) {
    count_ = 0;
    for (double v : values)
      if (count_ < kMost) values_[count_++] = v;
  }
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const double* data() const { return values_.data(); }
  const double* begin() const { return values_.data(); }
  const double* end() const { return values_.data() + count_; }
  double operator[](size_t i) const { return values_[i]; }

 private:
  std::array<double, kMost> values_{};
  size_t count_ = 0;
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
  DisplayValues display_values;
  double needle_angle = 0.0;  // degrees clockwise from +x, after the turn limit
  NeedleAngles needle_angles;  // the calibration's, kept between updates
  bool needle_placed = false;
};

// One installed element list, in tree order (root first, children after
// their parent).
struct ElementTree {
  ElementRecord* root = nullptr;
  std::vector<ElementState> elements;
};

}  // namespace panelhost
