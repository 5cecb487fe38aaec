// Steering sensitivity by feel level 0-2 (the profile key `feel`).
#pragma once

#include <array>

#include "engine/core/record.hpp"

namespace velkstra::game::driving_sensitivity {

extern const std::array<double, 3> PLAYER;  // human drivers
extern const std::array<double, 3> LEGACY;  // room members whose profile is marked as a bot
// Drivers never given a profile (King bots, pursuers, offline Coliseum cars).
inline constexpr double FIXED = 1.3;

double for_level(int level);
// `feel` (default 1) clamped to 0-2; the LEGACY table when the profile's `bot` is true.
double for_profile(const Record& profile);

}  // namespace velkstra::game::driving_sensitivity
