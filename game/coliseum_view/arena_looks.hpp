// The looks of the Coliseum arena, put over the colliders coliseum_world builds: the floor disc
// in its surface's material, the wall's stones and lips, the stands and the outer ground (merged
// into one mesh per material, the disc kept apart so that a floor change can repaint it), the
// architecture (arena_decor), the crowd, the lighting, and the relief's meshes under the ground
// body: the dune mesh ("DuneRelief") and the promontoire's plateau and dressing under its holder.
// Nothing here is a collider, and nothing random but the crowd, drawn from a fixed seed.
#pragma once

#include <string_view>

#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"

namespace velkstra {
class MeshInstance3D;
}

namespace velkstra::game {

struct ArenaWorldHost;

namespace arena_looks {

// Dresses a world coliseum_world built; returns the floor disc ("ArenaSurface", under the arena).
MeshInstance3D* build(const ArenaWorldHost& host);
// After coliseum_world::update_surface: the disc's material and visibility for host.surface and
// the looks of the relief that surface now has.
void update_surface(const ArenaWorldHost& host, MeshInstance3D* floor_visual);
MaterialRef floor_material(std::string_view surface);
SurfaceArrays floor_mesh();

}  // namespace arena_looks
}  // namespace velkstra::game
