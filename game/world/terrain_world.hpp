// The quarry (track 1) and the moon base (track 3): one builder with a common frame (ground,
// road band, road surface, boulders, route markings, decor kit, merge) and each track's own
// pieces. The quarry draws nothing at random; the moon base draws from two generators seeded
// 11092026 (boulders, stars) and 12092026 (pebbles), in a fixed order.
//
// Quarry obstacles, in order: the infield boulders that pass their clearance, the pit wall
// "QuarryCliffs" (only with the route's quarry_scenery_update), "QuarryConveyor", the conveyor's
// boulder, the eleven outer boulders (only with the flag). Moon base: the three islands, the
// boulders that pass, "SeleneHabitat", "SeleneWelcomePosts" (the rover and the tanks stop cars
// but stay out of the list).
#pragma once

#include "engine/math/vector3.hpp"

namespace velkstra::game {
class Circuit;
}

namespace velkstra::game {

struct WorldHost;

namespace terrain_world {

inline constexpr double MOON_HALF_X = 230.0, MOON_HALF_Z = 195.0;

void build(WorldHost& host);

// Height of the built ground under a point: 0 on the quarry; on the moon base the lunar mesh's
// height inside its rectangle and the sinking skirt's beyond it.
double surface_y(const Circuit& circuit, const Vector3& at);
// The moon base's ground height rule: the route's terrain inside the rectangle, sinking to -2
// at twice its size.
double ground_y(const Circuit& circuit, const Vector3& at);

}  // namespace terrain_world

}  // namespace velkstra::game
