// Least-behaviour versions of what other parts of the game own and have not brought yet, so a
// solo King round runs from countdown to result: the bot roster with its names and looks, and
// the season binding (no season runs). Each keeps the name and call shape of the real one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/record.hpp"

namespace velkstra::game::standin {

// Five bot appearances for a match: {name, vehicle, number (i + 2), paint, livery, sticker,
// marking}, drawn from the seed text; names avoid the human's.
Record bot_roster(std::string_view seed_text, int count, std::string_view avoid, const std::vector<int>& models);
std::vector<std::string> bot_names(std::string_view seed_text, int count, std::string_view avoid);

// The season binding active now; empty: no season runs.
Record season_capture();

}  // namespace velkstra::game::standin
