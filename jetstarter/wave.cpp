#include "wave.h"

namespace {

uint32_t read_word(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

int wave_parse(const uint8_t* bytes, uint32_t size, const uint8_t** format,
               const uint8_t** data, uint32_t* length) {
  if (format) *format = nullptr;
  if (data) *data = nullptr;
  if (length) *length = 0;
  if (!bytes || size < 12) return 0;
  if (read_word(bytes) != RIFF_ID || read_word(bytes + 8) != WAVE_ID) return 0;

  // Offsets, not addresses, and 64-bit sums: a RIFF size or chunk length of
  // 0xFFFFFFFF cannot wrap past the end of the resource.
  const uint64_t riff_end = 8 + uint64_t(read_word(bytes + 4));
  const uint64_t end = riff_end < size ? riff_end : size;
  uint64_t position = 12;
  while (position + 8 <= end) {
    const uint32_t id = read_word(bytes + position);
    const uint32_t chunk_length = read_word(bytes + position + 4);
    const uint64_t body = position + 8;
    if (body + chunk_length > end) return 0;  // a body cut off is not read
    if (id == FMT_ID && format && !*format) {
      if (chunk_length < WAVE_FORMAT_MINIMUM) return 0;
      *format = bytes + body;
      if ((!data || *data) && (!length || *length)) return 1;
    } else if (id == DATA_ID && ((data && !*data) || (length && !*length))) {
      if (data) *data = bytes + body;
      if (length) *length = chunk_length;
      if (!format || *format) return 1;
    }
    position = body + ((uint64_t(chunk_length) + 1) & ~uint64_t(1));
  }
  return 0;
}
