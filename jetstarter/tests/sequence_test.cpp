// The start sequence tick by tick, on plain data: what each click and each
// update sends out (sounds, key events, the lever, the lamp), the rule that
// turns a tick into a word, and deadlines that are late or wrap.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "starter_sequence.h"

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();
const char* const SOUND_NAMES[] = {"CLICK", "SPOOL", "ROAR", "DOWN"};

std::vector<std::string> heard;
void play(StarterSound s, bool looping) {
  heard.push_back(std::string(looping ? "loop " : "play ") + SOUND_NAMES[s]);
}
void stop(StarterSound s) { heard.push_back(std::string("stop ") + SOUND_NAMES[s]); }
void key(KeyEventId id) {
  char text[32];
  std::snprintf(text, sizeof text, "key 0x%x", unsigned(id));
  heard.push_back(text);
}
void lever(bool pressed) { heard.push_back(pressed ? "lever pressed" : "lever rest"); }
const StarterOutputs OUTPUTS = {.play = play, .stop = stop, .key_event = key, .show_lever = lever};

// The gauge's view of the world: speed, power word, the partner's lamp.
struct Rig {
  StarterState state = STARTER_AT_LOAD;
  double speed = 0.0;
  uint32_t power = POWER_ON;
  uint32_t lamp_word = 0;
  bool lamp_partner = true;
  std::vector<std::string> log;  // "T event"

  void note(double tick) {
    for (auto& e : heard) log.push_back(label(tick) + " " + e);
    heard.clear();
  }
  static std::string label(double tick) {
    char t[40];
    std::snprintf(t, sizeof t, "%.0f", tick);
    return t;
  }
  void click(double tick) {
    starter_click(state, OUTPUTS, tick);
    note(tick);
  }
  void update(double tick) {
    const uint32_t before = lamp_word;
    starter_step(state, OUTPUTS,
                 {.speed = speed, .tick = tick, .power = power,
                  .lamp = lamp_partner ? &lamp_word : nullptr});
    if (lamp_word != before) heard.push_back("lamp " + std::to_string(lamp_word));
    note(tick);
  }
  // One update per tick from FIRST to LAST, with clicks where CLICKS says.
  void run(double first, double last, std::vector<double> clicks = {}) {
    for (double t = first; t <= last; t += 1) {
      for (double c : clicks)
        if (c == t) click(t);
      update(t);
    }
  }
  std::vector<std::string> take() {
    auto out = log;
    log.clear();
    return out;
  }
};

using Log = std::vector<std::string>;

TEST(StarterSequence, WorkedStartFromClickToRundown) {
  Rig rig;
  rig.run(990, 1249, {1000});
  EXPECT_EQ(rig.take(), (Log{"1000 play CLICK", "1000 lever pressed", "1000 play SPOOL",
                             "1000 lamp 1", "1009 play CLICK", "1009 lever rest",
                             "1102 key 0x1018e", "1102 loop ROAR"}));
  EXPECT_EQ(rig.state.click_count, 1);
  EXPECT_EQ(rig.state.roar_started, 1u);
  rig.speed = 8500.0;  // the engine is running by itself
  rig.run(1250, 1400);
  EXPECT_EQ(rig.take(), (Log{"1250 lamp 0", "1298 stop ROAR", "1298 play DOWN"}));
  EXPECT_EQ(rig.state.click_count, 0);
  EXPECT_EQ(rig.state.rundown_armed, 1u);
}

TEST(StarterSequence, CancelledStartDoesNotIgniteLater) {
  Rig rig;
  rig.run(1000, 1049, {1000});
  rig.take();
  rig.run(1050, 1300, {1050});
  EXPECT_EQ(rig.take(), (Log{"1050 play CLICK", "1050 lever pressed", "1050 key 0x1018d",
                             "1050 stop SPOOL", "1050 stop ROAR", "1050 play DOWN",
                             "1050 lamp 0", "1059 play CLICK", "1059 lever rest"}));
  EXPECT_FALSE(rig.state.ignition_deadline.armed);
}

TEST(StarterSequence, ResetBeforeIgnitionDisarmsIt) {
  struct Case {
    const char* why;
    double speed;
    uint32_t power;
  } cases[] = {{"power lost", 0.0, POWER_OFF}, {"speed past cut-out", 8100.0, POWER_ON}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Rig rig;
    rig.run(1000, 1049, {1000});
    rig.take();
    rig.speed = c.speed;
    rig.power = c.power;
    rig.update(1050);
    rig.speed = 0.0;  // no further reset in the way of a late ignition
    rig.power = c.power == POWER_OFF ? 2 : POWER_ON;
    rig.run(1051, 1200);
    for (const std::string& line : rig.take()) {
      EXPECT_EQ(line.find("key 0x1018e"), std::string::npos) << line;
      EXPECT_EQ(line.find("loop ROAR"), std::string::npos) << line;
    }
  }
}

TEST(StarterSequence, CutOutAndCancelSpeedBoundaries) {
  struct Case {
    const char* why;
    double speed;
    bool starts;
  } starts[] = {{"8092.0 still starts", 8092.0, true}, {"8092.01 refuses", 8092.01, false}};
  for (const Case& c : starts) {
    SCOPED_TRACE(c.why);
    Rig rig;
    rig.speed = c.speed;
    rig.run(1000, 1100, {1000});
    const Log want_start = {"1000 play CLICK", "1000 lever pressed", "1000 play SPOOL",
                            "1000 lamp 1", "1009 play CLICK", "1009 lever rest"};
    const Log want_refusal = {"1000 play CLICK", "1000 lever pressed", "1009 play CLICK",
                              "1009 lever rest", "1048 stop ROAR", "1048 play DOWN"};
    EXPECT_EQ(rig.take(), c.starts ? want_start : want_refusal);
  }

  struct CancelCase {
    const char* why;
    double speed;
    uint32_t power;
    bool heard;
  } cancels[] = {
      {"5000.0: silent cancel", 5000.0, POWER_ON, false},
      {"4999.9: heard", 4999.9, POWER_ON, true},
      {"not a number counts as below", NaN, POWER_ON, true},
      {"power 0: key event only", 0.0, POWER_OFF, false},
      {"power 2: key event only", 0.0, 2, false},
  };
  for (const CancelCase& c : cancels) {
    SCOPED_TRACE(c.why);
    Rig rig;
    rig.run(1000, 1009, {1000});
    rig.speed = c.speed;
    rig.power = c.power;
    rig.click(1010);
    rig.click(1010);  // both reach the same update
    rig.take();
    rig.update(1010);
    Log want = {"1010 key 0x1018d"};
    if (c.heard) want.insert(want.end(), {"1010 stop SPOOL", "1010 stop ROAR", "1010 play DOWN"});
    Log got = rig.take();
    std::erase(got, "1010 lamp 0");
    EXPECT_EQ(got, want);
    EXPECT_EQ(rig.lamp_word, 0u);
    EXPECT_EQ(rig.state.click_count, 0);
  }
}

TEST(StarterSequence, ClicksBetweenTwoUpdates) {
  for (int clicks : {2, 3, 5}) {
    SCOPED_TRACE(clicks);
    Rig rig;
    for (int i = 0; i < clicks; ++i) rig.click(1000);
    rig.take();
    rig.update(1000);
    EXPECT_EQ(rig.take(), (Log{"1000 key 0x1018d", "1000 stop SPOOL", "1000 stop ROAR",
                               "1000 play DOWN"}));
    EXPECT_EQ(rig.state.click_count, 0);
    // Not locked up: the next click starts.
    rig.run(1001, 1011, {1011});
    EXPECT_EQ(rig.take(), (Log{"1009 play CLICK", "1009 lever rest", "1011 play CLICK",
                               "1011 lever pressed", "1011 play SPOOL", "1011 lamp 1"}));
  }
}

TEST(StarterSequence, PowerWordTwoHoldsTheClickUntilPowerComes) {
  Rig rig;
  rig.power = 2;
  rig.run(1000, 1020, {1000});
  EXPECT_EQ(rig.take(), (Log{"1000 play CLICK", "1000 lever pressed", "1009 play CLICK",
                             "1009 lever rest"}));
  EXPECT_EQ(rig.state.click_count, 1);
  rig.power = POWER_ON;
  rig.run(1021, 1123);
  EXPECT_EQ(rig.take(), (Log{"1021 play SPOOL", "1021 lamp 1", "1123 key 0x1018e",
                             "1123 loop ROAR"}));
}

TEST(StarterSequence, NoPowerWriterEveryClickIsResetAndNoPartnerLampIsSkipped) {
  Rig unpowered;
  unpowered.power = POWER_OFF;
  unpowered.run(1000, 1200, {1000});
  EXPECT_EQ(unpowered.take(), (Log{"1000 play CLICK", "1000 lever pressed", "1009 play CLICK",
                                   "1009 lever rest"}));
  EXPECT_EQ(unpowered.state.click_count, 0);

  Rig no_lamp;
  no_lamp.lamp_partner = false;
  no_lamp.run(1000, 1102, {1000});
  EXPECT_EQ(no_lamp.take(), (Log{"1000 play CLICK", "1000 lever pressed", "1000 play SPOOL",
                                 "1009 play CLICK", "1009 lever rest", "1102 key 0x1018e",
                                 "1102 loop ROAR"}));
}

TEST(StarterSequence, ClickWhileRunningRearmsTheRundownAndARunningEngineRunsDownOnce) {
  Rig rig;
  rig.speed = 9000.0;  // already running when the gauge starts
  rig.run(500, 700);
  EXPECT_EQ(rig.take(), (Log{"548 stop ROAR", "548 play DOWN"}));
  rig.run(701, 800, {701});
  EXPECT_EQ(rig.take(), (Log{"701 play CLICK", "701 lever pressed", "710 play CLICK",
                             "710 lever rest", "749 stop ROAR", "749 play DOWN"}));
}

TEST(StarterSequence, ClickWithinTheSpringBackMovesIt) {
  Rig rig;
  rig.power = POWER_OFF;
  rig.run(1000, 1020, {1000, 1005});
  EXPECT_EQ(rig.take(), (Log{"1000 play CLICK", "1000 lever pressed", "1005 play CLICK",
                             "1005 lever pressed", "1014 play CLICK", "1014 lever rest"}));
}

// ------------------------------------------------------------ late deadlines

TEST(StarterSequence, ADeadlineWhoseTickIsSkippedFiresAtTheNextUpdate) {
  Rig rig;
  rig.click(1000);
  rig.update(1000);
  rig.update(1007);
  rig.take();
  rig.update(1012);  // 1009 never seen
  EXPECT_EQ(rig.take(), (Log{"1012 play CLICK", "1012 lever rest"}));
  rig.update(1101);
  rig.update(1140);  // 1102 never seen
  EXPECT_EQ(rig.take(), (Log{"1140 key 0x1018e", "1140 loop ROAR"}));
  rig.update(1141);
  EXPECT_TRUE(rig.take().empty());  // fired once
  rig.speed = 9000.0;
  rig.update(1200);
  rig.update(1300);  // rundown due at 1248
  EXPECT_EQ(rig.take(), (Log{"1200 lamp 0", "1300 stop ROAR", "1300 play DOWN"}));
}

TEST(StarterSequence, DeadlinesHoldAcrossTheWrapAndAtTheLastWord) {
  Rig rig;
  rig.power = POWER_OFF;
  const double wrap = 4294967296.0;
  rig.click(wrap - 5);  // spring-back at word 4, past the wrap
  rig.take();
  for (double t = wrap - 5; t < wrap + 4; t += 1) rig.update(t);
  EXPECT_TRUE(rig.take().empty());
  rig.update(wrap + 4);
  EXPECT_EQ(rig.take(), (Log{"4294967300 play CLICK", "4294967300 lever rest"}));

  rig.click(wrap - 10);  // due at 0xFFFFFFFF, the stored "off" tick, yet armed
  rig.take();
  EXPECT_EQ(rig.state.click_deadline.tick, DEADLINE_OFF);
  EXPECT_TRUE(rig.state.click_deadline.armed);
  rig.update(wrap - 2);
  EXPECT_TRUE(rig.take().empty());
  rig.update(wrap - 1);
  EXPECT_EQ(rig.take(), (Log{"4294967295 play CLICK", "4294967295 lever rest"}));
}

TEST(StarterSequence, AnUnarmedDeadlineNeverFires) {
  Rig rig;
  for (double t : {0.0, 4294967295.0, -1.0, NaN, 1e300, 123.0}) rig.update(t);
  EXPECT_TRUE(rig.take().empty());
}

TEST(TickWord, EveryHostValueHasAWord) {
  struct Case {
    double tick;
    uint32_t word;
  } cases[] = {
      {0.0, 0},
      {1000.9, 1000},                       // truncated
      {-0.5, 0},                            // toward zero
      {-1.0, 0xFFFFFFFF},                   // modulo 2^32
      {-4294967297.0, 0xFFFFFFFF},
      {4294967295.0, 0xFFFFFFFF},
      {4294967296.0, 0},
      {4294967301.5, 5},
      {9007199254740993.0, uint32_t(9007199254740992ull % 4294967296ull)},
      {1e300, 0},                           // a multiple of 2^32
      {-1e300, 0},
      {NaN, 0},                             // not a number, no word: 0
      {INF, 0},
      {-INF, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(tick_word(c.tick), c.word) << c.tick;
}

TEST(TickWord, ANotANumberTickStillSpringsTheLeverBack) {
  Rig rig;
  rig.power = POWER_OFF;
  rig.click(NaN);
  rig.take();
  rig.update(NaN);
  EXPECT_EQ(rig.take(), (Log{"nan play CLICK", "nan lever rest"}));
}

}  // namespace
