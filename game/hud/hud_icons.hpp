// The HUD's pictograms: eight small white drawings on a 32 × 32 grid, rasterised once at scale 4
// (128 × 128) and kept for the life of the process, then tinted where they are shown.
#pragma once

#include <string>
#include <string_view>

#include "engine/render/texture.hpp"

namespace velkstra {
class Label;
}

namespace velkstra::game::hud_icons {

inline constexpr int GRID = 32;
inline constexpr int SCALE = 4;

// "boost", "shield", "attempts", "ramp_time", "eliminations", "assists", "damage", "defenses";
// null for any other kind.
TextureRef texture(std::string_view kind);

// Lays a pictogram beside a value label: a sibling named label + "Icon", 16 × 18 px at the
// label's position + (0, 5); the label moves 20 px right and loses 20 px of width. The
// pictogram shows exactly while its label shows. Does nothing for an unknown kind or a label
// without a parent.
void attach(Label& value, std::string_view kind);

}  // namespace velkstra::game::hud_icons
