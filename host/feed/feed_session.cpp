// The feed on a panel: recordings written and read, a recording played on
// the panel's clock, and the session that takes datagrams between updates.
// Plain code; the sockets are feed_net_win32.cpp's.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <thread>

#include "feed.h"

namespace panelfeed {

namespace {

constexpr double kUpdatesPerSecond = 18.0;
// What the session keeps of the arrival-to-drawn times: enough for an hour
// at 10 datagrams a second, then the newest replace the oldest.
constexpr size_t kMostLatencySamples = 36000;
// How long a change asked of FlightGear is taken as made before the feed
// shows it: it answers within 0.1 to 0.2 s.
constexpr double kMostAskSeconds = 1.0;
constexpr size_t kMostAsks = 64;

const char kHex[] = "0123456789abcdef";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string line_fault(size_t line, const std::string& fault) {
  return "line " + std::to_string(line) + ": " + fault;
}

class ReplaySource final : public DatagramSource {
 public:
  ReplaySource(std::vector<Datagram> datagrams, double speed, std::string name)
      : datagrams_(std::move(datagrams)), speed_(speed), name_(std::move(name)) {}

  void take(double panel_seconds, std::vector<Datagram>* out) override {
    const double recording_seconds = panel_seconds * speed_;
    while (next_ < datagrams_.size() && datagrams_[next_].arrival_s <= recording_seconds)
      out->push_back(datagrams_[next_++]);
  }
  bool live() const override { return false; }
  double now() const override { return 0.0; }
  bool finished() const override { return next_ >= datagrams_.size(); }
  std::string name() const override { return name_; }

 private:
  std::vector<Datagram> datagrams_;
  size_t next_ = 0;
  double speed_;
  std::string name_;
};

double wall_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool parse_port(std::string_view text, int* port) {
  if (text.empty() || text.size() > 5) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  if (value < 1 || value > 65535) return false;
  *port = value;
  return true;
}

}  // namespace

// ---- Recordings ------------------------------------------------------------

std::string recording_line(const Datagram& datagram) {
  char time[32];
  std::snprintf(time, sizeof time, "%.3f ", std::max(0.0, datagram.arrival_s));
  std::string line = time;
  const size_t size = std::min(datagram.bytes.size(), kMostDatagramBytes);
  for (size_t i = 0; i < size; ++i) {
    const auto c = static_cast<unsigned char>(datagram.bytes[i]);
    if (c == '\\') {
      line += "\\\\";
    } else if (c == '\n') {
      line += "\\n";
    } else if (c == '\t' || (c >= 0x20 && c < 0x7F)) {
      line += static_cast<char>(c);
    } else {
      line += "\\x";
      line += kHex[c >> 4];
      line += kHex[c & 0xF];
    }
  }
  line += '\n';
  return line;
}

bool read_recording(std::string_view text, std::vector<Datagram>* datagrams, std::string* error) {
  datagrams->clear();
  size_t number = 0, position = 0;
  double last_time = 0.0;
  while (position < text.size()) {
    const size_t end = std::min(text.find('\n', position), text.size());
    const std::string_view line = text.substr(position, end - position);
    position = end + 1;
    ++number;
    if (line.size() > kMostRecordingLine) {
      *error = line_fault(number, "longer than " + std::to_string(kMostRecordingLine) + " bytes");
      return false;
    }
    if (number == 1) {
      if (line != kRecordingHeader) {
        *error = line_fault(1, "not a feed recording: the first line is not " + std::string(kRecordingHeader));
        return false;
      }
      continue;
    }
    if (end == text.size()) {
      *error = line_fault(number, "cut short: no newline at its end");
      return false;
    }
    const size_t space = line.find(' ');
    const std::string_view time = line.substr(0, space == std::string_view::npos ? line.size() : space);
    const size_t point = time.find('.');
    bool time_ok = space != std::string_view::npos && point != std::string_view::npos &&
                   point > 0 && point <= 9 && time.size() == point + 4;
    for (size_t i = 0; time_ok && i < time.size(); ++i)
      time_ok = i == point || (time[i] >= '0' && time[i] <= '9');
    double seconds = 0.0;
    if (time_ok) std::from_chars(time.data(), time.data() + time.size(), seconds);
    if (!time_ok) {
      *error = line_fault(number, "no arrival time in seconds with three decimals and a space");
      return false;
    }
    if (seconds < last_time) {
      *error = line_fault(number, "arrival time before the line above's");
      return false;
    }
    last_time = seconds;
    Datagram datagram;
    datagram.arrival_s = seconds;
    const std::string_view bytes = line.substr(space + 1);
    for (size_t i = 0; i < bytes.size(); ++i) {
      const auto c = static_cast<unsigned char>(bytes[i]);
      if (c != '\\') {
        if (c != '\t' && (c < 0x20 || c >= 0x7F)) {
          *error = line_fault(number, "a byte outside printable ASCII not written as \\xHH");
          return false;
        }
        datagram.bytes += static_cast<char>(c);
        continue;
      }
      const char kind = i + 1 < bytes.size() ? bytes[i + 1] : '\0';
      if (kind == '\\' || kind == 'n') {
        datagram.bytes += kind == 'n' ? '\n' : '\\';
        ++i;
      } else if (kind == 'x' && i + 3 < bytes.size() + 0 && hex_value(bytes[i + 2]) >= 0 &&
                 hex_value(bytes[i + 3]) >= 0) {
        datagram.bytes += static_cast<char>(hex_value(bytes[i + 2]) * 16 + hex_value(bytes[i + 3]));
        i += 3;
      } else {
        *error = line_fault(number, "a backslash not followed by \\, n or xHH (lower-case hex)");
        return false;
      }
    }
    if (datagram.bytes.size() > kMostDatagramBytes) {
      *error = line_fault(number, "a datagram longer than " + std::to_string(kMostDatagramBytes) + " bytes");
      return false;
    }
    datagrams->push_back(std::move(datagram));
  }
  if (number == 0) {
    *error = line_fault(1, "empty: not a feed recording");
    return false;
  }
  return true;
}

std::unique_ptr<DatagramSource> replay_source(std::vector<Datagram> datagrams, double speed,
                                              std::string name) {
  return std::make_unique<ReplaySource>(std::move(datagrams), speed, std::move(name));
}

bool parse_feed_address(std::string_view text, FeedAddress* address, std::string* error) {
  FeedAddress parsed;
  const size_t comma = text.find(',');
  const std::string_view udp = text.substr(0, comma);
  bool ok = udp.substr(0, 4) == "udp:" && parse_port(udp.substr(4), &parsed.udp_port);
  if (ok && comma != std::string_view::npos) {
    const std::string_view http = text.substr(comma + 1);
    ok = http.substr(0, 5) == "http:" && parse_port(http.substr(5), &parsed.http_port) &&
         parsed.http_port != parsed.udp_port;
  }
  if (!ok) {
    *error = "--feed takes udp:PORT or udp:PORT,http:PORT (ports 1 to 65535 on 127.0.0.1, two different ones)";
    return false;
  }
  *address = parsed;
  return true;
}

// ---- The session -------------------------------------------------------------

FeedSession::FeedSession(std::unique_ptr<DatagramSource> source, std::unique_ptr<PropertySink> sink)
    : source_(std::move(source)), sink_(std::move(sink)) {}

FeedSession::~FeedSession() {
  detach();
  if (record_) std::fclose(record_);
}

bool FeedSession::record_to(const std::string& path, std::string* error) {
  record_ = std::fopen(path.c_str(), "wb");
  if (!record_) {
    *error = path + ": cannot write the recording";
    return false;
  }
  record_path_ = path;
  std::fprintf(record_, "%s\n", std::string(kRecordingHeader).c_str());
  return true;
}

void FeedSession::attach(panelhost::Host& host) {
  host_ = &host;
  host.set_models_skipping(flightgear_answers);
  host.set_key_event_listener([this](const panelhost::KeyEvent& event) { key_event(event); });
  host.set_before_update([this] { before_update(); });
}

void FeedSession::detach() {
  if (!host_) return;
  host_->set_models_skipping(nullptr);
  host_->set_key_event_listener(nullptr);
  host_->set_before_update(nullptr);
  host_ = nullptr;
}

void FeedSession::take_now() {
  const double panel_seconds = host_ ? double(host_->updates()) / kUpdatesPerSecond : 0.0;
  source_->take(panel_seconds, &pending_);
}

bool FeedSession::wait_for_flight(double seconds) {
  const double end = wall_seconds() + seconds;
  for (;;) {
    take_now();
    for (const Datagram& datagram : pending_) {
      FeedRecord record;
      if (decode_feed(datagram.bytes, record) == FeedError::none && record.sim_time_s > 0) return true;
    }
    if (!source_->live() || wall_seconds() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void FeedSession::before_update() {
  if (paced_ && source_->live()) {
    // The simulator's rhythm: an update every 1/18 s of the wall clock.
    const double now = wall_seconds();
    if (last_update_wall_ >= 0) {
      const double due = last_update_wall_ + 1.0 / kUpdatesPerSecond;
      if (now < due) std::this_thread::sleep_for(std::chrono::duration<double>(due - now));
    }
    last_update_wall_ = std::max(now, last_update_wall_ + 1.0 / kUpdatesPerSecond);
  }
  take_now();
  const FeedRecord* newest = nullptr;
  uint64_t good = 0;
  FeedRecord record = current_;
  FeedRecord decoded;
  for (const Datagram& datagram : pending_) {
    ++datagrams_;
    if (record_ && !record_failed_) record_failed_ = std::fputs(recording_line(datagram).c_str(), record_) < 0;
    decoded = current_;
    if (decoder_.decode(datagram.bytes, decoded) != FeedError::none) continue;
    if (!(decoded.sim_time_s > 0)) {
      ++waiting_;
      continue;
    }
    record = decoded;
    newest = &record;
    ++good;
    if (source_->live()) undrawn_arrivals_.push_back(datagram.arrival_s);
  }
  pending_.clear();
  if (record_) std::fflush(record_);
  if (!newest || !host_) return;
  ++applied_;
  superseded_ += good - 1;
  current_ = record;
  // What was asked and not yet seen in the feed stays the base of the next
  // step for a while; what FlightGear shows replaces it.
  asked_ = current_;
  const double now = wall_seconds();
  std::erase_if(asks_, [&](const Ask& ask) {
    return change_shown(current_, ask.change) || now - ask.wall_s > kMostAskSeconds;
  });
  for (const Ask& ask : asks_) apply_change(asked_, ask.change);
  for (const TokenValue& value : token_values(current_)) {
    if (value.is_word)
      host_->set_word(value.token, value.word);
    else
      host_->set_number(value.token, value.number);
  }
}

void FeedSession::frame_drawn() {
  if (undrawn_arrivals_.empty()) return;
  const double now = source_->now();
  for (double arrival : undrawn_arrivals_) {
    if (latencies_ms_.size() >= kMostLatencySamples) latencies_ms_.erase(latencies_ms_.begin());
    latencies_ms_.push_back((now - arrival) * 1000.0);
  }
  undrawn_arrivals_.clear();
}

void FeedSession::key_event(const panelhost::KeyEvent& event) {
  if (!sink_) return;
  const PropertyChanges changes = property_changes(event.id, event.value, asked_);
  for (size_t i = 0; i < changes.count; ++i) send(changes.changes[i]);
}

void FeedSession::send(const PropertyChange& change) {
  if (!sink_) return;
  apply_change(asked_, change);
  if (asks_.size() >= kMostAsks) asks_.erase(asks_.begin());
  if (!change_shown(current_, change)) asks_.push_back({change, wall_seconds()});
  sink_->send(change);
}

FeedLatency FeedSession::latency() const {
  FeedLatency out;
  if (latencies_ms_.empty()) return out;
  std::vector<double> sorted = latencies_ms_;
  std::sort(sorted.begin(), sorted.end());
  out.count = sorted.size();
  out.median_ms = sorted[sorted.size() / 2];
  out.p95_ms = sorted[std::min(sorted.size() - 1, sorted.size() * 95 / 100)];
  out.max_ms = sorted.back();
  return out;
}

std::string FeedSession::summary() const {
  char text[512];
  int n = std::snprintf(text, sizeof text, "feed %s: %llu datagrams, %llu applied, %llu skipped as malformed",
                        source_->name().c_str(), static_cast<unsigned long long>(datagrams_),
                        static_cast<unsigned long long>(applied_),
                        static_cast<unsigned long long>(skipped()));
  auto more = [&](const char* format, auto... values) {
    if (n >= 0 && size_t(n) < sizeof text) n += std::snprintf(text + n, sizeof text - n, format, values...);
  };
  if (superseded_)
    more(", %llu superseded by a newer one before the next update", static_cast<unsigned long long>(superseded_));
  if (waiting_) more(", %llu before FlightGear flew", static_cast<unsigned long long>(waiting_));
  if (sink_)
    more(", changes: %llu answered, %llu failed", static_cast<unsigned long long>(sink_->answered()),
         static_cast<unsigned long long>(sink_->failed()));
  const FeedLatency l = latency();
  if (l.count) more(", arrival to drawn median %.1f ms, 95%% %.1f ms, max %.1f ms", l.median_ms, l.p95_ms, l.max_ms);
  if (record_failed_) more(", recording to %s failed", record_path_.c_str());
  return text;
}

}  // namespace panelfeed
