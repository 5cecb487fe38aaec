// The weekly challenge catalogue: the fixed rotation of ten challenges (five Coliseum, five
// King) and the numbers of the weekly campaign. The game server holds the same catalogue under
// the same revision and every ticket carries a copy of its entry, which the client compares in
// full with its own; so every value here is part of the contract with the server, and changing
// any of them means a new `revision`.
//
// Readers get deep copies; nothing here changes at run time. `coliseum_g2` (the Coliseum update
// policy) is applied by the schedule on its own copy of an entry, never on CATALOGUE.
#pragma once

#include <cstdint>

#include "engine/core/record.hpp"

namespace velkstra::game::catalogue_data {

inline constexpr int SCHEMA = 1;
inline constexpr const char* CAMPAIGN = "weekly-v1";
inline constexpr int REVISION = 2;
inline constexpr std::int64_t PERIOD_SECONDS = 604800;
inline constexpr std::int64_t CLOSE_GRACE_SECONDS = 180;
inline constexpr int WORKER_VERSION = 2;
inline constexpr int HISTORY_WEEKS = 52;
inline constexpr int ENTRY_COUNT = 10;

// The whole record: {schema, campaign, revision, period_seconds, close_grace_seconds,
// worker_version, history_weeks, entries (10 WeeklyChallenge), coliseum_g2}.
Record catalogue();
// A copy of entry `index` (0..9); an empty object outside that range.
Record entry(int index);
// The Coliseum update policy applied to a copy of `challenge` (only a Coliseum entry changes:
// two more bots, 10 cars, bot_policy "arena-varied-v1").
Record updated(const Record& challenge);
// The French title of entry `index` ("fr"), or the English one.
std::string title(int index, bool english);

}  // namespace velkstra::game::catalogue_data
