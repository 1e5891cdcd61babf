/*
 * Runs gauge modules by script and saves what they draw: one picture after a script, one per
 * update during a script, or a table of characteristic states followed by a panel built from them.
 * The commands first take their options out of a copy of the arguments, so what remains can be
 * counted as positional. A Host is then loaded, its simulation models are switched on and the
 * script runs, since the picture shows the state the script has produced. Wrong usage returns 2; a
 * module that fails to load or a picture that cannot be written leads to 1.
 */
#include "preview.h"
#include "read_text.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "gauge_picture.h"
#include "host.h"
#include "panel_layout.h"
#include "png.h"

namespace panelhost {

namespace {

// Every state starts from a freshly installed gauge.
constexpr const char* kStartOfState = "install\ninitialize\n";

constexpr int kPanelMargin = 8;

}  // namespace

// Values are the host's variables: radio words in BCD; the VSI's needle
// units, 256 per dial figure (100 ft/min), with the scale switch on 1 so
// that nothing is doubled; fuel tanks in the host's unit (x 6 = pounds);
// engine speeds in the starter's and lamps' own units.
const std::vector<ModulePreview>& preview_table() {
  // Built once and kept for the whole run, so the pointers preview_of and state_named return stay
  // valid. The third field of a row must equal the name of one of its states, because
  // preview_command dereferences that lookup. Two values worked out: 3840 / 256 is 15 dial
  // figures, the 1500 ft/min climb, and 566.67 x 6 is about 3400 pounds of fuel.
  static const std::vector<ModulePreview> table = {
      {"Pel.VSI", false, "climb-1500",
       {{"level", "set 0x14F 1\nset 0x41 0\nupdate\n"},
        {"climb-1500", "set 0x14F 1\nset 0x41 3840\nupdate\n"},
        {"descent-stop", "set 0x14F 1\nset 0x41 -9000\nupdate\n"}}},
      {"Kor.Freq1-QX40", false, "typical",
       {{"typical", "set 0x17 0x2280\nset 0x18 0x1345\nset 0x1a 1\nupdate\n"},
        {"nav1-line-off", "set 0x17 0x1800\nset 0x18 0x0800\nset 0x1a 0\nupdate\n"}}},
      {"Kor.Freq2-QX40", false, "adf-short",
       {{"adf-short",
         "set 0x26 0x1200\nset 0x1b 0x1695\nset 0x10 0x0344\nset 0x11 0\nset 0x12 0x0105\n"
         "set 0x1d 1\nset 0x15 1\nupdate\n"},
        {"adf-long",
         "set 0x26 0x7700\nset 0x1b 0x0800\nset 0x10 0x0344\nset 0x11 1\nset 0x12 0x0105\n"
         "set 0x1d 1\nset 0x15 0\nupdate\n"}}},
      {"KELFUEL", false, "half",
       {{"full", "set 0x130 566.67\nset 0x12F 566.67\nset 0x8A 1250\nset 0xAD 1180\nupdate\n"},
        {"half", "set 0x130 283.34\nset 0x12F 283.34\nset 0x8A 840\nset 0xAD 865\nupdate\n"},
        {"empty", "set 0x130 0\nset 0x12F 0\nset 0x8A 0\nset 0xAD 0\nupdate\n"}}},
      {"Nw.Karmeli.Burners", false, "one-lit",
       {{"off", "set 0x87 9000\nset 0xAA 9000\nupdate\n"},
        {"one-lit", "set 0x87 15000\nset 0xAA 9000\nupdate\n"},
        {"both-lit", "set 0x87 15000\nset 0xAA 15500\nupdate\n"}}},
      {"orv_jetstarter", false, "at-rest",
       {{"at-rest", "tick 100\nupdate\n"},
        {"pressed", "tick 100\nclick 28 47\nupdate\n"}}},
      {"TAL_ELEVATOR_TRIM_ADJUSTER", true, "zones",
       {{"zones", "update\n"}}},
  };
  return table;
}

namespace {

bool file_exists(const std::string& path) { return std::ifstream(path).good(); }

bool make_directory(const std::string& path) {
  std::error_code ignored;
  // create_directories also returns false when the folder is already there, so the answer comes
  // from asking afterwards whether the path is a folder.
  std::filesystem::create_directories(path, ignored);
  return std::filesystem::is_directory(path, ignored);
}

// Runs SCRIPT on HOST, passing its output lines on; 0 when it ran clean.
int run_quietly(Host& host, const std::string& script, std::string* failure) {
  // The output is gathered in one string and reaches *failure only when the status is not 0; a
  // clean run drops it.
  std::string output;
  int status = run_script(host, script, &output);
  if (status && failure) *failure = output;
  return status;
}

// Takes "--name VALUE" out of ARGS into *value.
bool take_option(Arguments& args, const std::string& name, std::string* value) {
  // False means that the name stands last with no value after it. An absent option returns true
  // and leaves *value at the caller's default, so a caller that requires one also tests for empty.
  // From {"a.gau", "-o", "x.png"} this leaves {"a.gau"} and sets *value to "x.png". Only the first
  // occurrence is taken.
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] != name) continue;
    if (i + 1 >= args.size()) return false;
    *value = args[i + 1];
    args.erase(args.begin() + i, args.begin() + i + 2);
    return true;
  }
  return true;
}

bool take_flag(Arguments& args, const std::string& name) {
  for (size_t i = 0; i < args.size(); ++i)
    if (args[i] == name) {
      // Erasing shifts the later indices, which does no harm because the loop ends here.
      args.erase(args.begin() + i);
      return true;
    }
  return false;
}

const ModulePreview* preview_of(const std::string& module) {
  for (const ModulePreview& preview : preview_table())
    if (module == preview.module) return &preview;
  return nullptr;
}

const PreviewState* state_named(const ModulePreview& preview, const std::string& name) {
  for (const PreviewState& state : preview.states)
    if (name == state.name) return &state;
  return nullptr;
}

// Loads MODULE, runs STATE with the models on, returns the picture.
bool picture_of_state(const std::string& path, const ModulePreview& preview,
                      const PreviewState& state, Image* picture, std::string* gauge_name,
                      std::string* error) {
  // A new Host for each picture keeps one state's variables out of the next. The picture owns its
  // pixels and outlives the Host. ERROR must not be null, while GAUGE_NAME may be, and it stays
  // untouched when the module gives no name.
  Host host;
  if (!host.load(path, error)) return false;
  host.set_models(true);
  if (run_quietly(host, std::string(kStartOfState) + state.script, error)) return false;
  *picture = gauge_picture(host, {.show_click_areas = preview.show_click_areas});
  if (gauge_name && host.header() && host.header()->name) *gauge_name = host.header()->name;
  if (picture->pixels.empty()) {
    *error = path + ": nothing to draw";
    return false;
  }
  return true;
}

}  // namespace

int render_command(const Arguments& given) {
  Arguments args = given;
  std::string out;
  // Taken out before -o is read, so the flag may stand anywhere, even between -o and its value.
  const bool areas = take_flag(args, "--areas");
  if (!take_option(args, "-o", &out) || out.empty() || args.empty() || args.size() > 2) {
    std::fprintf(stderr, "gauge-host: usage: gauge-host render MODULE.gau [SCRIPT|-] -o OUT.png [--areas]\n");
    return 2;
  }
  // Used only when no script is given. A given script replaces it whole, so it has to do its own
  // install and initialize.
  std::string script = "install\ninitialize\nupdate\n";
  if (args.size() == 2 && !read_text(args[1], &script)) {
    std::fprintf(stderr, "gauge-host: %s: cannot read the script\n", args[1].c_str());
    return 2;
  }
  Host host;
  std::string error;
  if (!host.load(args[0], &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  host.set_models(true);
  int status = run_script(host, script, [](const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
  });
  // A script that fails ends the command with its own status, and no picture is written.
  if (status) return status;
  if (!write_gauge_picture(host, out, &error, {.show_click_areas = areas})) {
    std::fprintf(stderr, "gauge-host: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

int run_with_frames(const Arguments& given) {
  Arguments args = given;
  std::string directory;
  if (!take_option(args, "--frames", &directory) || directory.empty() || args.size() != 2) {
    std::fprintf(stderr, "gauge-host: usage: gauge-host run MODULE.gau SCRIPT|- --frames DIR\n");
    return 2;
  }
  std::string script;
  if (!read_text(args[1], &script)) {
    std::fprintf(stderr, "gauge-host: %s: cannot read the script\n", args[1].c_str());
    return 2;
  }
  Host host;
  std::string error;
  if (!host.load(args[0], &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  if (!make_directory(directory)) {
    std::fprintf(stderr, "gauge-host: %s: cannot make the folder\n", directory.c_str());
    return 1;
  }
  host.set_models(true);
  int frame = 0;
  bool written = true;
  // Called back while run_script is at work, so each picture shows the gauge as it stood at that
  // moment and not at the end of the script.
  host.set_update_observer([&] {
    char name[32];
    // Counted up before use, so the first file is frame-00001.png and the final count equals the
    // last number. The zeros keep the names in time order when sorted, up to 99999.
    std::snprintf(name, sizeof name, "/frame-%05d.png", ++frame);
    // A failed write does not stop the run: later frames are still tried, and error keeps the
    // reason of the latest failure.
    if (!write_gauge_picture(host, directory + name, &error)) written = false;
  });
  int status = run_script(host, script, [](const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
  });
  // The observer refers to local variables that are destroyed before host, so it is taken off
  // while they still exist.
  host.set_update_observer(nullptr);
  // A lost frame outranks the script's result: the command returns 1 whatever status the script
  // ended with.
  if (!written) {
    std::fprintf(stderr, "gauge-host: %s\n", error.c_str());
    return 1;
  }
  std::printf("frames: %d in %s\n", frame, directory.c_str());
  return status;
}

int preview_command(const Arguments& given) {
  Arguments args = given;
  std::string dist = "dist", layout_path = "host/preview_panel.cfg", out;
  if (!take_option(args, "--dist", &dist) || !take_option(args, "--layout", &layout_path) ||
      !take_option(args, "-o", &out) || !args.empty()) {
    std::fprintf(stderr, "gauge-host: usage: gauge-host preview [--dist DIR] [--layout FILE] [-o DIR]\n");
    return 2;
  }
  // Worked out after --dist is read, so "--dist build" alone puts the pictures in build/preview.
  if (out.empty()) out = dist + "/preview";
  if (!make_directory(out)) {
    std::fprintf(stderr, "preview: %s: cannot make the folder\n", out.c_str());
    return 1;
  }
  int failures = 0;
  for (const ModulePreview& preview : preview_table()) {
    const std::string path = dist + "/" + preview.module + ".gau";
    // A module that is not built is reported and skipped without counting as a failure, so a
    // partly filled folder can still return 0.
    if (!file_exists(path)) {
      std::printf("preview: %s not built yet, skipped\n", path.c_str());
      continue;
    }
    for (const PreviewState& state : preview.states) {
      Image picture;
      std::string error;
      const std::string target = out + "/" + preview.module + "-" + state.name + ".png";
      if (!picture_of_state(path, preview, state, &picture, nullptr, &error) ||
          !write_png(picture, target, &error)) {
        std::fprintf(stderr, "preview: %s %s: %s\n", preview.module, state.name, error.c_str());
        // One bad state does not end the command: the rest are still drawn, and the count turns
        // the final status into 1.
        ++failures;
        continue;
      }
      std::printf("preview: %s\n", target.c_str());
    }
  }

  std::string layout_text, error;
  std::vector<PanelGauge> placed;
  if (!read_text(layout_path, &layout_text)) {
    std::fprintf(stderr, "preview: %s: cannot read the panel layout\n", layout_path.c_str());
    return 1;
  }
  if (!parse_panel_layout(layout_text, &placed, &error)) {
    std::fprintf(stderr, "preview: %s: %s\n", layout_path.c_str(), error.c_str());
    return 1;
  }
  struct Drawn {
    Image picture;
    int x, y;
  };
  // The scaled pictures are held back until the loop ends, because the panel's size is known only
  // when every gauge has been placed.
  std::vector<Drawn> drawn;
  int width = 0, height = 0;
  for (const PanelGauge& gauge : placed) {
    const std::string path = dist + "/" + gauge.module + ".gau";
    const ModulePreview* preview = preview_of(gauge.module);
    // A gauge needs both a built module and a row in the preview table, since the row supplies the
    // script that brings it to a presentable state.
    if (!file_exists(path) || !preview) {
      std::printf("panel: %s %s, left out\n", path.c_str(),
                  preview ? "not built yet" : "has no preview state");
      continue;
    }
    Image picture;
    std::string name;
    if (!picture_of_state(path, *preview, *state_named(*preview, preview->panel_state), &picture,
                          &name, &error)) {
      std::fprintf(stderr, "panel: %s: %s\n", gauge.module.c_str(), error.c_str());
      ++failures;
      continue;
    }
    // A differing name is only reported; the gauge is drawn all the same.
    if (name != gauge.gauge)
      std::printf("panel: %s holds gauge \"%s\", the layout names \"%s\"\n", path.c_str(),
                  name.c_str(), gauge.gauge.c_str());
    int w, h;
    placed_size(gauge, picture.width, picture.height, &w, &h);
    drawn.push_back({scale_image(picture, w, h), gauge.x, gauge.y});
    width = std::max(width, gauge.x + w);
    height = std::max(height, gauge.y + h);
  }
  // With nothing drawn, the status still tells the cases apart: 0 when gauges were merely left
  // out, 1 when a state or a gauge failed.
  if (drawn.empty()) {
    std::printf("panel: no gauge to draw\n");
    return failures ? 1 : 0;
  }
  // The margin is added once, on the right and below: a rightmost gauge at x 200 and 100 wide
  // gives a panel 308 wide.
  Image panel(width + kPanelMargin, height + kPanelMargin, kPanelColour);
  for (const Drawn& d : drawn) paste_image(panel, d.picture, d.x, d.y);
  const std::string target = out + "/panel.png";
  if (!write_png(panel, target, &error)) {
    std::fprintf(stderr, "panel: %s\n", error.c_str());
    return 1;
  }
  std::printf("panel: %s\n", target.c_str());
  return failures ? 1 : 0;
}

}  // namespace panelhost
