// Checks of the small HUD counters hosts send to guests (all three modes). A message whose
// counters fail is refused whole: nothing malformed reaches the HUD.
#pragma once

#include "engine/core/record.hpp"

namespace velkstra::game::hud_facts {

inline constexpr double MAX_COUNT = 1000000.0;

// A list of exactly `count` whole, finite numbers from 0 to 1000000.
bool valid_counts(const Record& value, int count);
// A list of exactly `count` rows [defenses, attempts, occupied]: two counts, then a finite
// number from 0 to 1000000 (fractions allowed).
bool valid_king(const Record& value, int count);

}  // namespace velkstra::game::hud_facts
