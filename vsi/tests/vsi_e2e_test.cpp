// The built Pel.VSI module, loaded by the host stand-in with the Windows
// loader, installed and clicked at dial pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host.h"

namespace {

constexpr int NEEDLE = 1;  // tree order: the dial, then its needle

class VsiModule : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(host.load(MODULE_PATH, &error)) << error;
    host.install();
    host.initialize();
  }
  double needle_after_update() {
    host.update();
    auto values = host.display_values(NEEDLE);
    EXPECT_FALSE(values.empty());
    return values.empty() ? 0.0 / 0.0 : values[0];
  }
  panelhost::Host host;
};

}  // namespace

TEST_F(VsiModule, FiveClicksOnTheUpAreaOffsetTheLevelNeedle) {
  for (int i = 0; i < 5; ++i) host.click(20, 110);
  host.set_number(0x41, 0.0);
  host.set_number(0x14F, 1.0);
  EXPECT_EQ(needle_after_update(), 640.0);
  host.set_number(0x14F, 0.0);
  EXPECT_EQ(needle_after_update(), 1280.0);
  EXPECT_TRUE(host.take_key_events().empty());
}

TEST_F(VsiModule, KnobAreasLieInsideTheNestedParent) {
  struct Click {
    int x, y;
    double offset_after;
    const char* rule;
  };
  // Children at (0, 0) and (8, 0) of the nested parent at (9, 102).
  const Click clicks[] = {
      {9, 102, -128.0, "down area's corner is the parent's origin"},
      {16, 117, -256.0, "down area's far corner"},
      {17, 102, -128.0, "up area starts 8 pixels right of the parent"},
      {32, 117, 0.0, "up area's far corner"},
      {8, 110, 0.0, "left of the parent: nothing"},
      {33, 110, 0.0, "right of the up area: nothing"},
      {20, 118, 0.0, "below the knob row: the nested parent has no action"},
      {1, 1, 0.0, "the gauge's own corner is not the knob"},
  };
  host.set_number(0x41, 0.0);
  host.set_number(0x14F, 1.0);
  for (const Click& c : clicks) {
    host.click(c.x, c.y);
    EXPECT_EQ(needle_after_update(), c.offset_after) << c.rule;
  }
}

TEST_F(VsiModule, HoldingTheKnobRepeats) {
  host.set_number(0x41, 0.0);
  host.set_number(0x14F, 1.0);
  host.click(25, 110, 3);  // the click and three held updates
  EXPECT_EQ(needle_after_update(), 4 * 128.0);
}

TEST_F(VsiModule, OffsetSurvivesKillAndResetsAtInstall) {
  host.click(20, 110);
  host.kill();
  host.take_trace();
  host.install();
  host.initialize();
  host.set_number(0x41, 0.0);
  host.set_number(0x14F, 1.0);
  EXPECT_EQ(needle_after_update(), 0.0);
  auto trace = host.take_trace();
  // Install binds both variables between the element and the mouse list.
  std::vector<std::string> install;
  bool in_install = false;
  for (auto& line : trace) {
    if (line.rfind("routine ", 0) == 0) in_install = line == "routine install";
    else if (in_install) install.push_back(line);
  }
  ASSERT_EQ(install.size(), 5u);
  EXPECT_EQ(install[0], "element_list_install");
  EXPECT_EQ(install[1], "initialize_var 0x41");
  EXPECT_EQ(install[2], "initialize_var 0x14f");
  EXPECT_EQ(install[3], "mouse_list_install 128x128");
  EXPECT_EQ(install[4], "mouse_list_register");
}
