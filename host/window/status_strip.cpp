/*
 * Draws up to three lines of text as a strip on a frame, through an Overlay made once for the
 * strip's width; further lines are dropped.
 */
#include "live_panel.h"
#include "overlay.h"

namespace panelhost::window {

StatusStrip::StatusStrip(int width) : overlay_(std::make_unique<Overlay>(width)) {}

// Defined here because unique_ptr needs the complete Overlay type to delete it.
StatusStrip::~StatusStrip() = default;

void StatusStrip::draw(Image& frame, int top, const std::vector<std::string>& lines) {
  const char* rows[3] = {};
  int count = 0;
  for (const std::string& line : lines)
    if (count < 3) rows[count++] = line.c_str();
  overlay_->draw_strip(frame, top, kStatusStripHeight, rows, count);
}

}  // namespace panelhost::window
