// ArenaInventory: what a subtree of an arena world holds to draw — meshes, triangles, surfaces,
// shadow casters, 3D texts, instanced meshes and distinct materials — for the developer tool that
// measures each floor's weight. Walks depth first, each node before its children.
//
// Record form (keys as below): {"meshes", "triangles", "surfaces", "shadow_casting_meshes",
// "labels", "label_characters", "multimeshes", "instances", "multimesh_triangles",
// "mesh_details": [{"name", "triangles", "aabb", "surfaces", "shadow"}],
// "multimesh_details": [{"instances", "triangles_each", "triangles", "shadow"}],
// "unique_mesh_materials", "mesh_materials": [{"class", "shader", "double_sided"}]}.
#pragma once

#include "engine/core/record.hpp"

namespace velkstra {
class Node;
}

namespace velkstra::game::arena_inventory {

// An absent root gives the empty inventory.
Record measure(const Node* root);

}  // namespace velkstra::game::arena_inventory
