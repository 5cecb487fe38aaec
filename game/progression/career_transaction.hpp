// One committed round on a generation ledger, as a single transaction: the round becomes a
// career event (career_result::normalize), the engine refuses it or recognises a repeat before
// anything changes, the mode's badge and statistics bookkeeping runs, the round and, when it
// closes its series, the series are credited, and the career XP is mirrored into `xp`. The
// ledger writer calls it instead of the mode's evaluator whenever the ledger is a generation
// ledger, whatever the switch says. Nothing is changed in place and nothing is written.
#pragma once

#include <string_view>

#include "engine/core/record.hpp"

namespace velkstra::game::career_transaction {

// `base`: the whole generation ledger; `event`: the LedgerEvent being committed {id, mode,
// source, payload, ordinal, at, generation}; `profile`: the local pilot id. Answers
//   refused   {ok false, reason} (with gain 0 when the engine refused);
//   a repeat  {ok true, duplicate true, gain 0, ledger (base unchanged)};
//   credited  {ok true, duplicate false, gain, detail, before, after, new, new_badges, unlocks,
//              policy, ledger, session_xp}.
// There is no `ordinary_gain`: the season credit takes the whole gain.
Record calculate(const Record& base, const Record& event, std::string_view profile);

}  // namespace velkstra::game::career_transaction
