// The readout callbacks as Kor.Freq2-QX40 binds them, run against a
// recording host: the texts each writes into its own readout's buffer, the
// values handed back, and the variables the ADF readout refreshes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "freq2.h"
#include "readout_buffer.h"
#include "recording_host.h"

namespace {

struct WordCase {
  const char* rule;
  uint32_t bcd;
  const char* text;
  double returned;
};

double run_source_callback(StringElement& readout, uint32_t bcd) {
  set_variable_word(readout.sources[0], bcd);
  return readout.source_callbacks[0](&readout.sources[0]);
}

TEST(FrequencyText, FormatsBcdMegahertzAndReturnsTheWord) {
  const WordCase cases[] = {
      {"worked example", 0x1345, "113.45", 4933.0},
      {"worked example", 0x0800, "108.00", 2048.0},
      {"worked example", 0x2297, "122.97", 8855.0},
      {"worked example", 0x3695, "136.95", 13973.0},
      {"zero still shows the hundreds digit", 0x0000, "100.00", 0.0},
      {"nibbles above 9 print as lowercase letters", 0xFFFF, "1ff.ff", 65535.0},
      {"one letter among digits", 0x2a05, "12a.05", 10757.0},
      {"longest value in range", 0xEFFFF, "fff.ff", 983039.0},
      {"first value too long is cut at six", 0xF0000, "1000.0", 983040.0},
      {"bit 31 returns a positive number", 0x80000000, "800100", 2147483648.0},
      {"every bit set", 0xFFFFFFFF, "10000f", 4294967295.0},
  };
  RecordingHost host;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    GuardedBuffer buffer(nav2_readout);
    EXPECT_EQ(run_source_callback(nav2_readout, c.bcd), c.returned);
    EXPECT_EQ(buffer.contents(), c.text);
    EXPECT_TRUE(buffer.terminated());
    EXPECT_TRUE(buffer.fences_intact());
  }
  EXPECT_TRUE(host.calls.empty()) << "reads only the variable it is passed";
}

TEST(TransponderText, FormatsFourBcdDigitsAndReturnsTheWord) {
  const WordCase cases[] = {
      {"worked example", 0x1200, "1200", 4608.0},
      {"leading zeros kept", 0x0021, "0021", 33.0},
      {"worked example", 0x7700, "7700", 30464.0},
      {"zero", 0x0000, "0000", 0.0},
      {"longest value in range", 0xFFFF, "ffff", 65535.0},
      {"first value too long is cut at four", 0x10000, "1000", 65536.0},
      {"bit 31 returns a positive number", 0x80000000, "8000", 2147483648.0},
  };
  RecordingHost host;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    GuardedBuffer buffer(transponder_readout);
    EXPECT_EQ(run_source_callback(transponder_readout, c.bcd), c.returned);
    EXPECT_EQ(buffer.contents(), c.text);
    EXPECT_TRUE(buffer.terminated());
    EXPECT_TRUE(buffer.fences_intact());
  }
  EXPECT_TRUE(host.calls.empty());
}

TEST(AdfText, ShortOrLongFormByTheSwitchRefreshingOnlyWhatItReads) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double tiny = std::numeric_limits<double>::denorm_min();
  struct Case {
    const char* rule;
    double extended_switch;
    uint32_t frequency, digits;
    const char* text;
    bool long_form;  // the extended digits are looked up as well
  };
  const Case cases[] = {
      {"switch zero: three digits", 0.0, 0x0344, 0x0105, " 344  ", false},
      {"negative zero counts as zero", -0.0, 0x0344, 0x0105, " 344  ", false},
      {"not-a-number counts as zero", nan, 0x0344, 0x0105, " 344  ", false},
      {"leading zeros in the short form", 0.0, 0x0005, 0x0000, " 005  ", false},
      {"longest short form in range", 0.0, 0x0FFF, 0x0000, " fff  ", false},
      {"short form too long is cut at six", 0.0, 0x1000, 0x0000, " 1000 ", false},
      {"switch on: thousands and tenths", 1.0, 0x0344, 0x0105, "1344.5", true},
      {"thousands position shows 0", 1.0, 0x0344, 0x0000, "0344.0", true},
      {"smallest non-zero switch", tiny, 0x0344, 0x0105, "1344.5", true},
      {"negative switch", -1.0, 0x0344, 0x0105, "1344.5", true},
      {"only bits 11-8 and 3-0 of the digits", 1.0, 0x0344, 0xF10A, "1344.a", true},
      {"longest long form in range", 1.0, 0x0FFF, 0x0909, "9fff.9", true},
      {"long form too long is cut at six", 1.0, 0x1000, 0x0105, "11000.", true},
  };
  RecordingHost host;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    host.words = {{0x10, c.frequency}, {0x12, c.digits}};
    host.numbers = {{0x11, c.extended_switch}};
    host.clear();
    // The element's own sources must not be what the text is made from.
    set_variable_word(adf_readout.sources[0], 0x0999);
    set_variable_word(adf_readout.sources[1], 0x0999);
    GuardedBuffer buffer(adf_readout);

    EXPECT_EQ(adf_readout.element_callback(625.5), 625.5);
    EXPECT_EQ(buffer.contents(), c.text);
    EXPECT_TRUE(buffer.terminated());
    EXPECT_TRUE(buffer.fences_intact());

    std::vector<const void*> refreshed;
    for (const auto& call : host.calls) {
      EXPECT_EQ(call.service, "lookup_var");
      refreshed.push_back(call.subject);
    }
    std::vector<const void*> expected = {&adf_frequency_var, &adf_extended_switch_var};
    if (c.long_form) expected.push_back(&adf_extended_digits_var);
    EXPECT_EQ(refreshed, expected);
  }
}

TEST(AdfText, HandsTheHostsValueBackUnchanged) {
  RecordingHost host;
  GuardedBuffer buffer(adf_readout);
  EXPECT_TRUE(std::signbit(adf_readout.element_callback(-0.0)));
  EXPECT_EQ(adf_readout.element_callback(2147483648.0), 2147483648.0);
  EXPECT_TRUE(std::isnan(adf_readout.element_callback(std::nan(""))));
}

TEST(IndicatorValue, IsTheLineStateMinusOne) {
  const struct {
    double state, value;
  } cases[] = {{1.0, 0.0}, {0.0, -1.0}, {2.0, 1.0}, {-3.5, -4.5}};
  RecordingHost host;
  for (IconElement* indicator : {&nav2_indicator, &adf_indicator}) {
    for (const auto& c : cases) {
      set_variable_number(indicator->source, c.state);
      EXPECT_EQ(indicator->callback(&indicator->source), c.value) << "state " << c.state;
    }
  }
  EXPECT_TRUE(host.calls.empty());
}

}  // namespace
