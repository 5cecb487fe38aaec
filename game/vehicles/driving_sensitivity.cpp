/*
 * Looks up steering sensitivity by feel level, clamped to 0-2 before it indexes a table of three,
 * so for_level(7) reads the last PLAYER entry, 1.3, and for_level(-1) the first, 0.62.
 */
#include "game/vehicles/driving_sensitivity.hpp"

#include <algorithm>

namespace velkstra::game::driving_sensitivity {

const std::array<double, 3> PLAYER = {0.62, 0.9, 1.3};
const std::array<double, 3> LEGACY = {0.95, 1.3, 1.55};

double for_level(int level) { return PLAYER[static_cast<std::size_t>(std::clamp(level, 0, 2))]; }

double for_profile(const Record& profile) {
    const auto level = static_cast<std::size_t>(records::get_int_clamped(profile, "feel", 1, 0, 2));
    return records::get_bool(profile, "bot", false) ? LEGACY[level] : PLAYER[level];
}

}  // namespace velkstra::game::driving_sensitivity
