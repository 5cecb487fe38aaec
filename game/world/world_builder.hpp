// One entry point for the host: builds the world of the host's track into its arena, in the
// order each track asks for, ending with the static mesh merge. The arena must be empty and
// `solid_objects` cleared by the host before the call (a new match never sees the old world).
//
// On the docks the host has already laid the docks base (docks_base: ground, road, embankments,
// markings, fences, grid boxes); here come the harbour, the start marks, the decor kit and the
// merge. The other tracks create their own ground.
#pragma once

#include <string>
#include <vector>

namespace velkstra::game {

struct WorldHost;

namespace world_builder {

void build(WorldHost& host);

// The resource files a track's world draws with that are missing under the assets, as paths
// relative to the assets folder (empty when everything is there). Decor models are not listed:
// without its file an item is built in code, and an unreadable file is reported by the kit.
std::vector<std::string> missing_assets(int track_id);
// Logs "Missing world asset: <path>" for each; true when nothing is missing. `build` runs it
// first, so a broken install is named before the world is made, never found half-way.
bool check_assets(int track_id);

}  // namespace world_builder
}  // namespace velkstra::game
