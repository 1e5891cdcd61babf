#include "radio_format.h"

namespace radio {

namespace {

// Every readout format (radio_format.h) is checked, as it is written, to be
// one this formatter reads exactly as printf does.
static_assert(hex_format_takes(FREQUENCY_FORMAT) == 2);
static_assert(hex_format_takes(TRANSPONDER_FORMAT) == 1);
static_assert(hex_format_takes(ADF_SHORT_FORMAT) == 1);
static_assert(hex_format_takes(ADF_LONG_FORMAT) == 3);

}  // namespace

void format_hex(char* buffer, int characters, const char* format, const uint32_t* values,
                int count) {
  // Characters past the readout's count are dropped, not written.
  const int room = characters > 0 ? characters : 0;
  int length = 0;
  auto put = [&](char c) {
    if (length < room) buffer[length] = c;
    ++length;
  };
  int next = 0;
  for (const char* f = format; *f; ++f) {
    if (*f != '%') {
      put(*f);
      continue;
    }
    ++f;
    if (*f == '%') {
      put('%');
      continue;
    }
    bool zero_pad = false;
    while (*f == '0') {
      zero_pad = true;
      ++f;
    }
    int width = 0;
    while (*f >= '0' && *f <= '9') width = width * 10 + (*f++ - '0');
    if (*f != 'x') break;  // refused at compile time for every format in use
    uint32_t value = next < count ? values[next] : 0;
    ++next;
    char digits[8];
    int n = 0;
    do {
      digits[n++] = "0123456789abcdef"[value & 0xF];
      value >>= 4;
    } while (value);
    for (int pad = n; pad < width; ++pad) put(zero_pad ? '0' : ' ');
    while (n) put(digits[--n]);
  }
  buffer[length < room ? length : room] = '\0';
}

}  // namespace radio
