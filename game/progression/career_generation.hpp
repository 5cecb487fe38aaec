// Which pilots keep their experience in the generation career (performance), and the guards of
// generation ledgers. `ENABLED` is the build switch: off, no pilot enters the generation career
// on this device by itself; a generation ledger only arrives from the cloud (a restored copy, or
// a sync that adopts the server's copy), and from then on the ledger itself decides: the ledger
// writer credits it through career_transaction, the cloud sync checks it here.
//
// A fresh generation ledger (made from an older ledger by `initialize`): generation, career
// (`fresh` for the pilot, the retained cosmetics as its ownership), xp {total 0, modes {},
// sources {}, last {}, schema 1}, retained_cosmetics, retained_badges (the older ledger's plus
// every badge it had unlocked), each of MAPS empty, and seasons / season_legacy_captured copied.
// Everything else of the older ledger (its XP, level, statistics, journal) is dropped.
//
// Static functions, no state; nothing here writes a file.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "engine/core/record.hpp"

namespace velkstra::game::career_generation {

inline constexpr bool ENABLED = false;

inline constexpr std::array<std::string_view, 12> MAPS = {"stats",      "unlocked",  "seen",   "vehicle_play",
                                                          "vehicle_win", "track_play", "track_win", "pairs",
                                                          "records",    "local_events", "mode_stats", "modes"};

// The cosmetics an older ledger keeps when it enters the career (no level reward exists, so its
// own `retained_cosmetics`).
Record retained(const Record& source);

// {ok true, changed, ledger} or {ok false, reason}: "identity", "invalid_career",
// "unknown_generation".
Record initialize(const Record& source, std::string_view pilot_id);
// As `initialize`, but an older ledger whose XP total cannot be read is refused
// ("legacy_level_unverified") rather than started over.
Record prepare_automatic(const Record& source, std::string_view pilot_id);
bool valid(const Record& ledger);
// "invalid_local", "replace_old_remote", "unknown_generation" or "same_generation".
std::string remote_policy(const Record& local, const Record& remote);

// A restored copy's ledger before it is saved for the new local pilot: prepared when the switch
// is on or the ledger carries a generation key, else unchanged. {ok true, ledger} or {ok false,
// reason}. `enabled` is the switch (tests pass it).
Record prepare_restored(const Record& ledger, std::string_view cloud_pilot, bool enabled = ENABLED);

}  // namespace velkstra::game::career_generation
