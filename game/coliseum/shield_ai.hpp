// The shield risk rule of computer-driven seats: raise the shield the first time a live rival
// within 7 m comes at the car faster than 5.5 m/s (horizontal closing speed). Pure.
#pragma once

#include <vector>

#include "game/coliseum/arena_car.hpp"

namespace velkstra::game::shield_ai {

inline constexpr double MIN_DISTANCE = 0.4;
inline constexpr double MAX_DISTANCE = 7.0;
inline constexpr double CLOSING_SPEED = 5.5;

bool risk(int slot, const std::vector<ArenaCar>& cars, const std::vector<double>& health);

}  // namespace velkstra::game::shield_ai
