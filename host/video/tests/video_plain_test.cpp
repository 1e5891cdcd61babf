// The video's plain parts: which file names make which format, the command
// line a Windows child (or, under Wine, a Linux program) splits back into
// the arguments it was built from, the log's line, and where sounds start
// and stop on a made-up sound log.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "video.h"

namespace {

using namespace panelhost;
using namespace panelhost::video;

TEST(VideoFormat, ChosenByTheExtensionOfTheFileNameAnyCase) {
  struct Case {
    const char* file;
    std::optional<Format> format;
  };
  // The extension is what follows the last dot of the last path part, taken whole: start.mp4.bak
  // counts as .bak, the dot in film.mp4/start belongs to a folder, and .mp4x must not pass for
  // .mp4.
  const Case cases[] = {
      {"start.mp4", Format::mp4},      {"C:\\out\\START.MP4", Format::mp4},
      {"/tmp/a.b/start.gif", Format::gif}, {"start.apng", Format::apng},
      {"start.png", Format::apng},     {"start.WebP", Format::webp},
      {"start.avi", std::nullopt},     {"start", std::nullopt},
      {"start.mp4.bak", std::nullopt}, {"film.mp4/start", std::nullopt},
      {".mp4x", std::nullopt},
  };
  for (const Case& c : cases) {
    // A fresh string per case, so that a message left by one refused name cannot fail the next
    // accepted one.
    std::string error;
    EXPECT_EQ(format_for(c.file, &error), c.format) << c.file;
    EXPECT_EQ(error.empty(), c.format.has_value()) << c.file << ": " << error;
  }
  std::string error;
  // The message quotes the refused extension in lower case, though the name has it in capitals.
  format_for("clip.AVI", &error);
  EXPECT_NE(error.find("not \".avi\""), std::string::npos) << error;
  EXPECT_NE(error.find(".mp4"), std::string::npos) << error;
  EXPECT_TRUE(format_info(Format::mp4).with_sound);
  EXPECT_FALSE(format_info(Format::gif).with_sound);
}

TEST(VideoFormat, FfmpegGetsEachPathAsOneArgumentAndTheSoundOnlyForMp4) {
  const std::string odd = "/tmp/a b; $HOME & 'q'.mp4";
  for (Format format : {Format::mp4, Format::gif, Format::apng, Format::webp}) {
    // The pattern arrives with its folder's % already doubled and must pass through untouched;
    // doubling again here would also spoil the %05d that numbers the frames.
    const auto a = ffmpeg_arguments(format, "/tmp/f%%/frame-%05d.png", 3, "/tmp/t.wav", odd);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a.back(), odd);
    const bool sound = std::find(a.begin(), a.end(), "/tmp/t.wav") != a.end();
    EXPECT_EQ(sound, format == Format::mp4);
    // The search stops at the first -i, so the frames have to be the first input, ahead of any
    // sound track.
    const auto input = std::find(a.begin(), a.end(), "-i");
    ASSERT_NE(input, a.end());
    EXPECT_EQ(*(input + 1), "/tmp/f%%/frame-%05d.png");
    EXPECT_NE(std::find(a.begin(), a.end(), "-framerate"), a.end());
  }
  EXPECT_EQ(escape_pattern("C:/100%/x"), "C:/100%%/x");
}

// What CommandLineToArgvW (the C runtime's rules, which Wine follows for a
// Linux program's argv too) makes of the line.
std::vector<std::string> split_back(const std::string& line) {
  // Widening char by char, and narrowing the same way below, holds only for ASCII, so the
  // arguments tried here must stay ASCII.
  const std::wstring wide(line.begin(), line.end());
  int count = 0;
  // The first word is split by simpler rules, without backslash escapes, so each list must begin
  // with a plain program name such as sh.
  LPWSTR* argv = CommandLineToArgvW(wide.c_str(), &count);
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    std::wstring w = argv[i];
    out.emplace_back(w.begin(), w.end());
  }
  // The pointers and their strings are one block, so one call frees them all, after the loop has
  // copied them.
  LocalFree(argv);
  return out;
}

TEST(VideoCommandLine, SplitsBackIntoExactlyTheArguments) {
  // An empty argument vanishes unless quoted. Two backslashes at the end of an argument with
  // blanks must become four, or they would escape the closing quote's meaning.
  const std::vector<std::string> arguments = {
      "sh", "-c", "status=$1; \"$@\" >\"$out\" 2>&1; echo $? >\"$status\"",
      "", "a b", "a\"b", "a\\b", "a\\\\\"b", "trailing\\", "trailing two\\\\",
      "tab\there", "$HOME;x&y|z", "ends with a blank ", "\\\\server\\share\\", "\"",
  };
  EXPECT_EQ(split_back(windows_command_line(arguments)), arguments);
  EXPECT_EQ(windows_command_line({"ffmpeg", "-i", "x"}), "ffmpeg -i x");
}

TEST(VideoLog, OneLineNamesTheFrameUpdateTickKeysSoundsAndVariables) {
  FrameFacts facts;
  facts.update = 102;
  facts.tick = 1103;
  // Values are stored unsigned but logged signed: 0xFFFFFC00 is 0x400 below 2^32, hence -1024.
  facts.keys = {{0x1018E, 0}, {0x100AA, 0xFFFFFC00}};
  facts.named = {{"start2_light", 1}, {"startvolts2_on", 1}};
  facts.variables = {{"engine2_speed", "0"}, {"com_frequency", "0x2280"}};
  // Frames count from 1 and updates from 0, so frame 103 shows update 102. Stopped sounds are
  // printed before started ones.
  EXPECT_EQ(log_line(103, facts, SoundChanges{{"ROAR"}, {"SPOOL"}}),
            "frame 103 update 102 tick 1103 keys 0x1018e:0 0x100aa:-1024 sounds -SPOOL +ROAR "
            "named start2_light=1 startvolts2_on=1 variables engine2_speed=0 com_frequency=0x2280");
  EXPECT_EQ(log_line(1, FrameFacts{}, SoundChanges{}),
            "frame 1 update 0 tick 0 keys - sounds - named - variables -");
}

TEST(VideoLog, SoundsStartWherePlayedAndStopWhereStoppedOrRunOut) {
  using namespace panelhost::sound;
  SoundLog log;
  // One 8-bit channel makes a frame one byte, so the size of samples is the length in frames.
  auto add = [&](const char* name, uint32_t frames) {
    SoundBuffer b;
    b.format = WaveFormat{1, 1, 22050, 22050, 1, 8};
    b.samples.assign(frames, 0x90);
    b.name = name;
    log.buffers.push_back(b);
  };
  add("SHORT", 2 * kSamplesPerUpdate);  // two updates long
  add("LOOP", kSamplesPerUpdate / 2);
  add("", kSamplesPerUpdate);
  // The buffer argument is the position in the order added above: 0 SHORT, 1 LOOP, 2 the unnamed
  // one.
  auto at = [&](uint64_t update, SoundCall call, int buffer, bool looping = false) {
    log.records.push_back({call, {update, double(update)}, nullptr, 0, buffer, looping, 0});
  };
  // Half an update long, LOOP would run out within update 1 if looping were ignored; as it loops,
  // it lasts until the STOP at 4.
  at(1, SoundCall::PLAY, 1, true);
  // Two updates from 3 fill updates 3 and 4, so SHORT's stop falls on 5.
  at(3, SoundCall::PLAY, 0);
  at(4, SoundCall::STOP, 1);
  at(6, SoundCall::PLAY, 2);

  const auto changes = sound_changes(log, 8);
  // Must end the test on a mismatch, since the loop below indexes both expected lists by this
  // size.
  ASSERT_EQ(changes.size(), 8u);
  const std::vector<std::string> none;
  const std::vector<std::vector<std::string>> started = {
      none, {"LOOP"}, none, {"SHORT"}, none, none, {"buffer2"}, none};
  const std::vector<std::vector<std::string>> stopped = {
      none, none, none, none, {"LOOP"}, {"SHORT"}, none, {"buffer2"}};
  for (size_t u = 0; u < changes.size(); ++u) {
    EXPECT_EQ(changes[u].started, started[u]) << "update " << u;
    EXPECT_EQ(changes[u].stopped, stopped[u]) << "update " << u;
  }
  EXPECT_EQ(sounds_heard(log, 0), none);
  EXPECT_EQ(sounds_heard(log, 3), (std::vector<std::string>{"LOOP", "SHORT"}));
  // LOOP is stopped in update 4 and no longer counts as heard there, while SHORT is still in its
  // second update.
  EXPECT_EQ(sounds_heard(log, 4), (std::vector<std::string>{"SHORT"}));
  EXPECT_EQ(sounds_heard(log, 5), none);
}

}  // namespace
