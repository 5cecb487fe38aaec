// The result record of a weekly round (WeeklyLocalResult), as the outbox stores it and the game
// server scores it. King: {version 1, mode "king", elapsed_cs, finish_reason, participants [one
// row per seat: distance, occupied, defenses, returns, attempts, boardings, useful_boardings,
// collisions, best_hold, hold (each at most 5), first, speed_ratio, speed_kmh, reverse],
// abandoned}. Coliseum: {version 1, mode "coliseum", elapsed_cs, finish_reason, participants
// [distance, damage, kills, assists, health (>= 0), survival, victims], eliminated, abandoned}.
// An abandoned attempt always reads finish_reason "abandoned". `text` is the form that is stored
// and sent: keys sorted, no indentation, reals at full precision.
#pragma once

#include <string>

#include "engine/core/record.hpp"

namespace velkstra::game {
class ArenaMatch;
class KingRound;
}  // namespace velkstra::game

namespace velkstra::game::local_result {

Record king(const KingRound& scene, bool abandoned = false);
Record coliseum(const ArenaMatch& arena, bool abandoned = false);
// The WeeklyLocalResult fields of a record (the arena's hand-off carries a summary beside them).
Record submitted(const Record& result);
std::string text(const Record& result);

}  // namespace velkstra::game::local_result
