// Text layout over a Font: word wrapping to a width and clipping with an ellipsis.
//
// Wrapping breaks at ordinary spaces and after hyphens and dashes; the French no-break spaces
// (U+00A0, U+202F, as before « » : ! ?) never break. A word wider than the line is cut between
// code points. Explicit "\n" always breaks. Spaces at a break are dropped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/font.hpp"

namespace velkstra::text_layout {

std::vector<std::string> wrap(const Font& font, std::string_view text, int size, float max_width);
// The text itself when it fits in `max_width`, otherwise its longest prefix (trailing spaces
// dropped) followed by "…" that fits; "…" alone when no character fits with it.
std::string ellipsize(const Font& font, std::string_view text, int size, float max_width);
// The longest prefix that fits without any mark (plain clipping by whole characters).
std::string clip(const Font& font, std::string_view text, int size, float max_width);

}  // namespace velkstra::text_layout
