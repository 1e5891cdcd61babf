// The trim adjuster's clicks, run in-process against the recording host.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "recording_host.h"
#include "trim.h"

namespace {

// Each test plants an elevator trim in the recording host, calls the click callbacks directly and
// inspects the calls the host recorded. A table covers single step clicks, with the ends,
// fractions and infinities; a walk then feeds each sent setting back in as the next trim. The last
// two tests cover clicks that leave a service out: a step from NaN sends no event, and the centre
// click does no lookup.
constexpr uint32_t TRIM_TOKEN = 0x13E;
constexpr uint32_t TRIM_EVENT = 0x100AA;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

enum Step { UP, DOWN };

struct StepCase {
  const char* rule;
  double trim;
  Step step;
  int32_t sent;
};

// Expected values are the trim plus or minus 1024, held within 16384 either way, then cut toward
// zero. So 100.7 up is 1124.7 and sends 1124, while -2000.5 up is -976.5 and sends -976, not -977.
const StepCase STEP_CASES[] = {
    {"neutral steps up one notch", 0.0, UP, 1024},
    {"neutral steps down one notch", 0.0, DOWN, -1024},
    {"near the top stops at the end", 16000.0, UP, 16384},
    {"the top end holds", 16384.0, UP, 16384},
    {"near the bottom stops at the end", -16000.0, DOWN, -16384},
    {"the bottom end holds", -16384.0, DOWN, -16384},
    {"leaving the top end", 16384.0, DOWN, 15360},
    {"a remainder off the notches is kept", 1000.0, UP, 2024},
    {"a fraction is dropped", 100.7, UP, 1124},
    {"truncation goes toward zero, up", -2000.5, UP, -976},
    {"truncation goes toward zero, down", -2000.5, DOWN, -3024},
    {"just under the top end", 16383.5, UP, 16384},
    // Beyond the 32-bit range: a huge value stays on its own side.
    {"huge nose-up, up", 1e12, UP, 16384},
    {"huge nose-up, down", 1e12, DOWN, 16384},
    {"huge nose-down, up", -1e12, UP, -16384},
    {"huge nose-down, down", -1e12, DOWN, -16384},
    {"beyond the 32-bit range by one step", 2147483647.0, UP, 16384},
    {"infinite nose-up", INF, DOWN, 16384},
    {"infinite nose-down", -INF, UP, -16384},
};

uint32_t click(Step step) { return step == UP ? trim_up_callback(7, 9) : trim_down_callback(7, 9); }

TEST(TrimStepClick, ReadsTheTrimThenSendsTheSteppedSetting) {
  for (const StepCase& c : STEP_CASES) {
    SCOPED_TRACE(c.rule);
    RecordingHost rec;
    rec.numbers[TRIM_TOKEN] = c.trim;
    EXPECT_EQ(click(c.step), 1u);
    ASSERT_EQ(rec.services(), (std::vector<std::string>{"lookup_var", "trigger_key_event"}));
    EXPECT_EQ(rec.calls[0].subject, &elevator_trim_var);
    EXPECT_EQ(rec.calls[0].a, TRIM_TOKEN);
    EXPECT_EQ(rec.calls[1].a, TRIM_EVENT);
    // The event carries its value unsigned, so -1024 arrives as 0xFFFFFC00 and is cast back before
    // comparing.
    EXPECT_EQ(static_cast<int32_t>(rec.calls[1].b), c.sent);
  }
}

// Feeding each setting back as the next trim: 16 notches from neutral to
// an end, 32 from end to end, and there it stays.
TEST(TrimStepClick, WalksEndToEndInWholeNotches) {
  RecordingHost rec;
  auto walk = [&](Step step, int clicks) {
    for (int i = 0; i < clicks; ++i) {
      // Dropping the previous click's calls keeps index 1 on this click's key event, after its
      // lookup at index 0.
      rec.clear();
      click(step);
      rec.numbers[TRIM_TOKEN] = static_cast<int32_t>(rec.calls.at(1).b);
    }
    return static_cast<int32_t>(rec.calls.at(1).b);
  };
  rec.numbers[TRIM_TOKEN] = 0.0;
  EXPECT_EQ(walk(UP, 15), 15360);
  EXPECT_EQ(walk(UP, 1), 16384);
  EXPECT_EQ(walk(UP, 3), 16384);
  // From the top, 16384 - 31 * 1024 = -15360, one notch short of the bottom end.
  EXPECT_EQ(walk(DOWN, 31), -15360);
  EXPECT_EQ(walk(DOWN, 1), -16384);
  EXPECT_EQ(walk(DOWN, 3), -16384);
}

TEST(TrimStepClick, ATrimThatIsNotANumberSendsNothing) {
  for (Step step : {UP, DOWN}) {
    for (double trim : {NaN, -NaN}) {
      RecordingHost rec;
      rec.numbers[TRIM_TOKEN] = trim;
      EXPECT_EQ(click(step), 1u);
      EXPECT_EQ(rec.services(), std::vector<std::string>{"lookup_var"});
    }
  }
}

TEST(TrimCentreClick, SendsNeutralWithoutReadingTheTrim) {
  // NaN is in the list because it stops a step click, yet neutral must still be sent.
  for (double trim : {0.0, 9000.0, -16384.0, NaN}) {
    RecordingHost rec;
    rec.numbers[TRIM_TOKEN] = trim;
    EXPECT_EQ(trim_center_callback(0, 0), 1u);
    ASSERT_EQ(rec.services(), std::vector<std::string>{"trigger_key_event"});
    EXPECT_EQ(rec.calls[0].a, TRIM_EVENT);
    EXPECT_EQ(rec.calls[0].b, 0u);
  }
}

}  // namespace
