// A string element's text drawn with Windows GDI in the element's font.
#pragma once

#include <string>

#include "render.h"

namespace panelhost {

struct ChosenFont {
  std::string face;  // what GDI selected for the element's face name
  int em_height = 0; // pixels
};

// The font a string is drawn in. Its face, weight and character set are the
// element's; its size is the largest em height at which character_count
// characters fit the box width and a capital fits the box height.
ChosenFont choose_font(const StringElement& string);

// The TextPainter of render_tree: the text in the chosen font, the element's
// text colour and format bits, clipped to the box.
void paint_string_text(const StringElement& string, const char* text, Image& box);

}  // namespace panelhost
