// Coliseum's progression evaluator: checks a solo Coliseum result and runs the career rule on it.
// A refusal credits and records nothing: {ok false, duplicate false, gain 0, detail {}, before and
// after the ledger's level, unlocks [], simulation true, ledger: an unchanged copy}, without a
// reason. A round in a car the pilot may not drive (a trial car it has not earned) is refused.
//
// Result fields read: mode "coliseum", profile_id, event_id ("coliseum:<pilot>:<round>"),
// resolved, abandoned, won, draw, distinction, count, vehicle, damage, eliminations, assists,
// distance, survival, health, `_career`.
#pragma once

#include <array>
#include <string_view>

#include "engine/core/record.hpp"
#include "game/coliseum/coliseum_config.hpp"

namespace velkstra::game::coliseum_progression {

// The car counts a result may have: a room holds at most 15, a solo series up to 25.
using coliseum_config::COUNTS;
using coliseum_config::SOLO_COUNTS;

Record evaluate(const Record& ledger, const Record& result, std::string_view profile_id);
// Installs the evaluator as the "coliseum" evaluator of the ledger writer and the statistics.
void register_evaluator();

}  // namespace velkstra::game::coliseum_progression
