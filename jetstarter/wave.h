// The RIFF/WAVE walk: finds the format block and the sample data of a wave
// file held in memory, without copying. Plain code on plain bytes, so it
// builds and is tested without the platform.
#pragma once

#include <cstdint>

constexpr uint32_t RIFF_ID = 0x46464952;  // "RIFF"
constexpr uint32_t WAVE_ID = 0x45564157;  // "WAVE"
constexpr uint32_t FMT_ID = 0x20746D66;   // "fmt "
constexpr uint32_t DATA_ID = 0x61746164;  // "data"

// The format fields without bits per sample: a shorter "fmt " body is no
// usable format.
constexpr uint32_t WAVE_FORMAT_MINIMUM = 14;

// Walks the chunks of the wave file in bytes[0, size). Each result pointer
// may be null (not asked for); the ones given are emptied first, then set to
// point into the bytes: format = the first "fmt " body, data and length =
// the first non-empty "data" body and its length. Returns 1 when every
// result asked for was found.
//
// The walk never reads outside the bytes: it ends at the smaller of size and
// 8 + the RIFF size, and a chunk header or body that would reach past that
// end is not read. Fewer than 12 bytes give empty results.
int wave_parse(const uint8_t* bytes, uint32_t size, const uint8_t** format,
               const uint8_t** data, uint32_t* length);
