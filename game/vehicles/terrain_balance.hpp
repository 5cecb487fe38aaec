// Per-model affinities for ice and loose ground, the ice rating, and how much hits from other
// cars unsettle a car on the trailer's deck. Model ids are clamped to 0-13 for every table.
#pragma once

#include <array>
#include <vector>

#include "game/tracks/route_types.hpp"

namespace velkstra {
class RigidBody3D;
}

namespace velkstra::game {

struct ContactSample;

namespace terrain_balance {

using Column = std::array<double, 14>;
extern const Column ICE_GRIP;
extern const Column ICE_TRACTION;
extern const Column ICE_BRAKE;
extern const Column LOOSE_GRIP;
extern const Column LOOSE_TRACTION;
extern const Column LOOSE_DRAG;
extern const Column SAND_SINK;
extern const std::array<double, 10> ICE_RATING_BANDS;

struct Affinity {
    double grip = 1.0;
    double traction = 1.0;
    double brake = 1.0;
    double drag = 1.0;
};

Affinity affinity(int model, const SurfaceSample& surface, int track);
int ice_rating(int model);
// 0-1: the strongest unsettling over the rows that hit another car.
double deck_impact(const RigidBody3D& body, const std::vector<ContactSample>& samples);

}  // namespace terrain_balance
}  // namespace velkstra::game
