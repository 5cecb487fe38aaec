// The launch record of a Coliseum round: the ColiseumPreparation that travels from the menus to
// the scene `coliseum/lab` in the root meta META, and its check. The scene takes a preparation
// only when `valid` holds, and removes the meta either way.
//
// ColiseumPreparation: {"schema": 1, "difficulty": 0-2, "mode": "coliseum", "count": one of the
// solo counts, "surface": one of the floors, "rounds": 1|2|3|5, "duration_seconds": 90,
// "rules_version": RULES_VERSION, "profile": {..., "profile_id", "vehicle"}, "ledger": {...},
// "simulation": true, optional "weekly_local" and "bot_levels"}. Absent difficulty, rounds,
// surface, duration and rules version read as their defaults.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/record.hpp"

namespace velkstra::game::coliseum_launch {

inline constexpr std::string_view META = "qz_coliseum_preparation";
inline constexpr std::string_view RETURN_META = "qz_coliseum_return";

std::string clean_surface(std::string_view value);
bool valid(const Record& value);

}  // namespace velkstra::game::coliseum_launch
