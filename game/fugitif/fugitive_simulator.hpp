// Fugitif's progression side as the ledger writer and the statistics call it: the envelope check
// `result_error` and the XP simulation `simulate`. No state; nothing is written.
//
// FugitiveEnvelope: {ok, profile_id, event_id "fugitive:<match>:<pilot>", slot, result {id, mode,
// ruleset, track, telemetry_version, variant "solo"|"duel", difficulty 0..2, status
// "finished"|"interrupted", draw, reason, winner_slot, abandoned_slot, players [{slot, alive,
// distance_m, distance_version, survival_seconds, defense {version, accepted, effective}}]},
// earned_at, _career, _season}.
//
// The check is strict because a result that passes earns XP: the rules identity, the slot and
// player count tied to solo (1) or duel (2), unique slots, the defence telemetry, and the outcome
// (time-out, winner, draw, interruption) must all agree with one another.
#pragma once

#include <limits>
#include <string>
#include <string_view>

#include "engine/core/record.hpp"
#include "game/progression/player_statistics.hpp"

namespace velkstra::game::fugitive_simulator {

using player_statistics::USEFUL_DISTANCE_VERSION;

// The policy name XP receipts carry.
inline constexpr std::string_view POLICY = "fugitive-xp-proposal-v2";

// True when `value` is a finite number (never a bool or a text) within [minimum, maximum] and,
// with `integer`, whole.
bool number(const Record& value, double minimum = 0.0, double maximum = std::numeric_limits<double>::infinity(),
            bool integer = false);
// "" for a valid envelope, else the first failing reason word.
std::string result_error(const Record& envelope);
// {status "invalid", reason, gain 0}, or the career rule's report with `next_ledger` in place of
// `ledger` and `status` "duplicate", "simulated" or "ineligible". Changes nothing in place.
Record simulate(const Record& ledger, const Record& envelope);
// Installs the simulator as the "fugitive" evaluator of the ledger writer and the statistics.
void register_evaluator();

}  // namespace velkstra::game::fugitive_simulator
