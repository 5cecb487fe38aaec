// The pedal pictures the pads draw when the authored pedal art is not installed: a ribbed
// aluminium accelerator with an orange band, and a wider brake with a red band and a yellow "R"
// badge (the same pedal drives backwards). Each is painted once per process, with the
// proportions of the authored art's crop, so the pad's pedal rectangle fits it unchanged.
#pragma once

#include <string_view>

#include "engine/math/vector2.hpp"
#include "engine/render/texture.hpp"

namespace velkstra::game::pedal_art {

// Pixels per crop pixel of the authored art: enough for a pad a quarter of the screen high.
inline constexpr float SCALE = 0.25f;

// The painted pedal of "gas" or "brake"; null for any other kind. `crop_size` is the authored
// crop's size in pixels, which the picture keeps in proportion.
TextureRef texture(std::string_view kind, Vector2 crop_size);

}  // namespace velkstra::game::pedal_art
