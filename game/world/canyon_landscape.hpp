// The canyon's distant landscape beyond the playable world (the buttes, arches, clouds and
// sagebrush its looks draw) and its three large advertising spaces, whose roots carry their slot
// metas. No collider, no generator: every device shows the same canyon.
#pragma once

namespace velkstra::game {

struct WorldHost;

namespace canyon_landscape {

// The landscape's markers and advertising roots under the host's arena, dressed by its looks.
void build(WorldHost& host);

}  // namespace canyon_landscape
}  // namespace velkstra::game
