// The season XP ledger: what a round captures of the running season when it starts (its
// binding, carried in the round's payload under `_season`), how the ledger writer credits the
// round's ordinary XP gain to the ledger's season record, which season records a ledger may
// hold, whether a season reward is reached, the one-time legacy capture of the cosmetics a
// pilot owned before the season, and a season's reward track.
//
// Ledger keys read and written:
//   seasons                  season id -> {xp, local_xp, online_xp}, whole numbers 0..MAX_XP; at
//                            most 32 records, each under a season id of the table. `local_xp` is
//                            what this device credited, `online_xp` arrives from the game server
//                            and is never credited here; when either is present xp is their sum
//                            (an older record may hold xp alone).
//   season_legacy_captured   true once the legacy capture ran
//   retained_cosmetics       "kind:id" -> true, cosmetics kept from before the season
//
// A binding is {id, revision, started_at} or empty when no season ran. Credits accept a
// binding captured while the season ran at any later time (the clock is not consulted), until
// the season's `enabled` or `revision` changes. Every check answers with a value; nothing is
// written when a credit fails ("season_binding": binding, gain or ledger not acceptable;
// "season_capacity": the credit would pass MAX_XP). In this build no season runs: every capture
// is empty and crediting it succeeds with gain 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/record.hpp"
#include "game/cosmetics/season_config.hpp"

namespace velkstra::game::season_transaction {

inline constexpr std::int64_t MAX_XP = 100000000;
inline constexpr std::size_t MAX_SEASON_RECORDS = 32;

// Rules left out mean the season's own row: the current season's for `capture` and
// `prepare_legacy`, the binding's season for `credit`, the item's season for `eligible`. Rules
// given empty are a season that does not exist. A negative `now` is the current Unix second.
using Rules = std::optional<Record>;

// The binding of the season running at `now`, or an empty record.
Record capture(double now = -1, const Rules& rules = std::nullopt);
// {ok true, gain 0} for an empty binding; {ok true, id, gain, before, after} once credited;
// {ok false, reason} otherwise. Changes `ledger` only when it credits.
Record credit(Record& ledger, const Record& binding, const Record& gain, const Rules& rules = std::nullopt);
bool valid_binding(const Record& binding, const Record& rules);
// The ledger's season XP for that season; 0 when absent or malformed.
std::int64_t xp(const Record& ledger, std::string_view id = season_config::CURRENT);
// The ledger's season records are acceptable (true when it has none).
bool valid(const Record& ledger);
// The catalogue's season item of that kind is reached: it exists, is not deferred, is ready,
// its season has started at `now` and the ledger's season XP reaches its threshold.
bool eligible(const Record& ledger, std::string_view kind, std::string_view id, const Rules& rules = std::nullopt,
              double now = -1);
// Once the season has started, keeps every key of `owned` (a list of "kind:id") in
// `retained_cosmetics` and marks the ledger captured; true when it did so (once per ledger).
bool prepare_legacy(Record& ledger, const Record& owned, const Rules& rules = std::nullopt, double now = -1);
// Copies of the catalogue's items of the season's two offers, not deferred, by `season_xp`.
std::vector<Record> track(std::string_view id = season_config::CURRENT);

}  // namespace velkstra::game::season_transaction
