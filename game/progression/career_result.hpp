// The stamp `_career` that every solo or local round result carries: the series (session) and
// round it belongs to, whether it closes the series, and a copy of the playing context
// ({track, ruleset, difficulty, vehicle, humans, bots}). And `normalize`, which turns a
// committed round of a generation ledger into the career event the engine (performance) credits.
#pragma once

#include <string_view>

#include "engine/core/record.hpp"
#include "game/progression/performance.hpp"

namespace velkstra::game::career_result {

inline constexpr std::string_view GENERATION = performance::GENERATION;

// {generation, session_id, round_id, complete, context (a copy)}.
Record stamp(std::string_view session, std::string_view round_id, bool complete, const Record& context);

// The CareerEvent of one committed round of `mode` ("ramp", "coliseum", "fugitive") for the
// generation ledger `ledger` (a whole ProgressionLedger), `source` "solo" or "local", `profile`
// the local pilot id: {ok true, event, complete (the stamp's flag)} or {ok false, reason}.
// Reasons: generation, ledger_generation, server_receipt_required, context, unresolved,
// identity, mode, incomplete_party, the Fugitif check's words and the engine's check words.
Record normalize(const Record& ledger, std::string_view mode, const Record& payload, std::string_view source,
                 std::string_view profile);

}  // namespace velkstra::game::career_result
