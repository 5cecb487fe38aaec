// The sky, the ambient light and the sun of the main scene, and their values per track. The
// scene creates both once at set-up and sets the track's look afresh at every world build, so
// the lighting always matches the selected track.
#pragma once

#include <functional>

namespace velkstra {
class DirectionalLight3D;
class Environment;
class Node;
class WorldEnvironment;
}  // namespace velkstra

namespace velkstra::game::world_lighting {

struct Lights {
    WorldEnvironment* environment = nullptr;
    DirectionalLight3D* sun = nullptr;
};

// Adds the procedural sky environment and the sun under `scene`, at their base values.
Lights create(Node& scene);

// The canyon applies its own lighting (its world builder's), and nothing else happens there.
using CanyonLighting = std::function<void(Environment&, DirectionalLight3D&)>;

// Every other track: the base values first, then the track's row (docks 0, quarry 1, moon
// base 3, glacier 4, forest 5). Values that only the canyon sets are left as they are.
void configure_track_lighting(Environment& environment, DirectionalLight3D& sun, int track_id,
                              const CanyonLighting& canyon = {});

}  // namespace velkstra::game::world_lighting
