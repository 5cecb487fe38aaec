// The glacier (track 4): a snow field, a packed-snow road edged with blue lines, the relief that
// carries the route's low bumps, snowbanks, a ring of ice spires with distant peaks, snow pines,
// an alpine cabin, a snowcat, eight sponsor slots, the start marks and the decor kit.
//
// Two variants by the route's `glacier_update`: with it the relief mesh carries the bumps, banks
// stand only outside and the infield stays open; without it the road is flat, banks stand on both
// sides and a frozen lake with spires and cracks lies in the infield. One generator seeded 240923;
// the draw order is part of the world.
//
// Obstacles (with placement records): snowbanks, the inner spires (older variant), the spire
// ring, pines, the cabin, the snowcat, the sponsor slots; then the decor kit's.
#pragma once

#include "game/tracks/route_types.hpp"

namespace velkstra::game {
class Circuit;
}

namespace velkstra::game {

struct WorldHost;

namespace glacier_relief {
// Five strips across lanes -16..16 that keep the road's height across the road and blend to the
// field at 16 m, indexed with shared vertices.
RouteMesh mesh(const Circuit& circuit);
}  // namespace glacier_relief

namespace glacier_world {
void build(WorldHost& host);
}  // namespace glacier_world

}  // namespace velkstra::game
