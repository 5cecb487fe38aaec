// Built meshes the mesh kit has no primitive for (a torus for tyres, a frustum for rock slabs),
// and route meshes as drawn meshes, shared by the world views.
#pragma once

#include "engine/math/color.hpp"
#include "engine/render/mesh.hpp"
#include "game/tracks/route_types.hpp"

namespace velkstra {
class Node;
class MeshInstance3D;
}  // namespace velkstra

namespace velkstra::game {

class MeshKit;

namespace props {

// A ring in the x/z plane: `radius` to the tube's outside, `inner` to its inside.
MeshRef torus_mesh(double radius, double inner, int rings = 16, int sides = 8);
MeshInstance3D* torus(MeshKit& f, Node* parent, double radius, double inner, Color color);
// An upright frustum of `sides` flat faces centred on its origin, closed at both ends.
MeshRef frustum_mesh(double bottom_radius, double top_radius, double height, int sides);

// A route mesh (ribbon, verge) as a one-surface mesh drawn with `material`.
MeshRef route_mesh(const RouteMesh& mesh, const MaterialRef& material);
// The same corners, UVs and triangles with flat normals of their own, whatever normals the
// mesh carries: faceted ground and rock.
MeshRef faceted_mesh(const RouteMesh& mesh, const MaterialRef& material);

}  // namespace props
}  // namespace velkstra::game
