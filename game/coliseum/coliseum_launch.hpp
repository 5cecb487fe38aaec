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
#include "game/core/status.hpp"

namespace velkstra::game::coliseum_launch {

inline constexpr std::string_view META = "qz_coliseum_preparation";
inline constexpr std::string_view RETURN_META = "qz_coliseum_return";

std::string clean_surface(std::string_view value);
bool valid(const Record& value);

// The per-mode choices kept in the active pilot's file, sections "mode_coliseum" and "mode_ramp".
// Out-of-range stored values read as their defaults.
struct Choices {
    int vehicle = 0;
    int count = 8;
    std::string surface = "earth";
    int rounds = 1;
    int difficulty = 1;
};
Choices choices(std::string_view mode, int fallback = 0);
// Saves the choices through the settings writer's read-modify-write: an unreadable pilot file
// (and backup) refuses the save (CantRead) and is left as it is. InvalidParameter for a mode other
// than "ramp" / "coliseum", a vehicle the pilot cannot drive, a count outside the solo counts,
// rounds other than 0 (unchanged) or a series length, a difficulty other than -1 (unchanged) or
// 0-2, or a surface that is neither empty (unchanged) nor a floor; then nothing is saved.
Status remember(std::string_view mode, int vehicle, int count = 8, std::string_view surface = "", int rounds = 0,
                int difficulty = -1);
// The player's text for a failed launch stage ("resume", "profile", "save", "scene"), followed by
// " [stage:number]".
std::string launch_error(std::string_view stage, Status error, bool english = false);

}  // namespace velkstra::game::coliseum_launch
