// The one line of JSON a diagnostic run prints after 18 s of racing: where the player's car is,
// its hold, whether it counted as on the deck, and its speed. Compact text, keys in
// alphabetical order: car_position, hold, on_deck, scene_runs, speed.
#pragma once

#include <string>

#include "engine/math/vector3.hpp"

namespace velkstra::game::diagnostic_status {

// The racing step after which the line is printed (18 s at 60 steps a second).
inline constexpr int FRAME = 1080;

// Non-finite numbers are written as 0, so the line always parses.
std::string line(const Vector3& car_position, double hold, bool on_deck, double speed);

}  // namespace velkstra::game::diagnostic_status
