// Hit testing of a gauge's mouse area list. Plain data, no platform.
#pragma once

#include <optional>

#include "panel.h"

namespace panelhost {

struct MouseHit {
  int index;               // the child's record number in the list, from 0
  const MouseRect* area;
};

// Reads the list in order, keeping a stack of open parents: an outer parent
// with the box (0, 0, 0, 0) stands for the whole gauge of width x height, a
// nested parent's box and every child's box are relative to the innermost
// open parent, an end of parent closes that parent, an end of list stops.
// The first child in list order whose box contains (x, y) and that acts on a
// click wins; points outside the gauge hit nothing. Parents never act.
std::optional<MouseHit> hit_test(const MouseRect* list, int width, int height, int x, int y);

}  // namespace panelhost
