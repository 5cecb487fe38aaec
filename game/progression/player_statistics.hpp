// The statistics ledger of a pilot and its aggregation (no file is touched here).
//
// StatisticsLedger: {schema "qz-player-statistics-1", pilot_id, contexts (bucket key ->
// ContextBucket), recent (last 30 RecentRow {event, receipt {}}), legacy (mode -> totals),
// imported, revision, updated_at, cloud_seq, cloud_pilot, optional snapshot_seq,
// partial_filters, backup, backup_device}.
// ContextBucket: {mode, source, variant, context, stats}; its key is the canonical JSON of
// [mode, source, variant, context]. StatisticsTotals: {rounds, wins, escapes, draws, abandoned,
// interrupted, parties, metrics {name -> {sum, count, best}}}.
// StatisticsEvent: {pilot_id, id, kind "round", mode, source, variant, status, won, escaped, draw,
// trial, complete, context, metrics, at}.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/record.hpp"

namespace velkstra::game::player_statistics {

inline constexpr std::string_view SCHEMA = "qz-player-statistics-1";
inline constexpr std::array<std::string_view, 3> MODES = {"ramp", "coliseum", "fugitive"};
// The version tag a Fugitif result row carries when its `distance_m` is the useful distance.
inline constexpr std::string_view USEFUL_DISTANCE_VERSION = "useful-distance-1";
inline constexpr std::array<std::string_view, 3> SOURCES = {"solo", "local", "server"};
inline constexpr std::size_t RECENT_LIMIT = 30;
inline constexpr std::size_t CONTEXT_LIMIT = 2048;
inline constexpr std::size_t CONTEXT_HARD_LIMIT = CONTEXT_LIMIT + 12;

// The metric names kept for a mode (empty for an unknown mode).
const std::vector<std::string_view>& metrics_of(std::string_view mode);
// A finite number of at least 0 (never a boolean or a text).
bool number(const Record& v);

Record fresh(std::string_view profile);
bool is_current(const Record& ledger);
Record empty_stats();
// The bucket key for a mode, source, variant and normalized context.
std::string bucket_key(std::string_view mode, std::string_view source, std::string_view variant, const Record& context);
// {ok true, ledger} or {ok false, reason}; with copy false `base` itself is changed.
Record apply(Record& base, const Record& event, bool copy = true);
Record statistics(const Record& ledger, std::string_view mode, std::string_view source = "",
                  std::string_view variant = "", const Record& context = Record::object());
std::optional<double> average(const Record& stats, std::string_view metric);
std::optional<double> success_rate(const Record& stats, bool solo_fugitive = false);
Record legacy_statistics(const Record& ledger, std::string_view mode);
// The cleaned snapshot, or an empty map when `raw` is not acceptable. The private form accepts
// solo and local buckets too and serves as the test of a stored ledger.
Record public_snapshot(const Record& raw, std::string_view expected_pilot, bool private_cache = false);

// Helpers shared by the storage and the import.
Record normalize_context(const Record& raw);
std::string event_error(const Record& event);
void dirty_backup(Record& ledger);
bool valid_recent(const Record& rows);
bool valid_legacy(const Record& value);

}  // namespace velkstra::game::player_statistics
