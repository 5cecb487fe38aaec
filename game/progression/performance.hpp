// The generation career's engine: a second way of keeping a pilot's experience, beside the
// career rule of career_v2. A generation ledger (`ProgressionLedger` with `generation`
// "qz-career-1") holds its `GenerationLedger` under `career`; this module checks one
// `CareerEvent`, prices it with the linear policy and applies it to a copy of that career.
//
// GenerationLedger: {generation, pilot_id, xp (integer), contexts {context key -> bucket},
// receipts {event key -> {fingerprint, gain, detail, policy}}, sessions {session key -> {mode,
// source, variant, rounds, active, completed, xp}}, recent [{event, receipt}] (at most 30),
// badges {id -> true}, ownership {"kind:id" -> true}}.
//
// CareerEvent: {generation, pilot_id, session_id, round_id, kind "round"|"party", mode, source,
// variant, status "resolved"|"abandoned"|"interrupted", won, escaped, draw, active, trial,
// context {track, ruleset, difficulty, vehicle, humans, bots, ...}, metrics {name -> number|null}}.
//
// A receipt is kept for every applied event and never removed, and it is sealed with the
// SHA-256 of the event's canonical JSON: the same event again is a repeat worth nothing more,
// another result for the same round is refused. Invariant: the career's `xp` is the sum of its
// receipts' gains (and of its sessions' and buckets' xp). Nothing here reads or writes a file.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/record.hpp"

namespace velkstra::game::performance {

inline constexpr std::string_view GENERATION = "qz-career-1";
inline constexpr std::string_view POLICY = "performance-linear-1";
inline constexpr std::size_t RECENT_LIMIT = 30;
inline constexpr std::size_t ID_LIMIT = 160;
inline constexpr std::array<std::string_view, 3> MODES = {"ramp", "coliseum", "fugitive"};
inline constexpr std::array<std::string_view, 3> SOURCES = {"solo", "local", "server"};
inline constexpr std::array<std::string_view, 8> RAMP_METRICS = {"attempts",  "boardings",  "useful_boardings", "defenses",
                                                                 "occupied",  "best_hold", "collisions",       "distance"};
inline constexpr std::array<std::string_view, 6> COLISEUM_METRICS = {"damage",   "eliminations", "assists",
                                                                     "distance", "survival",     "health"};
inline constexpr std::array<std::string_view, 3> FUGITIVE_METRICS = {"distance", "survival", "defenses"};
// Metrics that must be whole numbers.
inline constexpr std::array<std::string_view, 7> COUNTERS = {"attempts", "boardings",    "useful_boardings", "defenses",
                                                             "collisions", "eliminations", "assists"};
// The keys of an XP detail, in order; the gain is their sum.
inline constexpr std::array<std::string_view, 10> DETAIL_KEYS = {"round",        "win",     "boardings", "defenses", "damage",
                                                                 "eliminations", "assists", "distance",  "party",    "badges"};

// The metric names of a mode, in order (empty for an unknown mode).
std::vector<std::string_view> metrics_of(std::string_view mode);

Record fresh(std::string_view pilot_id, const Record& ownership = Record::object());
bool is_current(const Record& ledger);
// A finite number that is not negative (never a boolean or a text).
bool number(const Record& value);
// The metric as a real; 0 when missing, null or not a number.
double value(const Record& metrics, std::string_view key);

// "" for a valid event, else the reason of the first failed check.
std::string error(const Record& event);
// {round, win, boardings, defenses, damage, eliminations, assists, distance, party, badges}.
Record xp_detail(const Record& event);

// The keys: compact JSON lists, the context's keys sorted.
std::string event_key(const Record& event);
std::string session_key(const Record& event);
std::string context_key(const Record& event);
std::string fingerprint(const Record& event);

// Applies `event` to a copy of the GenerationLedger `base`; `fresh_badges` are the badge
// definitions ({id, tier, ...}) the round has just unlocked. Answers
//   refused  {ok false, reason, gain 0};
//   repeat   {ok true, duplicate true, gain 0, credited_gain, ledger (an unchanged copy)};
//   applied  {ok true, duplicate false, gain, detail, new_badges (ids), session_xp, ledger}.
Record apply(const Record& base, const Record& event, const Record& fresh_badges = Record::array());

}  // namespace velkstra::game::performance
