// The needle value and the zero-adjust knob, against the recording host.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "recording_host.h"
#include "vsi.h"

namespace {

// The needle and knob callbacks are called directly, with the vertical speed planted under 0x41
// and the scale switch under 0x14F. The expected needle value is speed plus offset, doubled when
// the switch is zero or not a number, and held within 7680 either way. The offset is a global that
// outlives each test's host, so each test sets it before relying on it. The last test runs the
// gauge header's install and kill routines and checks the order of their host calls.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

struct NeedleCase {
  const char* rule;
  double vertical_speed;
  double scale_switch;
  double offset;
  double expected;
};

// Doubling applies to the sum: (100 + 640) * 2 = 1480, where doubling the speed alone would give
// 840. The stops come after it, so 5000 becomes 10000 and then 7680.
const NeedleCase NEEDLE_CASES[] = {
    {"level, no offset: the 0 mark", 0.0, 1.0, 0.0, 0.0},
    {"switch at 1 shows the speed as it is", 3000.0, 1.0, 0.0, 3000.0},
    {"switch at 0 doubles", 3000.0, 0.0, 0.0, 6000.0},
    {"switch at -0 doubles", 1000.0, -0.0, 0.0, 2000.0},
    {"switch not a number doubles", 1000.0, NaN, 0.0, 2000.0},
    {"doubling takes in the offset", 100.0, 0.0, 640.0, 1480.0},
    {"climb stop reached exactly", 7680.0, 1.0, 0.0, 7680.0},
    {"climb stop held", 9000.0, 1.0, 0.0, 7680.0},
    {"descent stop held", -9000.0, 1.0, 0.0, -7680.0},
    {"descent stop reached exactly", -7680.0, 1.0, 0.0, -7680.0},
    {"just inside the descent stop", -7679.0, 1.0, 0.0, -7679.0},
    {"doubling past the stop clamps", 5000.0, 0.0, 0.0, 7680.0},
    {"speed not a number lands on the descent stop", NaN, 1.0, 0.0, -7680.0},
    {"infinite climb", INF, 1.0, 0.0, 7680.0},
    {"infinite descent", -INF, 1.0, 0.0, -7680.0},
    {"offset far past the stop still clamps", 0.0, 1.0, 20000.0, 7680.0},
    {"offset alone", 0.0, 1.0, -256.0, -256.0},
};

}  // namespace

TEST(VsiNeedle, ValueFollowsSpeedSwitchOffsetAndStops) {
  RecordingHost host;
  for (const NeedleCase& c : NEEDLE_CASES) {
    host.numbers[0x41] = c.vertical_speed;
    host.numbers[0x14F] = c.scale_switch;
    zero_adjust_offset = c.offset;
    // This drops the calls of the row before but keeps the planted numbers, so the count of two
    // below belongs to this row alone.
    host.clear();
    EXPECT_EQ(vsi_needle_callback(&vsi_needle.source), c.expected) << c.rule;
    // Both variables are refreshed, in this order, before they are read.
    ASSERT_EQ(host.calls.size(), 2u) << c.rule;
    EXPECT_EQ(host.calls[0].subject, &vertical_speed_var);
    EXPECT_EQ(host.calls[1].subject, &scale_switch_var);
  }
}

TEST(VsiZeroAdjust, StepsBy128WithoutLimit) {
  RecordingHost host;
  zero_adjust_offset = 0.0;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(zero_adjust_up_callback(0, 0), 0u);
  EXPECT_EQ(zero_adjust_offset, 640.0);
  host.numbers[0x41] = 0.0;
  host.numbers[0x14F] = 1.0;
  // No element is passed here, so the value has to come from the host's numbers and the offset.
  EXPECT_EQ(vsi_needle_callback(nullptr), 640.0);
  host.numbers[0x14F] = 0.0;
  EXPECT_EQ(vsi_needle_callback(nullptr), 1280.0);

  // Far past the stop the offset keeps growing; the needle waits at the
  // mark until enough opposite clicks bring the sum back inside.
  zero_adjust_offset = 7680.0;
  host.numbers[0x14F] = 1.0;
  for (int i = 0; i < 10; ++i) zero_adjust_up_callback(0, 0);
  EXPECT_EQ(zero_adjust_offset, 7680.0 + 1280.0);
  EXPECT_EQ(vsi_needle_callback(nullptr), 7680.0);
  // The offset stands at 8960; ten clicks down only bring it back to 7680, and the eleventh gives
  // 7552, which moves the needle off the stop.
  for (int i = 0; i < 11; ++i) EXPECT_EQ(zero_adjust_down_callback(0, 0), 0u);
  EXPECT_EQ(vsi_needle_callback(nullptr), 7680.0 - 128.0);
}

TEST(VsiLifecycle, InstallBindsThenResetsOffsetAndKillKeepsIt) {
  RecordingHost host;
  host.root_bitmap = {0, 128, 128};
  // A non-zero start makes the reset by install visible.
  zero_adjust_offset = 512.0;
  vsi_header.install(nullptr);
  EXPECT_EQ(host.services(),
            (std::vector<std::string>{"element_list_install", "initialize_var", "initialize_var",
                                      "mouse_list_install", "mouse_list_register"}));
  EXPECT_EQ(host.calls[1].a, 0x41u);
  EXPECT_EQ(host.calls[2].a, 0x14Fu);
  EXPECT_EQ(zero_adjust_offset, 0.0);

  // One click gives kill a non-zero offset to keep, and the second install one to reset.
  zero_adjust_up_callback(0, 0);
  host.clear();
  vsi_header.kill();
  EXPECT_EQ(host.services(),
            (std::vector<std::string>{"mouse_list_unregister", "element_list_kill"}));
  EXPECT_EQ(zero_adjust_offset, 128.0);
  vsi_header.install(nullptr);
  EXPECT_EQ(zero_adjust_offset, 0.0);
}
