// statistics_view: the texts the statistics page (and the participants table) show for a
// statistics ledger or snapshot: numbers with the reader's decimal mark, the four headline cards
// of a mode, the recent rounds of a selection, the names of tracks, sources and filter values and
// the sentence on the cloud backup. Stateless; texts are chosen in French or English here (never
// through the translation catalogue), except the King track and vehicle names, which are.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/record.hpp"

namespace velkstra::game::statistics_view {

struct StatisticsCard {
    std::string label, value, detail;
};

// The King track names by index, translated at display.
extern const std::vector<std::string_view> TRACKS;

// `en` when the locale begins with "en", else `fr`.
std::string txt(std::string_view fr, std::string_view en);
// "—" for no value (without the suffix); 0 decimals round halves away from zero; a decimal
// comma unless the locale is English; then the suffix.
std::string figure(std::optional<double> value, int decimals = 0, std::string_view suffix = "");

std::string track_name(const Record& value);
std::string source_name(std::string_view value);
std::string filter_name(std::string_view field, const Record& value, std::string_view mode);

// `best` of a metric in a StatisticsTotals, or none.
std::optional<double> best(const Record& stats, std::string_view metric);
std::vector<StatisticsCard> cards(const Record& stats, std::string_view mode, std::string_view variant);
// The recent items of a selection (source "" for all; context: field -> value), newest first.
std::vector<Record> recent(const Record& ledger, std::string_view mode, std::string_view source,
                           std::string_view variant, const Record& context);
std::string recent_state(const Record& event);
std::string recent_measure(const Record& event);
std::string backup_status(const Record& ledger);

}  // namespace velkstra::game::statistics_view
