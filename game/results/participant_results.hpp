// participant_results: the end state of a round of any mode in one shape, so every results
// screen hands its rounds to the participants table alike. A `ResultRound` is a record {number,
// rows, resolved[, official_totals]}; a `ResultRow` a record {slot, rank (null: unranked), state,
// wins, and the metrics of its mode}. A metric without a value is null, never 0. Series rows
// (`totals`) sum the rounds per seat.
//
// Metrics per mode: King ("ramp") points, attempts, boardings, useful_boardings, defenses,
// occupied, best_hold, collisions, distance; Coliseum damage, eliminations, assists, health,
// survival; Fugitif ("fugitive") draws, escapes, distance, survival, defenses.
//
// Ranking never hands a tolerance comparison to std::sort: "equal within a tolerance" is not an
// ordering (a ≈ b and b ≈ c without a ≈ c), and a sort given one may misorder or run off its
// range. Rows (at most a few dozen) are inserted one by one into a stable list instead, before
// the first row they beat.
//
// Stateless: the builders read the match state, combat or result and return new records.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/record.hpp"

namespace velkstra::game {
class Combat;
class MatchState;
}  // namespace velkstra::game

namespace velkstra::game::participant_results {

inline constexpr std::string_view KING = "ramp";
inline constexpr std::string_view COLISEUM = "coliseum";
inline constexpr std::string_view FUGITIVE = "fugitive";

// The King metrics a round row takes from its telemetry.
extern const std::vector<std::string> KING_METRICS;

// a = b, or closer than max(|a|, |b|) × 1e-5, with 1e-5 as the least tolerance.
bool equal(double a, double b);

// The rounds of a King match so far (at most `count` seats per round); the last one carries the
// match state's official totals.
Record king(const MatchState& match, int count);
// One Coliseum round, in standings order; unranked while the battle runs.
Record coliseum(const Combat& combat, int number = 1);
// One Fugitif round from a FugitiveResult record (checked here: it may come from a peer).
Record fugitive(const Record& result, int number = 1);
// The series rows of `rounds` for `mode` (any other mode: rows with no metrics).
Record totals(std::string_view mode, const Record& rounds);
// A ranked copy of `rows`: larger first on the first key that differs (a missing key counts as
// 0), then lower slot; rows equal on every key share a rank (1, 1, 3).
Record rank_by(const Record& rows, const std::vector<std::string>& keys);
// Ranks `rows` in place by the Coliseum series score (wins, eliminations, damage × 100 rounded);
// unranked and unchanged when a row lacks one of them.
void rank_coliseum_totals(Record& rows);
// The sum of `key` over `rows`; none for no rows or as soon as one row has no value.
std::optional<double> sum_metric(const Record& rows, std::string_view key);

}  // namespace velkstra::game::participant_results
