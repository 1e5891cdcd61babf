// gauge-host panel: the live panel in a window, or headless through a script.
#include <cstdio>
#include <string>

#include "arguments.h"
#include "commands.h"
#include "live_panel.h"
#include "files.h"
#include "video.h"

namespace panelhost {

int panel_command(const CommandLine& words) {
  cli::Arguments args(words,
                      "panel [LAYOUT] [--dist DIR] [--key-log FILE] [--script FILE|- [--frames DIR] [--audio FILE.wav] [--video FILE]]");
  const auto dist = args.option("--dist");
  const auto key_log = args.option("--key-log");
  const auto script_path = args.option("--script");
  const auto frames = args.option("--frames");
  const auto audio = args.option("--audio");
  const auto video_file = args.option("--video");
  const auto rest = args.positional(0, 1);
  if (!args.ok()) return args.refuse();
  if ((frames || audio || video_file) && !script_path)
    return args.refuse("--frames, --audio and --video are for a panel run by --script");
  std::string fault;
  if (video_file && !video::format_for(*video_file, &fault)) return args.refuse(fault);

  window::PanelSetup setup;
  if (rest.empty()) {
    setup.layout_text = window::kProjectPanelLayout;
  } else {
    setup.layout_path = rest[0];
    if (!read_text_or_say(setup.layout_path, "panel layout", &setup.layout_text)) return 2;
  }
  setup.modules_dir = dist.value_or(program_folder());
  setup.key_log_path = key_log.value_or("");

  window::LivePanel panel;
  if (script_path) {
    setup.record_sound = true;
    std::string script;
    if (!read_text_or_say(*script_path, "script", &script)) return 2;
    std::string error;
    if (!panel.open(setup, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    if (frames && (!make_directory(*frames) || !clear_earlier_frames(*frames))) {
      if (!std::filesystem::is_directory(*frames))
        std::fprintf(stderr, "gauge-host: %s: cannot make the folder\n", frames->c_str());
      return 1;
    }
    // The video holds a frame for each update; a tick while paused runs
    // none, and adds no frame, as it adds nothing to the sound track.
    video::Recorder recorder;
    video::CallGatherer gatherer;
    std::function<bool(std::string*)> after_tick;
    if (video_file) {
      if (!recorder.begin(*video_file, &error)) {
        std::fprintf(stderr, "gauge-host: %s\n", error.c_str());
        return 1;
      }
      panel.watch_calls([&](const CallRecord& record) { gatherer.see(record); });
      after_tick = [&, last = panel.host().updates()](std::string* fault) mutable {
        const uint64_t updates = panel.host().updates();
        if (updates == last) return true;
        last = updates;
        // The tick moved on after the update; the update ran at the one before.
        return recorder.add_frame(panel.frame(), gatherer.take_facts(panel.host(), panel.host().tick() - 1),
                                  fault);
      };
    }
    const int status = window::run_panel_script(
        panel, script, frames.value_or(""),
        [](const std::string& line) {
          std::fputs((line + "\n").c_str(), stdout);
          std::fflush(stdout);
        },
        after_tick);
    if (video_file) {
      panel.watch_calls(nullptr);
      if (!recorder.finish(panel.host().sound_log(), &error)) {
        std::fprintf(stderr, "gauge-host: %s\n", error.c_str());
        return 1;
      }
      std::printf("video: %d frames, %.2f s in %s, its log in %s\n", recorder.frames(),
                  double(recorder.frames()) / video::kFramesPerSecond, video_file->c_str(),
                  video::log_path_for(*video_file).c_str());
    }
    if (audio) {
      // What the gauges played, on the updates' timeline.
      const sound::Track track = sound::mix(*panel.host().sound_log(), panel.host().updates());
      if (!sound::write_wave_file(*audio, track, &error)) {
        std::fprintf(stderr, "gauge-host: %s\n", error.c_str());
        return 1;
      }
      std::printf("audio: %.2f s in %s\n", double(track.samples.size()) / sound::kTrackRate,
                  audio->c_str());
    }
    return status;
  }
  window::report_missing_sound_device();
  const std::string title =
      "gauge-host panel - " + (rest.empty() ? std::string("project panel") : rest[0]);
  return window::run_panel_window(panel, title, [&](std::string* error) {
    return panel.open(setup, error);
  });
}

}  // namespace panelhost
