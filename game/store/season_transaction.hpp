// The season pass's XP transaction, as the ledger writer calls it. No season runs in this
// version: an empty binding credits nothing and succeeds, any other binding cannot match a
// running season and is refused "season_binding", and the one-time legacy capture never runs.
#pragma once

#include <cstdint>

#include "engine/core/record.hpp"

namespace velkstra::game::season_transaction {

inline constexpr std::int64_t MAX_SEASON_XP = 100000000;

// {ok true, gain 0} for an empty binding; {ok false, reason} otherwise. Changes `ledger` only
// when it credits.
Record credit(Record& ledger, const Record& binding, std::int64_t gain);
// The binding {id, revision, started_at} of the season running now; empty while none runs
// (always, in this version). A round captures it at its start.
Record capture();
// True when it captured the owned cosmetics into `retained_cosmetics` (never while no season runs).
bool prepare_legacy(Record& ledger, const Record& owned, const Record& rules = Record::object(), double now = -1);

}  // namespace velkstra::game::season_transaction
