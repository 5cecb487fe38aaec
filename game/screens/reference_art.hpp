// reference_art: lays regions of the prepared interface pictures over ordinary buttons, so the
// garage's quit and resume buttons and the in-race pause button show the drawn art of the game's
// controls strip.
//
// Regions, in pixels of their picture (x, y, width, height):
//   pause   "ui/controls.png"  62, 892, 308, 89    the in-race pause button
//   resume  "ui/controls.png"  424, 892, 319, 89   the garage's resume button
//   quit    "ui/controls.png"  1162, 892, 314, 89  the garage's quit button
//
// Invariants: each picture is read once per process; every `atlas` is a new texture holding only
// its region's pixels (clamped at its edges), so filtering never bleeds neighbouring art in. A
// missing picture gives a null texture and an undecorated look, never an error.
#pragma once

#include <string>
#include <string_view>

#include "engine/math/rect2.hpp"
#include "engine/render/texture.hpp"

namespace velkstra {
class Button;
}

namespace velkstra::game::reference_art {

struct Region {
    const char* key;
    const char* picture;  // asset path
    Rect2 area;
};

inline constexpr const char* CONTROLS_PICTURE = "ui/controls.png";
inline const Region REGIONS[] = {
    {"pause", CONTROLS_PICTURE, Rect2(62, 892, 308, 89)},
    {"resume", CONTROLS_PICTURE, Rect2(424, 892, 319, 89)},
    {"quit", CONTROLS_PICTURE, Rect2(1162, 892, 314, 89)},
};

// A region of a picture as its own texture; null when the picture is missing or the region lies
// outside it.
TextureRef region_of(std::string_view picture, const Rect2& area);
// The texture of a key's region; null for an unknown key or a missing picture.
TextureRef atlas(std::string_view key);
// Empties the button's text and adds a picture of `atlas(key)` filling it (pointer input passes
// to the button), tinted 0.85 grey while held and warm while focused.
void decorate(Button& button, std::string_view key);

inline constexpr float HELD_GREY = 0.85f;

}  // namespace velkstra::game::reference_art
