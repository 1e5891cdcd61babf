// The plain part of the video: formats, ffmpeg's arguments, the log, and the
// recorder that gathers frames in a temporary folder.
#include "video.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

namespace panelhost::video {

namespace fs = std::filesystem;

namespace {

constexpr FormatInfo kFormats[] = {
    {Format::mp4, ".mp4", true},
    {Format::gif, ".gif", false},
    {Format::apng, ".apng", false},
    {Format::apng, ".png", false},
    {Format::webp, ".webp", false},
};

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string buffer_name(const sound::SoundLog& log, int buffer) {
  const std::string& name = log.buffers[static_cast<size_t>(buffer)].name;
  return name.empty() ? "buffer" + std::to_string(buffer) : name;
}

}  // namespace

std::optional<Format> format_for(const std::string& file, std::string* error) {
  const size_t slash = file.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  const std::string extension = dot == std::string::npos ? "" : lower(name.substr(dot));
  for (const FormatInfo& info : kFormats)
    if (extension == info.extension) return info.format;
  *error = file + ": a video is .mp4 (H.264 and AAC sound), or an animated .gif, .apng (.png) or "
                  ".webp without sound; not " +
           (extension.empty() ? std::string("a name without an extension") : "\"" + extension + "\"");
  return std::nullopt;
}

const FormatInfo& format_info(Format format) {
  for (const FormatInfo& info : kFormats)
    if (info.format == format) return info;
  return kFormats[0];
}

std::string log_path_for(const std::string& video_file) { return video_file + ".log"; }

std::string escape_pattern(const std::string& path) {
  std::string out;
  for (char c : path) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

std::vector<std::string> ffmpeg_arguments(Format format, const std::string& frame_pattern,
                                          int frame_count, const std::string& wave,
                                          const std::string& out) {
  const std::string rate = std::to_string(kFramesPerSecond);
  std::vector<std::string> a = {"-hide_banner", "-nostdin", "-loglevel", "error", "-y",
                                "-framerate", rate, "-start_number", "1", "-i", frame_pattern};
  switch (format) {
    case Format::mp4:
      // yuv420p wants an even width and height: a row or column of the
      // last pixels is added where the frame has an odd one.
      a.insert(a.end(), {"-i", wave, "-map", "0:v", "-map", "1:a",
                         "-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2",
                         "-c:v", "libx264", "-preset", "veryfast", "-crf", "18",
                         "-pix_fmt", "yuv420p", "-r", rate,
                         "-c:a", "aac", "-b:a", "128k", "-movflags", "+faststart",
                         "-f", "mp4"});
      break;
    case Format::gif:
      a.insert(a.end(), {"-filter_complex",
                         "[0:v]split[a][b];[a]palettegen=stats_mode=full[p];[b][p]paletteuse",
                         "-loop", "0", "-f", "gif"});
      break;
    case Format::apng:
      a.insert(a.end(), {"-plays", "0", "-f", "apng"});
      break;
    case Format::webp:
      a.insert(a.end(), {"-c:v", "libwebp_anim", "-lossless", "1", "-loop", "0", "-f", "webp"});
      break;
  }
  // Every frame of the folder, FRAME_COUNT of them; a limit on the video's
  // frames here would end the file there, the sound with it.
  (void)frame_count;
  a.push_back(out);
  return a;
}

// ------------------------------------------------------------ the log

std::vector<SoundChanges> sound_changes(const sound::SoundLog& log, uint64_t end_update) {
  std::vector<SoundChanges> out(static_cast<size_t>(end_update));
  for (const sound::Stretch& s : sound::stretches(log, end_update)) {
    const std::string name = buffer_name(log, s.buffer);
    if (s.from < end_update) out[s.from].started.push_back(name);
    if (s.to < end_update) out[s.to].stopped.push_back(name);
  }
  for (SoundChanges& c : out) {
    std::sort(c.started.begin(), c.started.end());
    std::sort(c.stopped.begin(), c.stopped.end());
  }
  return out;
}

std::vector<std::string> sounds_heard(const sound::SoundLog& log, uint64_t update) {
  std::vector<std::string> out;
  for (const sound::Stretch& s : sound::stretches(log, update + 1))
    if (s.from <= update && update < s.to) out.push_back(buffer_name(log, s.buffer));
  std::sort(out.begin(), out.end());
  return out;
}

namespace {

// A log line is its head (frame, update, tick, keys), the sounds, and its
// tail (named variables, variables): the recorder keeps head and tail on
// disk until the sounds are known.
std::string line_head(int frame, const FrameFacts& facts) {
  std::string line = "frame " + std::to_string(frame) + " update " + std::to_string(facts.update) +
                     " tick " + format_number(facts.tick) + " keys";
  if (facts.keys.empty()) line += " -";
  for (const KeyEvent& k : facts.keys)
    line += " " + hex(k.id) + ":" + std::to_string(static_cast<int32_t>(k.value));
  return line;
}

std::string line_sounds(const SoundChanges& sounds) {
  std::string line = " sounds";
  if (sounds.started.empty() && sounds.stopped.empty()) line += " -";
  for (const std::string& s : sounds.stopped) line += " -" + s;
  for (const std::string& s : sounds.started) line += " +" + s;
  return line;
}

std::string line_tail(const FrameFacts& facts) {
  std::string line = " named";
  if (facts.named.empty()) line += " -";
  for (const auto& [name, value] : facts.named) line += " " + name + "=" + std::to_string(value);
  line += " variables";
  if (facts.variables.empty()) line += " -";
  for (const auto& [name, value] : facts.variables) line += " " + name + "=" + value;
  return line;
}

}  // namespace

std::string log_line(int frame, const FrameFacts& facts, const SoundChanges& sounds) {
  return line_head(frame, facts) + line_sounds(sounds) + line_tail(facts);
}

FrameFacts facts_of(const Host& host, const std::vector<VariableToken>& read) {
  FrameFacts facts;
  const uint64_t updates = host.updates();
  facts.update = updates == 0 ? 0 : updates - 1;
  facts.tick = host.tick();
  for (const std::string& name : host.named_variables())
    facts.named.emplace_back(name, host.named(name).value_or(0));
  std::set<VariableToken> tokens(read.begin(), read.end());
  for (int g = 0; g < host.gauge_count(); ++g) {
    const ElementTree* tree = host.elements(GaugeId{g});
    if (!tree) continue;
    for (const ElementState& element : tree->elements)
      for (const ElementSource& source : element_sources(element.record))
        tokens.insert(source.variable->token);
  }
  tokens.erase(0);
  tokens.erase(vars::tick);
  for (VariableToken token : tokens) {
    const VariableInfo* info = variable_info(token);
    facts.variables.emplace_back(info ? info->name : hex(token), host.value_text(token));
  }
  return facts;
}

void CallGatherer::see(const CallRecord& record) {
  if (record.call == Call::trigger_key_event) {
    keys_.push_back(KeyEvent{record.key_event, record.key_value, record.gauge});
  } else if (record.call == Call::lookup_var || record.call == Call::initialize_var) {
    if (std::find(read_.begin(), read_.end(), record.token) == read_.end())
      read_.push_back(record.token);
  }
}

FrameFacts CallGatherer::take_facts(const Host& host, double tick) {
  FrameFacts facts = facts_of(host, read_);
  facts.tick = tick;
  facts.keys = std::move(keys_);
  keys_.clear();
  return facts;
}

// ------------------------------------------------------------ the recorder

Recorder::~Recorder() { remove_folder(); }

void Recorder::remove_folder() {
  if (lines_.is_open()) lines_.close();
  if (folder_.empty()) return;
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
  folder_.clear();
}

bool Recorder::begin(const std::string& file, std::string* error) {
  const auto format = format_for(file, error);
  if (!format) return false;
  file_ = file;
  format_ = *format;
  static std::atomic<int> made{0};
  std::error_code code;
  const fs::path base = fs::temp_directory_path(code);
  if (code) {
    *error = file + ": no temporary folder for the frames (" + code.message() + ")";
    return false;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path folder = base / ("gauge-host-video-" + std::to_string(process_id()) +
                                    "-" + std::to_string(made++));
    if (fs::create_directory(folder, code)) {
      folder_ = folder.string();
      return true;
    }
  }
  *error = file + ": cannot make a temporary folder for the frames in " + base.string();
  return false;
}

bool Recorder::add_frame(const Image& frame, FrameFacts facts, std::string* error) {
  char name[32];
  std::snprintf(name, sizeof name, "/frame-%05d.png", frame_count_ + 1);
  if (!write_png(frame, folder_ + name, error)) return false;
  ++frame_count_;
  // The frame's line waits on disk for the sounds, known at the end: its
  // update, then the head and the tail of the line.
  if (!lines_.is_open()) lines_.open(folder_ + "/log.part", std::ios::binary);
  lines_ << facts.update << '\t' << line_head(frame_count_, facts) << '\t' << line_tail(facts) << '\n';
  last_update_ = facts.update;
  if (!lines_) {
    *error = file_ + ": cannot keep the log's lines in " + folder_;
    return false;
  }
  return true;
}

bool Recorder::finish(const sound::SoundLog* log, std::string* error) {
  if (frame_count_ == 0) {
    *error = file_ + ": no frames: the script ran no update";
    remove_folder();
    return false;
  }
  // The log first: it says what the frames show even when ffmpeg fails.
  const uint64_t end_update = last_update_ + 1;
  const std::vector<SoundChanges> changes =
      log ? sound_changes(*log, end_update) : std::vector<SoundChanges>(end_update);
  lines_.close();
  {
    std::ifstream in(folder_ + "/log.part", std::ios::binary);
    std::ofstream out(log_path_for(file_), std::ios::binary);
    uint64_t update = 0;
    std::string head, tail;
    while (in >> update && in.get() == '\t' && std::getline(in, head, '\t') && std::getline(in, tail))
      out << head << line_sounds(update < changes.size() ? changes[update] : SoundChanges{}) << tail
          << "\n";
    if (!out) {
      *error = log_path_for(file_) + ": cannot write the video's log";
      remove_folder();
      return false;
    }
  }

  const std::string wave = folder_ + "/track.wav";
  if (format_info(format_).with_sound) {
    // The track from update 0 to the last frame's update: as long as the
    // frames, one update to a frame.
    const sound::Track track = log ? sound::mix(*log, end_update) : sound::Track{};
    sound::Track padded = track;
    padded.samples.resize(static_cast<size_t>(end_update) * sound::kSamplesPerUpdate, 0);
    if (!sound::write_wave_file(wave, padded, error)) {
      remove_folder();
      return false;
    }
  }
  // ffmpeg writes into the video's folder; the folder must be there.
  const fs::path target(file_);
  std::error_code code;
  if (target.has_parent_path() && !fs::is_directory(target.parent_path(), code)) {
    *error = file_ + ": no folder " + target.parent_path().string() + " to write the video into";
    remove_folder();
    return false;
  }
  const std::vector<std::string> arguments =
      ffmpeg_arguments(format_, escape_pattern(path_for_ffmpeg(folder_)) + "/frame-%05d.png",
                       frame_count_, path_for_ffmpeg(wave), path_for_ffmpeg(file_));
  const ProgramResult result = run_ffmpeg(arguments, folder_, folder_ + "/ffmpeg.txt");
  bool ok = true;
  if (!result.started) {
    *error = file_ + ": " + result.error;
    ok = false;
  } else if (result.status != 0) {
    *error = file_ + ": ffmpeg failed (exit status " + std::to_string(result.status) + ")" +
             (result.output.empty() ? std::string() : ": " + result.output);
    ok = false;
  } else if (!fs::is_regular_file(target, code) || fs::file_size(target, code) == 0) {
    *error = file_ + ": ffmpeg ended well but left no video";
    ok = false;
  }
  remove_folder();
  return ok;
}

}  // namespace panelhost::video

namespace panelhost::video {

std::string windows_command_line(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += ' ';
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
      line += argument;
      continue;
    }
    line += '"';
    size_t backslashes = 0;
    for (char c : argument) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      // Backslashes before a quote are doubled, and the quote escaped;
      // anywhere else they stand for themselves.
      line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
      backslashes = 0;
      line += c;
    }
    line.append(backslashes * 2, '\\');  // before the closing quote
    line += '"';
  }
  return line;
}

}  // namespace panelhost::video
