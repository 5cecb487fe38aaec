// The pilot's next objective: the open King or Coliseum badge to aim for, its progress and a
// sentence. The choice is kept in "objective_<id>.cfg" (section `home`, key `objective`, the
// badge id) so it stays the same between visits until its badge unlocks or the player asks for
// another.
//
// ObjectiveRow: {badge (BadgeDefinition), value (capped at the target), target, ratio, and on a
// freshly drawn row `saved` (whether the choice was stored)}.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/random.hpp"
#include "engine/core/record.hpp"

namespace velkstra::game::next_objective {

inline constexpr std::size_t POOL_SIZE = 5;

// One row per metric (its lowest open target), best first.
Record candidates(const Record& ledger);
Record pool(const Record& ledger);
// A random row of the pool, never `previous` while another is left; an empty record when none.
Record draw(const Record& ledger, std::string_view previous = "", RandomGenerator* rng = nullptr);
Record displayed(const Record& ledger, std::string_view profile = "", bool change = false, std::string_view previous = "");
std::string description(const Record& objective, bool english = false);
// "objective_<id>.cfg", or "" for an invalid pilot id.
std::string path(std::string_view profile);

}  // namespace velkstra::game::next_objective
