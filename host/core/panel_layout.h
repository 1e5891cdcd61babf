// A panel layout in the simulator's panel.cfg form: lines
//   gaugeNN=MODULE!GAUGE, x, y[, w[, h]]
// place gauge GAUGE of MODULE.gau with its corner at (x, y) on the panel,
// at its own size, at width w (height in proportion), or at w x h.
// Section headers ([Window00]), other key=value lines, blank lines and
// comments (// or ;) are passed over.
#pragma once

#include <string>
#include <vector>

namespace panelhost {

struct PanelGauge {
  std::string module;  // file name without .gau
  std::string gauge;   // the gauge's name in its header
  int x = 0, y = 0;
  int width = 0, height = 0;  // 0: from the gauge's own size
};

// False, with the line number and fault in *error, on a gauge line that does
// not read as above.
bool parse_panel_layout(const std::string& text, std::vector<PanelGauge>* gauges,
                        std::string* error);

// The size a placed gauge is drawn at, given its own size.
void placed_size(const PanelGauge& gauge, int own_width, int own_height, int* width,
                 int* height);

}  // namespace panelhost
