// The factory materials of a mesh, remembered on its first dressing so every later dressing
// starts from them and dressing again never accumulates. The list (one entry per surface, null
// where the surface had no material) is taken once and never replaced; it lives as long as the
// mesh. The mesh's meta `cosmetic_original_materials` records the remembered material names;
// the materials themselves are held here, keyed by the mesh's instance id, and forgotten once
// the mesh is gone.
#pragma once

#include <functional>
#include <vector>

#include "engine/math/transform3d.hpp"
#include "engine/render/material.hpp"

namespace velkstra {
class MeshInstance3D;
class Node;
class Node3D;
}

namespace velkstra::game::cosmetic_materials {

const std::vector<MaterialRef>& originals(MeshInstance3D& mesh);
// Puts each remembered material back as the surface override (null clears it) and returns them.
const std::vector<MaterialRef>& restore(MeshInstance3D& mesh);
// How many meshes are remembered (tests: freed meshes are forgotten).
std::size_t remembered_count();

// Every mesh at or below `node`, in tree order.
void each_mesh(Node& node, const std::function<void(MeshInstance3D&)>& visit);
// The mesh's frame in the visual node's frame (the visual node's own transform left out): where
// the cosmetic shaders place patterns and marking panels.
Transform3D to_visual(const Node3D& mesh, const Node3D& visual);

}  // namespace velkstra::game::cosmetic_materials
