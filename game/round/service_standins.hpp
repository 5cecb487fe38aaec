// Least-behaviour versions of what other parts of the game own and have not brought yet, so a
// solo King round runs from countdown to result: the season binding (no season runs). Each
// keeps the name and call shape of the real one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/record.hpp"

namespace velkstra::game::standin {

// The season binding active now; empty: no season runs.
Record season_capture();

}  // namespace velkstra::game::standin
