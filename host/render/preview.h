// The picture commands of gauge-host: render, preview and run --frames.
#pragma once

#include <string>
#include <vector>

namespace panelhost {

// One characteristic state of a gauge: a script (SCRIPT.md) run after
// install and initialize, with the simulation models on.
struct PreviewState {
  const char* name;
  const char* script;
};

struct ModulePreview {
  const char* module;      // file name in dist/ without .gau
  bool show_click_areas;   // for a gauge whose face shows nothing
  const char* panel_state; // the state the panel picture shows
  std::vector<PreviewState> states;
};

const std::vector<ModulePreview>& preview_table();

using Arguments = std::vector<std::string>;
// render MODULE.gau [SCRIPT|-] -o OUT.png [--areas]
int render_command(const Arguments& args);
// preview [--dist DIR] [--layout FILE] [-o DIR]
int preview_command(const Arguments& args);
// run MODULE.gau SCRIPT|- --frames DIR: one PNG per update
int run_with_frames(const Arguments& args);

}  // namespace panelhost
