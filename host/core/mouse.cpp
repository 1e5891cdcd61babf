#include "mouse.h"

#include <vector>

namespace panelhost {

namespace {

// A list with no end record must not walk the whole module.
constexpr int kMostRecords = 4096;

struct Box {
  int x, y, width, height;
  bool contains(int px, int py) const {
    return px >= x && py >= y && px < x + width && py < y + height;
  }
};

}  // namespace

std::optional<MouseHit> hit_test(const MouseRect* list, int width, int height, int x, int y) {
  if (!list) return std::nullopt;
  const Box gauge{0, 0, width, height};
  if (!gauge.contains(x, y)) return std::nullopt;

  std::vector<Box> open_parents;
  auto origin = [&]() {
    return open_parents.empty() ? Box{0, 0, width, height} : open_parents.back();
  };
  for (int i = 0; i < kMostRecords; ++i) {
    const MouseRect& r = list[i];
    switch (r.type) {
      case MOUSE_END_OF_LIST:
        return std::nullopt;
      case MOUSE_PARENT: {
        bool whole_gauge = open_parents.empty() && r.x == 0 && r.y == 0 && r.width == 0 &&
                           r.height == 0;
        Box base = origin();
        open_parents.push_back(whole_gauge ? gauge
                                           : Box{base.x + r.x, base.y + r.y, r.width, r.height});
        break;
      }
      case MOUSE_CHILD: {
        Box base = origin();
        Box box{base.x + r.x, base.y + r.y, r.width, r.height};
        if ((r.mouse_flags & MOUSE_CLICK) && box.contains(x, y)) return MouseHit{i, &r};
        break;
      }
      case MOUSE_END_OF_PARENT:
        if (!open_parents.empty()) open_parents.pop_back();
        break;
      default:  // not a record of this list's format: nothing after it is trusted
        return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace panelhost
