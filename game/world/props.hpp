// Built meshes the factory has no primitive for (a torus for tyres, a frustum for rock slabs),
// shared by the world builders.
#pragma once

#include "engine/math/color.hpp"
#include "engine/render/mesh.hpp"
#include "game/tracks/route_types.hpp"

namespace velkstra {
class Node;
class MeshInstance3D;
}  // namespace velkstra

namespace velkstra::game {
class Circuit;
}  // namespace velkstra::game

namespace velkstra::game {

class ModelKit;

namespace props {

// A ring in the x/z plane: `radius` to the tube's outside, `inner` to its inside.
MeshRef torus_mesh(double radius, double inner, int rings = 16, int sides = 8);
MeshInstance3D* torus(ModelKit& f, Node* parent, double radius, double inner, Color color);
// An upright frustum of `sides` flat faces centred on its origin, closed at both ends.
MeshRef frustum_mesh(double bottom_radius, double top_radius, double height, int sides);

// A route mesh (ribbon, verge) as a one-surface mesh drawn with `material`.
MeshRef route_mesh(const RouteMesh& mesh, const MaterialRef& material);

// Adds to `mesh` one quad of a strip beside the road, between its edges at a route point (0) and
// at the next one (1), on `side` (-1 left, +1 right): the vertices inner 0, inner 1, outer 0,
// outer 1 with UV = their (x, z), and two triangles wound counter-clockwise seen from above, so a
// ray from above meets their front on either side.
void strip_quad(RouteMesh& mesh, int side, const Vector3& inner0, const Vector3& inner1, const Vector3& outer0,
                const Vector3& outer1);

// Adds to `mesh` the strips either side of the road from `inner` to `outer` metres off the centre
// line: the inner edge `y` above the road, the outer edge flat at height `y`, wound
// counter-clockwise seen from above on both sides. With `raised_only` only the segments where
// the road leaves the ground (its bumps) get a strip.
void shoulder_strips(RouteMesh& mesh, const Circuit& circuit, double inner, double outer, float y, bool raised_only);

}  // namespace props
}  // namespace velkstra::game
