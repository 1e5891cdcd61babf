// The wave walk on arbitrary bytes of arbitrary length. libFuzzer hands the
// bytes in a buffer of exactly that size, so the address sanitizer sees any
// read past them; every result must point inside them.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "wave.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

void walk(const uint8_t* bytes, uint32_t size, bool want_format, bool want_data, bool want_length) {
  const uint8_t* format = reinterpret_cast<const uint8_t*>(1);
  const uint8_t* data = reinterpret_cast<const uint8_t*>(1);
  uint32_t length = 0xDEADBEEF;
  int found = wave_parse(bytes, size, want_format ? &format : nullptr, want_data ? &data : nullptr,
                         want_length ? &length : nullptr);
  const uint8_t* end = bytes + size;
  if (want_format) {
    // A format is the first "fmt " body of at least 14 bytes, whole inside.
    require(!format || (format >= bytes + 20 && format + WAVE_FORMAT_MINIMUM <= end));
    if (format) {
      uint32_t body;
      std::memcpy(&body, format - 4, 4);
      require(body >= WAVE_FORMAT_MINIMUM && format + body <= end);
    }
  }
  if (want_data) require(!data || (data >= bytes + 20 && data <= end));
  if (want_data && want_length && data) require(length <= uint32_t(end - data));
  if (want_length && !want_data) require(length <= size);
  if (found) {
    require(found == 1);
    require(!want_format || format);
    require(!want_data || data);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  const uint32_t n = static_cast<uint32_t>(size);
  for (int asked = 0; asked < 8; ++asked) walk(bytes, n, asked & 1, asked & 2, asked & 4);
  // No bytes at all, and a null pointer with a size, are refused outright.
  require(wave_parse(nullptr, n, nullptr, nullptr, nullptr) == 0);
  return 0;
}
