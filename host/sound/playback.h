// One buffer's play state on the host's clock; the device answers GetStatus
// and GetCurrentPosition from it, and the mixer replays the records through
// it, so both agree on when a sound ends.
#pragma once

#include <cstdint>

#include "host_sound.h"

namespace panelhost::sound {

// As DirectSound keeps it: a play runs from the current position at the
// wave's own rate; a one-shot stops at its end and its position goes back
// to 0; a loop wraps; a stop keeps the position reached.
class Playback {
 public:
  Playback(const WaveFormat& format, uint32_t length_bytes);
  void play(uint64_t update, bool looping);
  void stop(uint64_t update);
  void set_position(uint64_t update, uint32_t byte);
  bool playing(uint64_t update) const;
  bool looping() const { return playing_ && looping_; }
  uint32_t frame(uint64_t update) const;  // the position, in frames
  uint32_t position(uint64_t update) const { return frame(update) * frame_bytes_; }
  uint32_t frames() const { return frames_; }
  uint32_t frame_bytes() const { return frame_bytes_; }
  uint32_t rate() const { return rate_; }
  // The first update at which a one-shot played now has ended.
  uint64_t end_update() const;

 private:
  uint64_t frames_since_play(uint64_t update) const;
  void settle(uint64_t update);
  uint32_t frame_bytes_, frames_, rate_;
  bool playing_ = false, looping_ = false;
  uint64_t played_at_ = 0;
  uint32_t start_frame_ = 0;  // playing: where the play began; stopped: the position
};

}  // namespace panelhost::sound
