// gauge-host run: a panel of one or more modules, or of a layout, driven by
// a script (SCRIPT.md); with --frames, a picture of the panel per update;
// with --audio, the sound track of what the gauges played. The gauges play
// on the host's recording device unless --real-sound gives them Windows'.
#include <cstdio>
#include <filesystem>

#include "arguments.h"
#include "commands.h"
#include "files.h"
#include "host_sound.h"
#include "numbers.h"
#include "render.h"
#include "script.h"

namespace panelhost {

namespace {

constexpr const char* kUsage =
    "run [--layout FILE [--dist DIR]] [--frames DIR] [--audio FILE.wav | --real-sound] "
    "MODULE.gau... SCRIPT|-";

struct RunRequest {
  std::vector<std::string> modules;
  std::string layout, dist, frames, audio, script_path;
  bool real_sound = false;
};

// The sound track from update 0 to the last update run.
bool write_audio(const Host& host, const std::string& path) {
  const sound::Track track = sound::mix(*host.sound_log(), host.updates());
  std::string error;
  if (!sound::write_wave_file(path, track, &error)) {
    std::fprintf(stderr, "gauge-host: %s\n", error.c_str());
    return false;
  }
  std::printf("audio: %llu updates, %.2f s in %s", static_cast<unsigned long long>(host.updates()),
              double(track.samples.size()) / sound::kTrackRate, path.c_str());
  if (track.limited_samples)
    std::printf(" (%llu samples limited)", static_cast<unsigned long long>(track.limited_samples));
  for (int buffer : track.unplayable) std::printf(" (buffer %d not PCM of 8 or 16 bits: silent)", buffer);
  std::printf("\n");
  return true;
}

// The panel: the layout's gauges, or the modules named, in that order.
bool build_panel(Host& host, const RunRequest& request) {
  std::string error;
  if (!request.layout.empty()) {
    std::string text;
    std::vector<PanelGauge> layout;
    if (!read_text_or_say(request.layout, "panel layout", &text)) return false;
    if (!parse_panel_layout(text, &layout, &error)) {
      std::fprintf(stderr, "gauge-host: %s: %s\n", request.layout.c_str(), error.c_str());
      return false;
    }
    if (!host.add_layout(layout, request.dist, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return false;
    }
  }
  for (const std::string& module : request.modules) {
    if (!host.add_gauge(module, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return false;
    }
  }
  return true;
}

// A frame file this command writes: frame-NNNNN.png.
bool is_frame_name(const std::string& name) {
  if (name.size() != 15 || name.rfind("frame-", 0) != 0 || name.substr(11) != ".png") return false;
  for (size_t i = 6; i < 11; ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

// The folder holds only frames of an earlier run, which go, so that the
// new run's frames are not mixed with them; anything else is refused.
bool clear_earlier_frames(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code code;
  std::vector<fs::path> frames;
  std::string others;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, code)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file(code) && is_frame_name(name))
      frames.push_back(entry.path());
    else
      others += (others.empty() ? "" : ", ") + escaped_and_cut(name);
  }
  if (!others.empty()) {
    std::fprintf(stderr, "gauge-host: %s: holds files that are not frames (%s)\n", folder.c_str(),
                 others.c_str());
    return false;
  }
  for (const fs::path& frame : frames) fs::remove(frame, code);
  return true;
}

int run(const CommandLine& words) {
  cli::Arguments args(words, kUsage);
  RunRequest request;
  request.layout = args.option("--layout").value_or("");
  request.dist = args.option("--dist").value_or(program_folder());
  request.frames = args.option("--frames").value_or("");
  request.audio = args.option("--audio").value_or("");
  request.real_sound = args.flag("--real-sound");
  const bool with_layout = !request.layout.empty();
  std::vector<std::string> given = args.positional(with_layout ? 1 : 2, 1000);
  if (!args.ok()) return args.refuse();
  if (request.real_sound && !request.audio.empty())
    return args.refuse("--audio is made from the host's own sound device, which --real-sound replaces");
  request.script_path = given.back();
  request.modules.assign(given.begin(), given.end() - 1);

  std::string script;
  if (!read_text_or_say(request.script_path, "script", &script)) return 2;
  Host host;
  if (!request.real_sound) host.record_sound();
  if (!build_panel(host, request)) return 1;
  if (request.frames.empty()) {
    int status = run_script(host, script, print_line);
    if (!request.audio.empty() && !write_audio(host, request.audio)) return 1;
    return status;
  }

  if (!make_directory(request.frames)) {
    std::fprintf(stderr, "gauge-host: %s: cannot make the folder\n", request.frames.c_str());
    return 1;
  }
  if (!clear_earlier_frames(request.frames)) return 1;
  host.set_models(true);
  int frame = 0;
  std::string error;
  bool written = true;
  host.set_update_observer([&] {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%05d.png", ++frame);
    Image picture = panel_picture(host);
    if (picture.pixels.empty()) {
      error = request.frames + name + ": no picture: no gauge is installed";
      written = false;
    } else if (!write_png(picture, request.frames + name, &error)) {
      written = false;
    }
  });
  int status = run_script(host, script, print_line);
  host.set_update_observer(nullptr);
  if (!written) {
    std::fprintf(stderr, "gauge-host: %s\n", error.c_str());
    return 1;
  }
  std::printf("frames: %d in %s\n", frame, request.frames.c_str());
  if (!request.audio.empty() && !write_audio(host, request.audio)) return 1;
  return status;
}

}  // namespace

int run_command(const CommandLine& words) { return run(words); }

}  // namespace panelhost
