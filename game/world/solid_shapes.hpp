// The geometry of the primitive shapes the worlds' colliders are cut from, without a mesh: the
// corners, UVs and triangles of a box, a cylinder and a sphere from the engine's primitive shapes
// (`engine/math/primitive_shapes`), which its primitive meshes draw, so a collider made from them
// is the collider of the drawn primitive and a view can draw the same shape over it.
#pragma once

#include <vector>

#include "engine/math/transform3d.hpp"
#include "game/tracks/route_types.hpp"

namespace velkstra::game::solid_shapes {

// A box of `size` centred on its origin (six quads).
RouteMesh box(const Vector3& size);
// An upright cylinder of `rings` bands centred on its origin, closed by a disc at each end that
// has a radius.
RouteMesh cylinder(float top_radius, float bottom_radius, float height, int radial_segments, int rings = 1);
// A sphere `height` tall (squashed or stretched from `radius`) centred on its origin.
RouteMesh sphere(float radius, float height, int radial_segments, int rings);
// The triangles' corners of an upright frustum of `sides` flat faces centred on its origin, closed
// at both ends (the quarry's rock slabs), in the order the drawn one lists them.
std::vector<Vector3> frustum(double bottom_radius, double top_radius, double height, int sides);

// The triangles' corners moved by `xform`: a triangle-mesh collider's faces.
std::vector<Vector3> faces(const RouteMesh& mesh, const Transform3D& xform = {});
// Every corner moved by `xform`: a convex hull collider's points.
std::vector<Vector3> points(const RouteMesh& mesh, const Transform3D& xform = {});

}  // namespace velkstra::game::solid_shapes
