// A text buffer for a readout under test, fenced by guard bytes on both
// sides, so a callback that writes one byte too many, or before the buffer,
// is caught.
#pragma once

#include <cstring>
#include <string>

#include "panel.h"

class GuardedBuffer {
 public:
  static constexpr unsigned char GUARD = 0xA5;
  static constexpr size_t FENCE = 16;

  // Room for the readout's characters and the NUL, as the host allocates it.
  explicit GuardedBuffer(StringElement& readout) : readout_(readout) {
    capacity_ = size_t(readout.character_count) + 1;
    std::memset(bytes_, GUARD, sizeof bytes_);
    std::memset(text(), 0, capacity_);  // empty, as the host hands it over
    readout.text = text();
  }
  ~GuardedBuffer() { readout_.text = nullptr; }

  char* text() { return reinterpret_cast<char*>(bytes_ + FENCE); }
  // The text up to its NUL, or the whole buffer if it has none.
  std::string contents() { return std::string(text(), strnlen(text(), capacity_)); }
  bool terminated() { return std::memchr(text(), 0, capacity_) != nullptr; }
  bool fences_intact() const {
    for (size_t i = 0; i < sizeof bytes_; ++i) {
      const bool inside = i >= FENCE && i < FENCE + capacity_;
      if (!inside && bytes_[i] != GUARD) return false;
    }
    return true;
  }

 private:
  StringElement& readout_;
  size_t capacity_;
  unsigned char bytes_[FENCE + 32 + FENCE];
};
