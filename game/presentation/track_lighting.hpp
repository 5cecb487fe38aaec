// Sky, ambient, fog and sun of each King track as data. Every track but the canyon starts from
// the base values and applies its own row, so a track never inherits what the previous one set;
// the canyon's world brings its own lighting (`has_row` is false for it). Colours are "#RRGGBB".
#pragma once

#include <optional>

#include "engine/math/color.hpp"

namespace velkstra {
class Environment;
class DirectionalLight3D;
}  // namespace velkstra

namespace velkstra::game::track_lighting {

struct Lighting {
    Color sky_top, sky_horizon, ground_bottom, ground_horizon;
    Color ambient;
    double ambient_energy = 0.48;
    bool fog = false;
    Color fog_light;
    double fog_density = 0.0022;
    Color sun;
    double sun_energy = 1.35;
};

inline constexpr double FOG_SKY_AFFECT = 1.0;
inline constexpr double FOG_LIGHT_ENERGY = 0.55;

Lighting base();
// The row of a track, or nothing for the canyon (its world lights itself).
std::optional<Lighting> for_track(int track);
// Writes a row into the scene's environment and sun.
void apply(const Lighting& lighting, Environment& environment, DirectionalLight3D& sun);

}  // namespace velkstra::game::track_lighting
