// Kor.Freq1-QX40's two frequency readouts share one callback body: each
// instance must still write its own readout's buffer and no other.
#include <gtest/gtest.h>

#include "freq1.h"
#include "readout_buffer.h"
#include "recording_host.h"

namespace {

TEST(FrequencyReadouts, EachInstanceWritesItsOwnBuffer) {
  RecordingHost host;
  GuardedBuffer com(com_readout), nav1(nav1_readout);
  set_variable_word(com_readout.sources[0], 0x1800);
  set_variable_word(nav1_readout.sources[0], 0x0800);

  EXPECT_EQ(com_readout.source_callbacks[0](&com_readout.sources[0]), 6144.0);
  EXPECT_EQ(com.contents(), "118.00");
  EXPECT_EQ(nav1.contents(), "");

  EXPECT_EQ(nav1_readout.source_callbacks[0](&nav1_readout.sources[0]), 2048.0);
  EXPECT_EQ(nav1.contents(), "108.00");
  EXPECT_EQ(com.contents(), "118.00");

  EXPECT_TRUE(com.fences_intact());
  EXPECT_TRUE(nav1.fences_intact());
  EXPECT_TRUE(host.calls.empty());
}

TEST(FrequencyReadouts, AValueTooLongIsCutInsideEitherBuffer) {
  RecordingHost host;
  for (StringElement* readout : {&com_readout, &nav1_readout}) {
    GuardedBuffer buffer(*readout);
    set_variable_word(readout->sources[0], 0xF0000);
    readout->source_callbacks[0](&readout->sources[0]);
    EXPECT_EQ(buffer.contents(), "1000.0");
    EXPECT_TRUE(buffer.fences_intact());
  }
}

TEST(Nav1Indicator, SelectsTheBarAtStateOne) {
  RecordingHost host;
  set_variable_number(nav1_indicator.source, 1.0);
  EXPECT_EQ(nav1_indicator.callback(&nav1_indicator.source), 0.0);
  set_variable_number(nav1_indicator.source, 0.0);
  EXPECT_EQ(nav1_indicator.callback(&nav1_indicator.source), -1.0);
}

}  // namespace
