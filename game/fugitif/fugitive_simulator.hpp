// Fugitif's progression side as the ledger writer and the statistics call it: the envelope check
// `result_error` and the XP simulation `simulate`.
//
// FugitiveEnvelope: {ok, profile_id, event_id "fugitive:<match>:<pilot>", slot, result {id,
// variant "solo"|"duel", status "finished"|"interrupted", players [{slot, alive, distance_m,
// distance_version, survival_seconds, defense {effective}}], winner_slot, draw, reason,
// abandoned_slot, track, ruleset, difficulty}, earned_at, _career, _season}.
//
// The check covers the binding, the event key, variant, status, difficulty, slot and the player
// rows; the rules and telemetry version checks of the Fugitif match itself are not built yet.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/record.hpp"
#include "game/progression/player_statistics.hpp"

namespace velkstra::game::fugitive_simulator {

using player_statistics::USEFUL_DISTANCE_VERSION;

// "" for a valid envelope, else the first failing reason word.
std::string result_error(const Record& envelope);
// {status "invalid", reason, gain 0}, or the career rule's report with `next_ledger` in place of
// `ledger` and `status` "duplicate", "simulated" or "ineligible". Changes nothing in place.
Record simulate(const Record& ledger, const Record& envelope);
// Installs the simulator as the "fugitive" evaluator of the ledger writer and the statistics.
void register_evaluator();

}  // namespace velkstra::game::fugitive_simulator
