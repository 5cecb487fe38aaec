// The canyon's ground: asphalt on the road easing into loose sand beside it. Also used whole, at
// full looseness, by the Coliseum's dune arena.
#pragma once

#include "game/tracks/route_types.hpp"

namespace velkstra::game::canyon_sand {

SurfaceSample surface(double loose = 1.0);

}  // namespace velkstra::game::canyon_sand
