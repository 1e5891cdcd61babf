#include "playback.h"

namespace panelhost::sound {

Playback::Playback(const WaveFormat& format, uint32_t length_bytes)
    : frame_bytes_(format.block_align ? format.block_align : 1),
      frames_(length_bytes / frame_bytes_),
      rate_(format.samples_per_second ? format.samples_per_second : kTrackRate) {}

uint64_t Playback::frames_since_play(uint64_t update) const {
  if (update <= played_at_) return 0;
  return (update - played_at_) * rate_ / kUpdatesPerSecond;
}

bool Playback::playing(uint64_t update) const {
  if (!playing_) return false;
  return looping_ || start_frame_ + frames_since_play(update) < frames_;
}

uint32_t Playback::frame(uint64_t update) const {
  if (!playing_ || frames_ == 0) return start_frame_;
  const uint64_t reached = start_frame_ + frames_since_play(update);
  if (looping_) return uint32_t(reached % frames_);
  return reached < frames_ ? uint32_t(reached) : 0;
}

uint64_t Playback::end_update() const {
  const uint64_t left = frames_ > start_frame_ ? frames_ - start_frame_ : 0;
  // The first update U with (U - played_at) * rate / 18 >= left.
  return played_at_ + (left * kUpdatesPerSecond + rate_ - 1) / rate_;
}

// A one-shot that has run out is stopped at 0 from then on.
void Playback::settle(uint64_t update) {
  if (playing_ && !playing(update)) {
    playing_ = false;
    start_frame_ = 0;
  }
}

void Playback::play(uint64_t update, bool looping) {
  settle(update);
  start_frame_ = frame(update);
  played_at_ = update;
  playing_ = true;
  looping_ = looping;
}

void Playback::stop(uint64_t update) {
  settle(update);
  start_frame_ = frame(update);
  playing_ = false;
}

void Playback::set_position(uint64_t update, uint32_t byte) {
  settle(update);
  start_frame_ = byte / frame_bytes_;
  if (start_frame_ > frames_) start_frame_ = frames_;
  played_at_ = update;
}

}  // namespace panelhost::sound
