// Pictures of the cosmetic catalogues: loads the PNG behind a catalogue path ("assets/…") and
// shares it while anything holds it (the latest twelve stay loaded besides); a path that could
// not be loaded is not tried again. Only paths that the catalogues themselves name reach here (callers
// pass a cleaned id's path), and a path that leaves the asset folder is refused.
#pragma once

#include <string_view>

#include "engine/render/texture.hpp"

namespace velkstra::game::cosmetic_art {

// The texture at a catalogue path, or null when the path is empty, unsafe or unreadable.
TextureRef load(std::string_view catalogue_path);
// Forgets every loaded picture (tests, or after the art is regenerated).
void clear();

}  // namespace velkstra::game::cosmetic_art
