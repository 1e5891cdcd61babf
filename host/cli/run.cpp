// gauge-host run: a panel of one or more modules, or of a layout, driven by
// a script (SCRIPT.md); with --frames, a picture of the panel per update.
#include <cstdio>

#include "arguments.h"
#include "commands.h"
#include "files.h"
#include "render.h"
#include "script.h"

namespace panelhost {

namespace {

constexpr const char* kUsage =
    "run [--layout FILE [--dist DIR]] [--frames DIR] MODULE.gau... SCRIPT|-";

struct RunRequest {
  std::vector<std::string> modules;
  std::string layout, dist, frames, script_path;
};

// The panel: the layout's gauges, or the modules named, in that order.
bool build_panel(Host& host, const RunRequest& request) {
  std::string error;
  if (!request.layout.empty()) {
    std::string text;
    std::vector<PanelGauge> layout;
    if (!read_text(request.layout, &text)) {
      std::fprintf(stderr, "gauge-host: %s: cannot read the panel layout\n", request.layout.c_str());
      return false;
    }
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

int run(const CommandLine& words) {
  cli::Arguments args(words, kUsage);
  RunRequest request;
  request.layout = args.option("--layout").value_or("");
  request.dist = args.option("--dist").value_or("dist");
  request.frames = args.option("--frames").value_or("");
  const bool with_layout = !request.layout.empty();
  std::vector<std::string> given = args.positional(with_layout ? 1 : 2, 1000);
  if (!args.ok()) return args.refuse();
  request.script_path = given.back();
  request.modules.assign(given.begin(), given.end() - 1);

  std::string script;
  if (!read_text(request.script_path, &script)) {
    std::fprintf(stderr, "gauge-host: %s: cannot read the script\n", request.script_path.c_str());
    return 2;
  }
  Host host;
  if (!build_panel(host, request)) return 1;
  if (request.frames.empty()) return run_script(host, script, print_line);

  if (!make_directory(request.frames)) {
    std::fprintf(stderr, "gauge-host: %s: cannot make the folder\n", request.frames.c_str());
    return 1;
  }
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
  return status;
}

}  // namespace

int run_command(const CommandLine& words) { return run(words); }
int run_with_frames(const CommandLine& words) { return run(words); }

}  // namespace panelhost
