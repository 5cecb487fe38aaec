// The shield's look round a Coliseum car while its shield runs: a blue dome standing upright on
// the floor, a glow ring and a line ring on the floor, and a blue ground light. A module of
// functions over the car body: the arena calls `update` for every car in every rendered frame.
//
// Invariants: the effect's node ("ColiseumShieldFX", under the car body) is built at a car's
// first shield and never before; afterwards it is only moved and faded; it is hidden while the
// shield is not running or the car is hidden, and never casts a shadow.
#pragma once

#include <string_view>

#include "engine/math/color.hpp"

namespace velkstra {
class Node3D;
}

namespace velkstra::game::shield_fx {

inline constexpr std::string_view NODE = "ColiseumShieldFX";
inline constexpr double HALO_RING_FACTOR = 1.15;
inline constexpr double OUTER_RING_FACTOR = 1.34;
inline constexpr double HALO_BAND_WIDTH = 0.52;
inline constexpr double OUTER_LINE_WIDTH = 0.065;
inline constexpr double HALO_ALPHA = 0.48;
inline constexpr double OUTER_ALPHA = 0.96;
inline constexpr double HALO_EMISSION = 0.62;
inline constexpr double OUTER_EMISSION = 1.4;
inline constexpr double GROUND_LIGHT_ENERGY = 0.58;
inline constexpr double GROUND_LIGHT_RANGE_FACTOR = 1.45;
inline constexpr double RADIAL_CLEARANCE = 0.28;
inline constexpr double BODY_GROUND_OFFSET = 0.55;
inline constexpr double ROOF_CLEARANCE = 0.36;
inline constexpr double FADE_SECONDS = 0.23;  // the shield's last moments, over which it fades
Color light();
Color glow();
Color ground_light();

// The dome's radius round a car (1.85 to 3.2 m) and the height of its top above the floor
// (1.65 to 3.2 m), from the car's half_width, half_length and roof_height metas.
double radius(const Node3D& body);
double visible_height(const Node3D& body);
// The effect's node, built hidden under the car body.
Node3D* create(Node3D& body);
// Shows, places and fades the effect: `seconds` is the shield's remaining time (0 for an
// eliminated car), `ground_height` the floor height under the car.
void update(Node3D& body, double seconds, double ground_height, double delta);

}  // namespace velkstra::game::shield_fx
