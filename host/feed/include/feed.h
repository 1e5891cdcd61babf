// The flight feed: FlightGear's datagrams read into a typed record, that
// record turned into the values of the host's variables, and the gauges'
// key events turned into property changes for FlightGear. Plain data and
// plain functions, no platform; the sockets that carry all this are the
// host's.
//
// FlightGear sends one line per datagram (flightgear/Protocol/gaugefeed.xml):
//   gaugefeed/1 <TAB> t=12.345 <TAB> vs-fps=-0.250 <TAB> ... <TAB> cutoff1=1 \n
// A line is taken whole or not at all: every key of the table once, in any
// order, no other key, every value in the form FlightGear's printf gives it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host.h"
#include "panel.h"

namespace panelfeed {

using panelhost::RadioBand;

constexpr std::string_view kFeedVersion = "gaugefeed/1";

// One datagram, in FlightGear's own units. Index 0 is the left engine and
// tank (engine 1 of the gauges), index 1 the right (engine 2).
struct FeedRecord {
  double sim_time_s = 0;
  double vertical_speed_fps = 0;  // up positive
  double com1_mhz = 0, nav1_mhz = 0, nav2_mhz = 0;
  double adf_khz = 0;
  int32_t transponder_code = 0;  // as FlightGear keeps it: 1200 is code 1200
  double elevator_trim = 0;      // -1 .. 1, positive FlightGear's "trim up"
  double tank_lbs[2] = {};
  double fuel_flow_pph[2] = {};
  double n1_percent[2] = {};
  double n2_percent[2] = {};
  bool running[2] = {};
  bool augmentation[2] = {};  // afterburner lit
  bool engine2_starter = false;
  bool engine2_cutoff = false;  // fuel shut off
};

// The keys of a datagram, in the order FlightGear sends them.
enum class FieldKind { number, integer, flag };
struct FeedField {
  std::string_view key;
  FieldKind kind;
};
constexpr size_t kFeedFieldCount = 22;
const std::array<FeedField, kFeedFieldCount>& feed_fields();

enum class FeedError {
  none,
  not_one_line,  // no final newline, or a control character other than tab
  wrong_version,
  unknown_key,
  repeated_key,
  missing_key,
  bad_value,  // not the printf form of its kind: empty, nan, 1e5, 2 for a flag
};
constexpr size_t kFeedErrorCount = 7;
const char* feed_error_name(FeedError error);

// Reads DATAGRAM; RECORD is written only when the whole datagram is good.
FeedError decode_feed(std::string_view datagram, FeedRecord& record);

// decode_feed with the tally the host reports.
class FeedDecoder {
 public:
  FeedError decode(std::string_view datagram, FeedRecord& record);
  uint64_t accepted() const { return accepted_; }
  uint64_t rejected() const;
  uint64_t rejected(FeedError error) const { return rejected_[static_cast<size_t>(error)]; }

 private:
  uint64_t accepted_ = 0;
  std::array<uint64_t, kFeedErrorCount> rejected_ = {};
};

// ---- FlightGear's units to the host's variables -------------------------

// Engine speed tokens (0x87, 0xAA): 16384 is 110% N2, so 100% N2, full
// military power where the afterburner may light, is 14894.5 and just
// reaches the afterburner lamps' 14894; the starter's cut-out, 8092, is
// 54.3% N2, past light-off and short of the 60% idle, and its cancel-sound
// speed, 5000, is 33.6%.
constexpr double kEngineSpeedFullScale = 16384.0;
constexpr double kEngineSpeedFullScalePercent = 110.0;
double engine_speed_units(double n2_percent);
// Vertical speed (0x41): 256 per dial figure and a figure is 100 ft/min; the
// feed holds the VSI's scale switch (0x14F) at 1, so the reading is not
// doubled. 1000 ft/min is 2560.
double vertical_speed_units(double feet_per_second);
// Tank quantity (0x130 left, 0x12F right): six pounds per unit.
double tank_units(double pounds);
// Elevator trim (0x13E), on the trim key event's scale: -1 .. 1 is -16384 ..
// 16384.
double trim_units(double trim);
constexpr double kTrimFullScale = 16384.0;

// COM and NAV frequencies in BCD, the hundreds digit 1 implied: 118.025
// becomes 0x1802 (a 25 kHz channel shows its last 5 kHz cut off, as the
// readout does). Frequencies outside 100.000 .. 199.995 are held at the ends.
uint32_t frequency_bcd(double mhz);
// Back to megahertz on BAND's channels: 0x1802 on the COM band is 118.025.
double frequency_mhz(uint32_t bcd, const RadioBand& band);

// The ADF's three words: hundreds, tens and units of kHz in BCD (0x10); the
// thousands digit in bits 11-8 and the tenths in bits 3-0 (0x12); and the
// long-form switch (0x11), on whenever the frequency has a thousands or a
// tenths digit, so that the readout never drops one. 0 .. 9999.9 kHz.
struct AdfWords {
  uint32_t frequency = 0;
  uint32_t extended_digits = 0;
  bool long_form = false;
};
AdfWords adf_words(double khz);
double adf_khz(const AdfWords& words);

// The transponder's four digits in BCD: 1200 becomes 0x1200; codes outside
// 0 .. 9999 are held at the ends.
uint32_t transponder_bcd(int32_t code);
int32_t transponder_code(uint32_t bcd);

// One host variable's new value: a BCD word or a 64-bit float.
struct TokenValue {
  VariableToken token;
  bool is_word;
  uint32_t word;
  double number;
};
constexpr size_t kFeedTokenCount = 16;
// Every variable the feed drives, from one record, to be applied together.
std::array<TokenValue, kFeedTokenCount> token_values(const FeedRecord& record);

// ---- The gauges' key events to FlightGear --------------------------------

struct PropertyChange {
  enum class Kind { number, integer, flag };
  std::string_view path;
  Kind kind;
  double number;
  int32_t integer;
  bool flag;
};
struct PropertyChanges {
  std::array<PropertyChange, 2> changes;
  size_t count = 0;
};

// What key event ID with VALUE asks of FlightGear, whose state is CURRENT
// (its last datagram). Radio tuning steps FlightGear's frequency by the
// host's band rules (panelhost::step_frequency, step_digit); the trim event
// sets the trim; the starter's ignition engages engine 2's starter (the jet
// opens the fuel itself) and its cancel drops the starter and shuts the
// fuel. Any other event, the line switches among them, asks nothing.
PropertyChanges property_changes(KeyEventId id, uint32_t value, const FeedRecord& current);

// The HTTP request that makes CHANGE in FlightGear's property tree:
// POST /json/PATH with {"value":V}, for a server at HOST (address:port).
std::string http_request(const PropertyChange& change, std::string_view host);

}  // namespace panelfeed
