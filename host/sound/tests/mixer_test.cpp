// The mixer and the play state on small made-up waves: where a sound starts
// on the timeline, that a loop has no seam, that a stop cuts, that sounds
// add up and a loud sum is limited, and the file that comes out.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "playback.h"
#include "host_sound.h"

namespace {

using namespace panelhost::sound;

constexpr WaveFormat kMono16{1, 1, 22050, 44100, 2, 16};
constexpr WaveFormat kMono8{1, 1, 22050, 22050, 1, 8};
constexpr uint32_t U = kSamplesPerUpdate;

struct Made {
  SoundLog log;
  int add(const WaveFormat& format, const std::vector<int16_t>& frames) {
    SoundBuffer b;
    b.format = format;
    for (int16_t v : frames) {
      if (format.bits_per_sample == 8) {
        b.samples.push_back(uint8_t(v));
      } else {
        b.samples.push_back(uint8_t(v));
        b.samples.push_back(uint8_t(uint16_t(v) >> 8));
      }
    }
    log.buffers.push_back(b);
    return int(log.buffers.size()) - 1;
  }
  void at(uint64_t update, SoundCall call, int buffer, bool looping = false, uint32_t position = 0) {
    log.records.push_back({call, {update, double(update)}, nullptr, 0, buffer, looping, position});
  }
};

std::vector<int16_t> constant(size_t n, int16_t v) { return std::vector<int16_t>(n, v); }
// Every frame different (up to 24000 frames), never 0, below the limiter.
std::vector<int16_t> ramp(size_t n) {
  std::vector<int16_t> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = int16_t(1 + i * 37 % 24000);
  return out;
}

size_t first_sound(const Track& t) {
  for (size_t i = 0; i < t.samples.size(); ++i)
    if (t.samples[i] != 0) return i;
  return t.samples.size();
}
size_t last_sound(const Track& t) {
  for (size_t i = t.samples.size(); i-- > 0;)
    if (t.samples[i] != 0) return i;
  return t.samples.size();
}

TEST(Mixer, ASoundStartsOnTheFirstSampleOfItsUpdateAndRunsItsLength) {
  struct Case {
    const char* what;
    WaveFormat format;
    int16_t value, heard;
    uint64_t update;
    size_t frames;
  };
  const Case cases[] = {
      {"16-bit at update 0", kMono16, 8000, 8000, 0, 3000},
      {"16-bit at update 5", kMono16, -8000, -8000, 5, 3000},
      {"8-bit, 192 is half scale", kMono8, 192, 16384, 37, 438},
      {"8-bit, 64 is minus half", kMono8, 64, -16384, 2, 1},
      {"shorter than an update", kMono16, 1000, 1000, 9, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Made m;
    int b = m.add(c.format, constant(c.frames, c.value));
    m.at(c.update, SoundCall::PLAY, b);
    Track t = mix(m.log, c.update + 10 + c.frames / U);
    EXPECT_EQ(first_sound(t), c.update * U);
    EXPECT_EQ(last_sound(t), c.update * U + c.frames - 1);
    EXPECT_EQ(t.samples[c.update * U], c.heard);
    EXPECT_EQ(t.samples[c.update * U + c.frames - 1], c.heard);
  }
}

TEST(Mixer, ALoopRepeatsWithoutASeamUntilItIsStopped) {
  Made m;
  const std::vector<int16_t> wave = ramp(1000);  // not a divisor of an update
  int b = m.add(kMono16, wave);
  m.at(1, SoundCall::PLAY, b, true);
  m.at(9, SoundCall::STOP, b);
  Track t = mix(m.log, 12);
  for (size_t n = 0; n < t.samples.size(); ++n) {
    int16_t expected = n >= 1 * U && n < 9 * U ? wave[(n - U) % wave.size()] : 0;
    ASSERT_EQ(t.samples[n], expected) << "sample " << n;
  }
}

TEST(Mixer, PlayRewindAndReleaseDoWhatTheDeviceDoes) {
  const std::vector<int16_t> wave = ramp(5 * U);
  struct Step {
    uint64_t update;
    SoundCall call;
    bool looping;
    uint32_t position;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    // Per update of the track: -1 silent, else the frame heard first.
    std::vector<int64_t> frames;
  };
  const Case cases[] = {
      {"a stop keeps the position, the next play goes on from it",
       {{1, SoundCall::PLAY}, {3, SoundCall::STOP}, {5, SoundCall::PLAY}},
       {-1, 0, U, -1, -1, 2 * U, 3 * U, 4 * U, -1}},
      {"stopped and rewound, the next play starts over",
       {{1, SoundCall::PLAY}, {3, SoundCall::STOP}, {3, SoundCall::REWIND, false, 0}, {4, SoundCall::PLAY}},
       {-1, 0, U, -1, 0, U, 2 * U, 3 * U, 4 * U, -1}},
      {"a rewind while playing jumps",
       {{0, SoundCall::PLAY}, {2, SoundCall::REWIND, false, 2 * 4 * U}},
       {0, U, 4 * U, -1}},
      {"a one-shot that ran out starts over",
       {{0, SoundCall::PLAY}, {6, SoundCall::PLAY}},
       {0, U, 2 * U, 3 * U, 4 * U, -1, 0, U}},
      {"a released buffer goes silent",
       {{0, SoundCall::PLAY, true}, {2, SoundCall::RELEASE}},
       {0, U, -1, -1}},
      {"a play while playing changes only the looping",
       {{0, SoundCall::PLAY}, {2, SoundCall::PLAY, true}},
       {0, U, 2 * U, 3 * U, 4 * U, 0, U}},
      {"a loop runs to the end of the track", {{0, SoundCall::PLAY, true}}, {0, U, 2 * U, 3 * U, 4 * U, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Made m;
    int b = m.add(kMono16, wave);
    for (const Step& s : c.steps) m.at(s.update, s.call, b, s.looping, s.position);
    Track t = mix(m.log, c.frames.size());
    ASSERT_EQ(t.samples.size(), c.frames.size() * U);
    for (size_t u = 0; u < c.frames.size(); ++u) {
      if (c.frames[u] < 0) {
        EXPECT_EQ(t.samples[u * U], 0) << "update " << u;
        EXPECT_EQ(t.samples[u * U + U - 1], 0) << "update " << u;
      } else {
        EXPECT_EQ(t.samples[u * U], wave[c.frames[u]]) << "update " << u;
        EXPECT_EQ(t.samples[u * U + U - 1], wave[c.frames[u] + U - 1]) << "update " << u;
      }
    }
  }
}

TEST(Mixer, OverlappingSoundsAddUpAndALoudSumIsBentNotWrapped) {
  Made m;
  int a = m.add(kMono16, constant(4 * U, 3000));
  int b = m.add(kMono16, constant(4 * U, 5000));
  m.at(0, SoundCall::PLAY, a);
  m.at(2, SoundCall::PLAY, b);
  Track t = mix(m.log, 7);
  EXPECT_EQ(t.samples[U], 3000);
  EXPECT_EQ(t.samples[2 * U], 8000);
  EXPECT_EQ(t.samples[4 * U - 1], 8000);
  EXPECT_EQ(t.samples[4 * U], 5000);
  EXPECT_EQ(t.limited_samples, 0u);

  // Three sounds at 0.6, 0.6 + 0.6 and 0.6 * 3 of full scale: below the
  // knee untouched, above it ever closer to full scale, never past it.
  Made loud;
  for (int i = 0; i < 3; ++i) {
    loud.at(i, SoundCall::PLAY, loud.add(kMono16, constant((3 - i) * U, 19661)));
    loud.at(4 + i, SoundCall::PLAY, loud.add(kMono16, constant((3 - i) * U, -19661)));
  }
  Track l = mix(loud.log, 7);
  EXPECT_EQ(l.samples[0], 19661);
  EXPECT_GT(l.samples[U], 0.75 * 32768);
  EXPECT_GT(l.samples[2 * U], l.samples[U]);
  EXPECT_LE(l.samples[2 * U], 32767);
  EXPECT_LT(l.samples[2 * U], 32767);  // bent, not cut flat
  EXPECT_EQ(l.samples[4 * U], -19661);
  EXPECT_LT(l.samples[6 * U], l.samples[5 * U]);
  EXPECT_LT(l.samples[6 * U], 0);
  EXPECT_EQ(l.limited_samples, uint64_t(2 * 2 * U));
}

TEST(Mixer, OtherRatesAndChannelsAreConvertedAndUnplayableFormatsNamed) {
  Made m;
  // 11025 Hz: every frame lasts two track samples, the one between
  // interpolated.
  int slow = m.add({1, 1, 11025, 22050, 2, 16}, {1000, 3000, 5000});
  // Stereo 16-bit: the two channels averaged.
  int stereo = m.add({1, 2, 22050, 88200, 4, 16}, {4000, 2000, 4000, 2000});
  int float32 = m.add({3, 1, 22050, 88200, 4, 32}, {1, 2, 3, 4});
  m.at(0, SoundCall::PLAY, slow);
  m.at(1, SoundCall::PLAY, stereo);
  m.at(1, SoundCall::PLAY, float32);
  Track t = mix(m.log, 3);
  EXPECT_EQ(std::vector<int16_t>(t.samples.begin(), t.samples.begin() + 7),
            (std::vector<int16_t>{1000, 2000, 3000, 4000, 5000, 2500, 0}));
  EXPECT_EQ(t.samples[U], 3000);
  EXPECT_EQ(t.samples[U + 1], 3000);
  EXPECT_EQ(t.samples[U + 2], 0);
  EXPECT_EQ(t.unplayable, std::vector<int>{float32});
}

TEST(Playback, AOneShotEndsWhenItsLengthHasPassedOnTheHostsClock) {
  // 2.5 updates long at 22050 Hz, played at update 10.
  Playback p(kMono16, 2 * (2 * U + U / 2));
  EXPECT_FALSE(p.playing(10));
  p.play(10, false);
  EXPECT_TRUE(p.playing(10));
  EXPECT_TRUE(p.playing(12));
  EXPECT_EQ(p.position(12), 2 * 2 * U);
  EXPECT_FALSE(p.playing(13));
  EXPECT_EQ(p.position(13), 0u);
  EXPECT_EQ(p.end_update(), 13u);

  Playback loop(kMono8, U);
  loop.play(3, true);
  EXPECT_TRUE(loop.playing(3 + 1000));
  EXPECT_TRUE(loop.looping());
  loop.stop(5);
  EXPECT_FALSE(loop.playing(5));
  EXPECT_EQ(loop.position(9), 0u);  // two whole loops

  Playback half(kMono8, 2 * U);
  half.play(0, false);
  half.stop(1);
  EXPECT_EQ(half.position(7), U);
  half.play(7, false);
  EXPECT_TRUE(half.playing(7));
  EXPECT_FALSE(half.playing(8));
  half.set_position(8, 5);  // run out, then moved: still stopped
  EXPECT_FALSE(half.playing(8));
  EXPECT_EQ(half.position(9), 5u);
}

// ------------------------------------------------------------ wave files

uint32_t word_at(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

TEST(WaveFile, TheTrackIsWrittenAs22050HzMono16BitPcm) {
  Track t;
  t.samples = {0, 1, -1, 32767, -32768};
  const std::string path = "mixer_test_track.wav";
  std::string error;
  ASSERT_TRUE(write_wave_file(path, t, &error)) << error;
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_TRUE(f);
  std::vector<uint8_t> b(100);
  b.resize(std::fread(b.data(), 1, b.size(), f));
  std::fclose(f);
  std::remove(path.c_str());
  ASSERT_EQ(b.size(), 44u + 10u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  EXPECT_EQ(word_at(b, 4), b.size() - 8);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(word_at(b, 16), 16u);
  EXPECT_EQ(word_at(b, 20), 1u | 1u << 16);  // PCM, mono
  EXPECT_EQ(word_at(b, 24), 22050u);
  EXPECT_EQ(word_at(b, 28), 44100u);
  EXPECT_EQ(word_at(b, 32), 2u | 16u << 16);
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  EXPECT_EQ(word_at(b, 40), 10u);
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 44, b.end()),
            (std::vector<uint8_t>{0, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x80}));

  EXPECT_FALSE(write_wave_file("no/such/folder/x.wav", t, &error));
  EXPECT_NE(error.find("no/such/folder/x.wav"), std::string::npos);
}

std::vector<uint8_t> riff(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& chunks,
                          int size_change = 0) {
  std::vector<uint8_t> body = {'W', 'A', 'V', 'E'};
  for (auto& [id, bytes] : chunks) {
    body.insert(body.end(), id.begin(), id.end());
    const uint32_t n = uint32_t(bytes.size());
    for (int i = 0; i < 4; ++i) body.push_back(uint8_t(n >> (8 * i)));
    body.insert(body.end(), bytes.begin(), bytes.end());
    if (n & 1) body.push_back(0);
  }
  std::vector<uint8_t> file = {'R', 'I', 'F', 'F'};
  const uint32_t n = uint32_t(body.size() + size_change);
  for (int i = 0; i < 4; ++i) file.push_back(uint8_t(n >> (8 * i)));
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

TEST(WaveFile, TheSampleDataOfAWaveInMemoryIsFoundByItsChunks) {
  const std::vector<uint8_t> fmt = {1, 0, 1, 0, 0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0};
  const std::vector<uint8_t> data = {1, 2, 3, 4, 5, 6};
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    bool found;
  };
  const Case cases[] = {
      {"format then data", riff({{"fmt ", fmt}, {"data", data}}), true},
      {"an odd chunk before, padded", riff({{"fmt ", fmt}, {"fact", {1, 2, 3}}, {"data", data}}), true},
      {"no data", riff({{"fmt ", fmt}}), false},
      {"no format", riff({{"data", data}}), false},
      {"data past the RIFF's end", riff({{"fmt ", fmt}, {"data", data}}, -2), false},
      {"not RIFF", std::vector<uint8_t>(40, 'x'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint8_t* at = nullptr;
    uint32_t length = 0;
    WaveFormat format;
    ASSERT_EQ(wave_data(c.file.data(), c.file.size(), &at, &length, &format), c.found);
    if (!c.found) continue;
    EXPECT_EQ(std::vector<uint8_t>(at, at + length), data);
    EXPECT_EQ(format.samples_per_second, 22050u);
    EXPECT_EQ(format.block_align, 2);
    EXPECT_EQ(format.bits_per_sample, 16);
  }
}

}  // namespace
