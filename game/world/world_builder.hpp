// One entry point for the host: builds the world of the host's track into its arena, in the
// order each track asks for, ending with the static mesh merge. The arena must be empty and
// `solid_objects` cleared by the host before the call (a new match never sees the old world).
//
// On the docks the host has already laid its ground, road and embankments (docks_base shows the
// least of it); here come the harbour, the start marks, the decor kit and the merge. The other
// tracks create their own ground.
#pragma once

#include <string>
#include <vector>

namespace velkstra::game::world {

struct WorldHost;

namespace world_builder {

void build(WorldHost& host);

// Model files a track's decor needs that are missing under the assets, as relative paths
// (empty when everything is there). Hosts may check before building; the decor kit skips and
// reports a missing file itself.
std::vector<std::string> missing_assets(int track_id);

}  // namespace world_builder
}  // namespace velkstra::game::world
