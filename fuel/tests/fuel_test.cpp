// The fuel gauge's callbacks, called through its own records in-process.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "fuel.h"
#include "recording_host.h"

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

double bar_value(MovingImageElement& bar, double tank_quantity) {
  set_variable_number(bar.y_source, tank_quantity);
  return bar.y_callback(&bar.y_source);
}

TEST(FuelQuantityBar, ShowsPoundsHeldToTheScale) {
  const struct {
    const char* rule;
    double tank, pounds;
  } cases[] = {
      {"beyond full reads full", 600.0, 3400.0},
      {"full from 3400 / 6 up", 566.67, 3400.0},
      {"six pounds per tank unit", 100.0, 600.0},
      {"a quarter tank", 141.5, 849.0},
      {"empty", 0.0, 0.0},
      {"below empty reads empty", -1.0, 0.0},
      {"not a number reads empty", NaN, 0.0},
      {"infinite reads full", INF, 3400.0},
      {"minus infinity reads empty", -INF, 0.0},
  };
  for (MovingImageElement* bar : {&left_quantity_bar, &right_quantity_bar})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.rule) + (bar == &left_quantity_bar ? ", left" : ", right"));
      EXPECT_EQ(bar_value(*bar, c.tank), c.pounds);
    }
}

TEST(FuelQuantityBar, EachBarHasItsOwnCopyReadingOnlyItsSource) {
  EXPECT_NE(left_quantity_bar.y_callback, right_quantity_bar.y_callback);
  ModuleVariable other = {.token = 0x12F};
  set_variable_number(other, 50.0);
  set_variable_number(left_quantity_bar.y_source, 400.0);
  EXPECT_EQ(left_quantity_bar.y_callback(&other), 300.0);
  EXPECT_EQ(right_quantity_bar.y_callback(&other), 300.0);
}

TEST(FuelQuantityBar, OnlyTheVerticalAxisMoves) {
  for (MovingImageElement* bar : {&left_quantity_bar, &right_quantity_bar}) {
    EXPECT_EQ(bar->x_callback(&bar->x_source), 1.0);
    EXPECT_EQ(bar->x_minimum, bar->x_maximum);
  }
}

// A readout's text buffer with room to spare, so writing past the four
// characters and their NUL shows.
struct TextBuffer {
  char bytes[16];
  TextBuffer() { std::memset(bytes, '#', sizeof bytes); }
  std::string text() const { return std::string(bytes, strnlen(bytes, sizeof bytes)); }
  bool spare_untouched() const {
    for (size_t i = 5; i < sizeof bytes; ++i)
      if (bytes[i] != '#') return false;
    return true;
  }
};

TEST(FuelFlowReadout, ShowsWholePoundsPerHourInFourCharacters) {
  const struct {
    const char* rule;
    double flow;
    const char* text;
    double returned;
  } cases[] = {
      {"beyond four digits holds at 9999", 10000.0, "9999", 9999.0},
      {"the most shown", 9999.0, "9999", 9999.0},
      {"a fraction is cut for the text, kept in the value", 99.99, "  99", 99.99},
      {"under one shows 0", 0.5, "   0", 0.5},
      {"four digits", 1234.9, "1234", 1234.9},
      {"negative reads 0", -3.0, "   0", 0.0},
      {"not a number reads 0", NaN, "   0", 0.0},
      {"infinite holds at 9999", INF, "9999", 9999.0},
  };
  for (StringElement* readout : {&left_flow_readout, &right_flow_readout})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.rule) + (readout == &left_flow_readout ? ", left" : ", right"));
      TextBuffer buffer;
      readout->text = buffer.bytes;
      set_variable_number(readout->sources[0], c.flow);
      // The value the host passes is not the flow.
      EXPECT_EQ(readout->element_callback(4321.0), c.returned);
      EXPECT_EQ(buffer.text(), c.text);
      EXPECT_TRUE(buffer.spare_untouched());
      readout->text = nullptr;
    }
}

TEST(FuelFlowReadout, EachInstanceWritesOnlyItsOwnReadout) {
  TextBuffer left, right;
  left_flow_readout.text = left.bytes;
  right_flow_readout.text = right.bytes;
  set_variable_number(left_flow_readout.sources[0], 1111.0);
  set_variable_number(right_flow_readout.sources[0], 2222.0);

  EXPECT_EQ(left_flow_readout.element_callback(0.0), 1111.0);
  EXPECT_EQ(left.text(), "1111");
  EXPECT_EQ(right.bytes[0], '#');

  EXPECT_EQ(right_flow_readout.element_callback(0.0), 2222.0);
  EXPECT_EQ(right.text(), "2222");
  EXPECT_EQ(left.text(), "1111");
  left_flow_readout.text = right_flow_readout.text = nullptr;
}

TEST(FuelGaugeRoutines, CallNoVariableService) {
  RecordingHost rec;
  gauge_install(nullptr);
  gauge_update();
  gauge_kill();
  EXPECT_EQ(rec.services(),
            (std::vector<std::string>{"element_list_install", "mouse_list_install",
                                      "mouse_list_register", "element_list_update",
                                      "mouse_list_unregister", "element_list_kill"}));
}

}  // namespace
