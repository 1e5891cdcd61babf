// The afterburner lamps' routines, run in-process against the recording host.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "afterburner.h"
#include "recording_host.h"

namespace {

constexpr uint32_t ENGINE1 = 0x87, ENGINE2 = 0xAA;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

bool lit(const StaticImageElement& lamp) { return !(lamp.head.flags & IMAGE_HIDDEN); }

// One update with the two speeds the host holds.
void update_with(RecordingHost& rec, double engine1, double engine2) {
  rec.numbers[ENGINE1] = engine1;
  rec.numbers[ENGINE2] = engine2;
  gauge_update();
}

TEST(AfterburnerLamp, LightsFromTheThresholdUp) {
  const struct {
    const char* rule;
    double speed;
    bool lit;
  } cases[] = {
      {"exactly the threshold lights", 14894.0, true},
      {"just under stays dark", 14893.99, false},
      {"well above lights", 16384.0, true},
      {"idle stays dark", 0.0, false},
      {"negative stays dark", -20000.0, false},
      {"not a number stays dark", NaN, false},
      {"infinite lights", std::numeric_limits<double>::infinity(), true},
  };
  RecordingHost rec;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    update_with(rec, c.speed, 0.0);
    EXPECT_EQ(lit(left_lamp), c.lit);
    EXPECT_FALSE(lit(right_lamp));
    update_with(rec, 0.0, c.speed);
    EXPECT_FALSE(lit(left_lamp));
    EXPECT_EQ(lit(right_lamp), c.lit);
  }
}

TEST(AfterburnerLamp, EachLampFollowsItsOwnEngine) {
  RecordingHost rec;
  update_with(rec, 15000.0, 0.0);
  EXPECT_TRUE(lit(left_lamp));
  EXPECT_FALSE(lit(right_lamp));
  update_with(rec, 0.0, 15000.0);
  EXPECT_FALSE(lit(left_lamp));
  EXPECT_TRUE(lit(right_lamp));
  update_with(rec, 15000.0, 15000.0);
  EXPECT_TRUE(lit(left_lamp) && lit(right_lamp));
}

TEST(AfterburnerLamp, GoesDarkAndComesBackOnTheNextUpdate) {
  RecordingHost rec;
  const double speeds[] = {15000.0, 14000.0, 14000.0, 14894.0, NaN, 14894.0};
  const bool expected[] = {true, false, false, true, false, true};
  for (int i = 0; i < 6; ++i) {
    update_with(rec, speeds[i], speeds[i]);
    EXPECT_EQ(lit(left_lamp), expected[i]) << "update " << i;
    EXPECT_EQ(lit(right_lamp), expected[i]) << "update " << i;
  }
}

// The flag word's other bits are the host's drawing options: only the hide
// bit changes, whatever else stands there.
TEST(AfterburnerLamp, OnlyTheHideBitChanges) {
  RecordingHost rec;
  left_lamp.head.flags |= IMAGE_HOST_OPTION;
  right_lamp.head.flags |= IMAGE_HOST_OPTION;
  update_with(rec, 0.0, 20000.0);
  EXPECT_EQ(left_lamp.head.flags, IMAGE_HIDDEN | IMAGE_HOST_OPTION | 0x7u);
  EXPECT_EQ(right_lamp.head.flags, IMAGE_HOST_OPTION | 0x7u);
  update_with(rec, 20000.0, 0.0);
  EXPECT_EQ(left_lamp.head.flags, IMAGE_HOST_OPTION | 0x7u);
  EXPECT_EQ(right_lamp.head.flags, IMAGE_HIDDEN | IMAGE_HOST_OPTION | 0x7u);
  left_lamp.head.flags = right_lamp.head.flags = 0x7;
}

// What the lamps' flags were when the host was asked for engine 2's speed,
// and when element_list_update ran.
ImageFlags left_at_engine2_lookup, left_at_update, right_at_update;
std::vector<std::string> services_before_update;

void PANEL_CALL lookup_watching_left_lamp(ModuleVariable* v) {
  if (v->token == ENGINE2) left_at_engine2_lookup = left_lamp.head.flags;
  RecordingHost::current->calls.push_back({"lookup_var", v, v->token, 0, ""});
  set_variable_number(*v, RecordingHost::current->numbers[v->token]);
}

void PANEL_CALL update_watching_lamps(ElementRecord*) {
  left_at_update = left_lamp.head.flags;
  right_at_update = right_lamp.head.flags;
  services_before_update = RecordingHost::current->services();
}

TEST(AfterburnerRoutines, BindAtInstallRefreshBothThenDecideBeforeTheUpdate) {
  RecordingHost rec;
  gauge_install(nullptr);
  EXPECT_EQ(rec.services(),
            (std::vector<std::string>{"initialize_var", "initialize_var", "element_list_install",
                                      "mouse_list_install", "mouse_list_register"}));
  EXPECT_EQ(rec.calls[0].subject, &engine1_speed_var);
  EXPECT_EQ(rec.calls[0].a, ENGINE1);
  EXPECT_EQ(rec.calls[1].subject, &engine2_speed_var);
  EXPECT_EQ(rec.calls[1].a, ENGINE2);

  rec.table.lookup_var = lookup_watching_left_lamp;
  rec.table.element_list_update = update_watching_lamps;
  rec.clear();
  left_lamp.head.flags = right_lamp.head.flags = 0x7;  // both lit, as at load
  update_with(rec, 0.0, 0.0);
  EXPECT_EQ(services_before_update, (std::vector<std::string>{"lookup_var", "lookup_var"}));
  EXPECT_EQ(rec.calls[0].a, ENGINE1);
  EXPECT_EQ(rec.calls[1].a, ENGINE2);
  EXPECT_EQ(left_at_engine2_lookup, 0x7u) << "left lamp decided before engine 2 was read";
  EXPECT_EQ(left_at_update, IMAGE_HIDDEN | 0x7u);
  EXPECT_EQ(right_at_update, IMAGE_HIDDEN | 0x7u);
  left_lamp.head.flags = right_lamp.head.flags = 0x7;
}

}  // namespace
