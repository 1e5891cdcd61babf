// The one walk of a gauge's mouse area list, and the hit test on it. Plain
// data, no platform.
#include "host.h"

namespace panelhost {

namespace {

struct Box {
  int x, y, width, height;
  bool contains(int px, int py) const {
    return px >= x && py >= y && px < x + width && py < y + height;
  }
};

}  // namespace

MouseWalkEnd walk_mouse_list(const MouseRect* list, int width, int height,
                             const std::function<bool(const PlacedMouseRecord&)>& visit,
                             const std::function<bool(const MouseRect*)>& readable) {
  const Box gauge{0, 0, width, height};
  Box open[kMostMouseDepth];
  int depth = 0;
  for (int i = 0; i < kMostMouseRecords; ++i) {
    const MouseRect* r = list + i;
    if (readable && !readable(r)) return MouseWalkEnd::unreadable;
    // Boxes are relative to the innermost open parent, or to the gauge.
    const Box base = depth ? open[depth - 1] : gauge;
    Box box{base.x + r->x, base.y + r->y, r->width, r->height};
    const bool whole_gauge = r->type == MOUSE_PARENT && depth == 0 && r->x == 0 && r->y == 0 &&
                             r->width == 0 && r->height == 0;
    if (whole_gauge) box = gauge;
    if (!visit({i, r, box.x, box.y, box.width, box.height, depth})) return MouseWalkEnd::stopped;
    switch (r->type) {
      case MOUSE_END_OF_LIST:
        return MouseWalkEnd::end_of_list;
      case MOUSE_PARENT:
        if (depth == kMostMouseDepth) return MouseWalkEnd::too_deep;
        open[depth++] = box;
        break;
      case MOUSE_CHILD:
        break;
      case MOUSE_END_OF_PARENT:
        if (depth) --depth;
        break;
      default:  // not a record of this list's format: nothing after it is trusted
        return MouseWalkEnd::unknown_type;
    }
  }
  return MouseWalkEnd::too_long;
}

std::optional<PlacedMouseRecord> hit_test(const MouseRect* list, int width, int height, int x,
                                          int y) {
  if (!list || !Box{0, 0, width, height}.contains(x, y)) return std::nullopt;
  std::optional<PlacedMouseRecord> hit;
  walk_mouse_list(list, width, height, [&](const PlacedMouseRecord& placed) {
    const MouseRect& r = *placed.record;
    if (r.type == MOUSE_CHILD && (r.mouse_flags & MOUSE_CLICK) &&
        Box{placed.x, placed.y, placed.width, placed.height}.contains(x, y))
      hit = placed;
    return !hit;
  });
  return hit;
}

}  // namespace panelhost
