// The colliders the world builders lay their solids with. Nothing here draws: the meshes over
// these solids are the views' (world_view/mesh_kit), so a headless host builds the same solids.
#pragma once

#include <vector>

#include "engine/math/transform3d.hpp"

namespace velkstra {
class Node;
class CollisionShape3D;
}  // namespace velkstra

namespace velkstra::game {

// A box collider of `size` at `position` on `body`.
CollisionShape3D* solid_box(Node* body, const Vector3& size, const Vector3& position);

// A basis whose y axis runs along `dir` (unit length), for rods and capsules.
Basis basis_along(const Vector3& dir);

// The corners of the primitive cylinder of those radii, height and sides (at least 3), moved by
// `xform`: the hull of a collider that matches the drawn cylinder.
std::vector<Vector3> cylinder_points(float top_radius, float bottom_radius, float height, int sides,
                                     const Transform3D& xform = {});

}  // namespace velkstra::game
