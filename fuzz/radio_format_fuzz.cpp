// The radio texts on any value and any character count: nothing is written
// past characters + 1 bytes (the buffer is exactly that, on the heap, so the
// address sanitizer sees one byte more), the text always ends within it, and
// a well-formed value fills the readout exactly.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "radio_format.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

uint32_t word_at(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

template <typename Write>
size_t written(int characters, Write write) {
  size_t size = characters > 0 ? size_t(characters) + 1 : 1;
  char* buffer = static_cast<char*>(std::malloc(size));
  std::memset(buffer, 'X', size);
  write(buffer, characters);
  size_t length = strnlen(buffer, size);
  require(length < size);  // terminated inside the buffer
  std::free(buffer);
  return length;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 10) return 0;
  const int characters = int(bytes[0] % 10);
  const uint32_t value = word_at(bytes + 1), digits = word_at(bytes + 5);
  const bool extended = bytes[9] & 1;

  size_t frequency = written(characters, [&](char* b, int c) { radio::frequency_text(b, c, value); });
  size_t transponder = written(characters, [&](char* b, int c) { radio::transponder_text(b, c, value); });
  size_t adf = written(characters, [&](char* b, int c) { radio::adf_text(b, c, value, extended, digits); });

  // The readouts' own counts: six for the frequencies and the ADF, four for
  // the transponder; well-formed values fill them exactly.
  if (characters == 6 && value < 0xF0000) require(frequency == 6);
  if (characters == 4 && value < 0x10000) require(transponder == 4);
  if (characters == 6 && value < 0x1000) require(adf == 6);
  require(frequency <= size_t(characters) && transponder <= size_t(characters) &&
          adf <= size_t(characters));
  return 0;
}
