// The canyon (track 2): a desert floor, a sand shoulder and sloping embankments under a road that
// follows the route's elevation, sand zones with warning signs, table-top mesas, dunes, cacti,
// dry bushes and rocks, six lit billboards, the finish line and grid marks, then the decor kit,
// the merge and the distant backdrop.
//
// Every solid thing here is a triangle-mesh collider on the one "Ground" body (named "Canyon_" +
// its kind, with the metas "canyon_kind" and "visual_transform"), so wheels treat a dune, a mesa
// top or a sign post as ground; the builder adds nothing to solid_objects. One generator seeded
// 9102026 places the dunes and plants, in a fixed order of draws.
#pragma once

#include "engine/math/vector3.hpp"

namespace velkstra::game {
class Circuit;
}

namespace velkstra::game {

struct WorldHost;

namespace canyon_world {

inline constexpr int MAX_DUNES = 32;

void build(WorldHost& host);
// The height placed objects stand on near the road: the road edge's elevation up to 9.5 m from
// the centre line, falling to -0.075 at 15 m, and the floor (-0.08) beyond.
double sand_height(const Circuit& circuit, const Vector3& point);

}  // namespace canyon_world
}  // namespace velkstra::game
