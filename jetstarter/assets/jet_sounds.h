// The starter's four sounds, synthesised: a switch click, the starter's
// spool-up, the running engine's roar (a seamless loop) and the spool-down.
// Plain arithmetic only (no math library, fixed seeds), so every build
// writes the same bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace jet_sounds {

constexpr uint32_t SAMPLE_RATE = 22050;
// Sample counts the resources are laid out for.
constexpr uint32_t CLICK_SAMPLES = 438;     // 8-bit
constexpr uint32_t SPOOL_SAMPLES = 176295;  // 16-bit
constexpr uint32_t ROAR_SAMPLES = 35412;
constexpr uint32_t DOWN_SAMPLES = 156247;

std::vector<uint8_t> click();    // unsigned 8-bit samples
std::vector<int16_t> spool();
std::vector<int16_t> roar();
std::vector<int16_t> down();

// A complete RIFF/WAVE file: "fmt " (16 bytes, or 18 with a zero extension
// size when extended), "fact" (the sample count), "data".
std::vector<uint8_t> wave_file(const void* samples, uint32_t sample_count, uint16_t bits,
                               bool extended_format);

}  // namespace jet_sounds
