// One walk of a mouse list for every reader: the hit test, the validator's
// structure check and the fuzzer's placed areas see the same boxes, for an
// outer parent away from (0, 0), parents inside parents, and a parent the
// list leaves open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame.h"
#include "host.h"
#include "validate.h"

namespace {

using panelhost::PlacedMouseRecord;

constexpr uint32_t CLICK = MOUSE_CLICK;
constexpr int kGaugeSize = 60;

const MouseRect kOuterAway[] = {
    mouse_parent(10, 10, 40, 40),
    mouse_key_area(5, 5, 10, 10, CURSOR_UP, CLICK, 0x10001),
    MOUSE_END_PARENT,
    MOUSE_END_LIST,
};

const MouseRect kNested[] = {
    mouse_parent(0, 0, 0, 0),
    mouse_parent(10, 20, 30, 30),
    mouse_key_area(0, 0, 8, 8, CURSOR_UP, CLICK, 0x10001),
    mouse_parent(10, 5, 20, 20),
    mouse_key_area(2, 2, 4, 4, CURSOR_DOWN, CLICK, 0x10002),
    MOUSE_END_PARENT,
    mouse_key_area(12, 0, 6, 6, CURSOR_HAND, CLICK, 0x10003),
    MOUSE_END_PARENT,
    mouse_key_area(45, 0, 10, 10, CURSOR_HAND, CLICK, 0x10004),
    MOUSE_END_PARENT,
    MOUSE_END_LIST,
};

const MouseRect kLeftOpen[] = {
    mouse_parent(0, 0, 0, 0),
    mouse_parent(5, 5, 20, 20),
    mouse_key_area(1, 1, 5, 5, CURSOR_UP, CLICK, 0x10001),
    MOUSE_END_LIST,
};

struct Box {
  int index, x, y, width, height;
  bool operator==(const Box&) const = default;
};

struct Case {
  const char* rule;
  const MouseRect* list;
  size_t records;
  std::vector<Box> children;  // placed in gauge pixels
  bool balanced;
};

const Case kCases[] = {
    {"an outer parent away from (0, 0) moves its children with it", kOuterAway, 4,
     {{1, 15, 15, 10, 10}}, true},
    {"each nested parent adds its offset to its children's", kNested, 11,
     {{2, 10, 20, 8, 8}, {4, 22, 27, 4, 4}, {6, 22, 20, 6, 6}, {8, 45, 0, 10, 10}}, true},
    {"a parent left open still places its children", kLeftOpen, 4, {{2, 6, 6, 5, 5}}, false},
};

panelhost::validate::ModuleImage image_of(const Case& c) {
  auto* begin = reinterpret_cast<const uint8_t*>(c.list);
  return {begin, begin + c.records * sizeof(MouseRect)};
}

std::vector<Box> boxes(const std::vector<PlacedMouseRecord>& placed) {
  std::vector<Box> out;
  for (const PlacedMouseRecord& p : placed) out.push_back({p.index, p.x, p.y, p.width, p.height});
  return out;
}

TEST(MouseWalk, TheHitTestTheStructureCheckAndTheFuzzerPlaceTheSameBoxes) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.rule);
    // The fuzzer clicks inside the boxes the validator places.
    EXPECT_EQ(boxes(panelhost::validate::placed_areas(c.list, kGaugeSize, kGaugeSize, image_of(c))),
              c.children);

    // The hit test finds each child at its box's first and last pixel, and
    // not just outside it.
    for (const Box& b : c.children) {
      for (auto [x, y] : {std::pair{b.x, b.y}, {b.x + b.width - 1, b.y + b.height - 1}}) {
        auto hit = panelhost::hit_test(c.list, kGaugeSize, kGaugeSize, x, y);
        ASSERT_TRUE(hit) << x << ", " << y;
        EXPECT_EQ(hit->index, b.index);
      }
      auto beside = panelhost::hit_test(c.list, kGaugeSize, kGaugeSize, b.x - 1, b.y);
      EXPECT_TRUE(!beside || beside->index != b.index);
    }

    // The structure check warns of every child past a 1 x 1 gauge's edge,
    // naming the box it placed.
    std::vector<std::string> lines;
    panelhost::validate::Report report([&](const std::string& line) { lines.push_back(line); });
    panelhost::validate::InstalledFacts facts{.mouse_list = c.list, .width = 1, .height = 1};
    panelhost::validate::check_mouse_list(facts, image_of(c), report);
    std::vector<std::string> expected;
    for (const Box& b : c.children)
      expected.push_back("warn box mouse record " + std::to_string(b.index) + " child (" +
                         std::to_string(b.x) + ", " + std::to_string(b.y) + ", " +
                         std::to_string(b.width) + " x " + std::to_string(b.height) +
                         ") reaches past the 1 x 1 gauge");
    std::vector<std::string> child_warnings;
    for (const std::string& line : lines)
      if (line.find(" child (") != std::string::npos) child_warnings.push_back(line);
    EXPECT_EQ(child_warnings, expected);
    EXPECT_EQ(report.failed("mouse-list"), !c.balanced);
  }
}

}  // namespace
