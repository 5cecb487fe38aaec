// preview_framing: places a preview's camera so that what it shows fills the view. The camera
// keeps one view direction; only its focus and distance change, so every car (and the podium)
// is seen from the same showroom angle whatever its size.
#pragma once

#include <vector>

#include "engine/render/mesh.hpp"
#include "engine/math/transform3d.hpp"
#include "engine/math/vector2.hpp"

namespace velkstra {
class Camera3D;
class Node;
}  // namespace velkstra

namespace velkstra::game::preview_framing {

// The union of the boxes of the meshes under `root`, in `root`'s space; hidden branches count for
// nothing; a zero box when there is no mesh.
AABB bounds(Node& root);
// The eight corners of `box`, moved by `transform`.
std::vector<Vector3> points(const AABB& box, const Transform3D& transform);
// Every vertex of the visible meshes under `root`, in `root`'s space, each position once. Framed
// by `fit`, they give the camera the same place as the outline (convex hull) they span, since the
// farthest point of a shape is always one of its outline's corners.
std::vector<Vector3> vertex_points(Node& root);
// Places `camera` to frame `vertices` (world space) in a view of `viewport_size`, looking along
// −`direction`: the focus is the centre of the points' box; the distance the largest, over the
// points, of z + 1.1 × max(|x| / (t × a), |y| / t) in the camera's axes (t = tan(fov / 2),
// a = width / height), plus 0.1. Nothing happens without points or under a pixel.
void fit(Camera3D& camera, const std::vector<Vector3>& vertices, Vector2 viewport_size, const Vector3& direction);

}  // namespace velkstra::game::preview_framing
