// How an online Coliseum or Fugitif round is set up from its match options: the same on the
// instance that hosts it and on every phone that mirrors it, so a rule changed here holds on both.
// The callers add what their role decides (authority, drawing, seed of the arena, the roster in
// their slot order, the locale, the local seat).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/record.hpp"
#include "game/coliseum/arena_setup.hpp"
#include "game/fugitif/fugitif_setup.hpp"

namespace velkstra::game::online_round_setup {

/// The options' `difficulty`, 0-2 (1 when absent).
int difficulty(const Record& options);

/// Whether round `epoch` of a match is followed by another: only options of settings_version 1
/// chain rounds, up to their `rounds`.
bool has_next_round(const Record& options, std::int64_t epoch);

/// The arena of an online Coliseum round. `seat_of_slot` names the options' seat of each of the
/// arena's slots (the phone's own car comes first there): the server's per-seat `bot_levels` are
/// taken in that order, and only when every seat has one of 0-2.
ArenaSetup coliseum(const Record& options, const std::vector<int>& seat_of_slot);

/// The duel of round `epoch` of online match `session_id`, waiting for its go: options that
/// carry `settings_version` 1 choose the course (0-5), the bots and the difficulty; older ones
/// race the docks with 8 bots. The trucks wear the two members' cards, cleaned as any peer's.
FugitifSetup fugitif(const Record& options, const Record& members, const std::string& session_id, std::int64_t epoch);

}  // namespace velkstra::game::online_round_setup
