// The promontoire plateau's geometry: a regular octagon 3.6 m high at the arena's centre, reached
// by four straight ramps along the axes. Point queries for the bots, the fall rules and the shield
// effect, and the route rule that takes a bot up and down by a ramp. Pure functions of their
// arguments: every device computes the same answers. The colliders and visuals are built by
// promontoire_build.
#pragma once

#include <array>

#include "engine/math/vector3.hpp"

namespace velkstra::game::promontoire {

inline constexpr double HEIGHT = 3.6;
inline constexpr double HALF = 16.0;
inline constexpr double CORNER = 6.627417;
inline constexpr double RAMP_HALF_WIDTH = 5.2;
inline constexpr double RAMP_LENGTH = 14.0;
inline constexpr double RAMP_END = 30.0;
inline constexpr int RAMPS = 4;
inline constexpr int WALL_SHAPES = 5;     // collider 0 (the block) and 1-4 (the ramps)
inline constexpr int COLLIDER_COUNT = 9;  // and 5-8, the standards' bases
inline const std::array<Vector3, RAMPS> DIRECTIONS = {Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(-1, 0, 0),
                                                      Vector3(0, 0, -1)};

struct PlateauRoute {
    Vector3 point;
    int ramp = -1;
};

double along(const Vector3& at, int ramp);
double across(const Vector3& at, int ramp);
bool on_top(const Vector3& at, double margin = 0.0);
int ramp_index(const Vector3& at);
double height_at(const Vector3& at);
std::array<Vector3, 8> polygon();
Vector3 standard_position(int index);
// The foot point 33 m out on a ramp's axis, and the top point 12 m from the centre.
Vector3 foot(int ramp);
Vector3 top_point(int ramp);
PlateauRoute route(const Vector3& at, const Vector3& target, int preferred);

}  // namespace velkstra::game::promontoire
