/*
 * Looks up season rows and compares a moment with a season's dates. Both started and active take a
 * policy record, let dated accept or reject it, and only then resolve the time, so a season that
 * is off or undated is refused whatever the clock says. The policy function builds such a record
 * from a row.
 */
#include "game/cosmetics/season_config.hpp"

#include <cmath>

#include "engine/core/clock.hpp"
#include "game/core/numbers.hpp"

namespace velkstra::game::season_config {

const std::array<SeasonRow, 1> SEASONS = {{
    {"season1", false, 0, 0, 1, 2},
}};

Record policy(std::string_view id) {
    for (const auto& row : SEASONS) {
        if (row.id != id) continue;
        return Record{{"id", row.id},           {"enabled", row.enabled},   {"starts_at", row.starts_at},
                      {"ends_at", row.ends_at}, {"revision", row.revision}, {"catalog_version", row.catalog_version}};
    }
    return Record::object();
}

bool known(std::string_view id) {
    for (const auto& row : SEASONS)
        if (row.id == id) return true;
    return false;
}

double resolve_now(double now) {
    // Zero counts as a given time; only negative, NaN or infinite values are replaced by the
    // clock.
    if (!std::isfinite(now) || now < 0) return static_cast<double>(clock::unix_seconds());
    return now;
}

namespace {

// The dates of an enabled season with a valid period, else false.
bool dated(const Record& policy, std::int64_t& starts, std::int64_t& ends) {
    if (!policy.is_object() || policy.value("enabled", Record(false)) != Record(true)) return false;
    const auto s = numbers::whole(policy.value("starts_at", Record(0)));
    const auto e = numbers::whole(policy.value("ends_at", Record(0)));
    // A start of 0 means no date, and an end equal to the start would leave an empty period, so
    // both are refused.
    if (!s || !e || *s <= 0 || *e <= *s) return false;
    starts = *s;
    ends = *e;
    return true;
}

}  // namespace

bool started(const Record& policy, double now) {
    std::int64_t starts = 0, ends = 0;
    if (!dated(policy, starts, ends)) return false;
    return resolve_now(now) >= static_cast<double>(starts);
}

bool active(const Record& policy, double now) {
    std::int64_t starts = 0, ends = 0;
    if (!dated(policy, starts, ends)) return false;
    const double t = resolve_now(now);
    // With dates 100 and 200, 199 is active and 200 is not, while started stays true.
    return t >= static_cast<double>(starts) && t < static_cast<double>(ends);
}

}  // namespace velkstra::game::season_config
