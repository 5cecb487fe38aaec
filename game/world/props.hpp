// Route strips the world builders lay beside the road (shoulders, aprons): geometry only, whose
// faces are ground colliders; the views draw the same strips (world_view/prop_meshes).
#pragma once

#include "engine/math/vector3.hpp"
#include "game/tracks/route_types.hpp"

namespace velkstra::game {
class Circuit;
}  // namespace velkstra::game

namespace velkstra::game::props {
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

}  // namespace velkstra::game::props
