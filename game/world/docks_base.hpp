// The part of the docks the main scene lays before the harbour builder runs: the "Ground" body
// with its flat quay floor (250 × 180 m, top at 0), the banked road's triangle-mesh collider and
// the embankment aprons (marked "docks_apron") that slope from the road edge down to the quay.
// Tests, benches and tools use it to build the docks without the round scene.
#pragma once

namespace velkstra::game {

struct WorldHost;

namespace docks_base {
// Creates the host's ground (when it has none) and lays the floor, road and aprons on it.
void lay(WorldHost& host);
}  // namespace docks_base

}  // namespace velkstra::game
