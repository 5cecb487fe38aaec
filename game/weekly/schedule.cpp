/*
 * Computes which weekly challenge is running from an anchor time and a given current time, and
 * checks server answers against that result. Every path goes through the same window calculation,
 * so bindings and live responses follow one rule. Invalid input yields an empty object or false.
 * The current time is always an argument, never read from a clock.
 */
#include "game/weekly/schedule.hpp"

#include <cmath>
#include <string>

#include "game/weekly/catalogue_data.hpp"

namespace velkstra::game::schedule {

std::optional<std::int64_t> time_of(const Record& value) {
    if (value.is_number_integer() || value.is_number_unsigned()) {
        // Unsigned values are compared before conversion, as a very large one could turn negative
        // when read as signed.
        if (value.is_number_unsigned()) {
            const auto u = value.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(MAX_TIME)) return std::nullopt;
            return static_cast<std::int64_t>(u);
        }
        const auto i = value.get<std::int64_t>();
        if (i < 0 || i > MAX_TIME) return std::nullopt;
        return i;
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // These tests must come before the cast, which is undefined for NaN, infinity or values
        // out of range.
        if (!std::isfinite(d) || d != std::floor(d) || d < 0.0 || d > static_cast<double>(MAX_TIME)) return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

bool valid_time(const Record& value) { return time_of(value).has_value(); }

// An unreadable time or a zero anchor gives an empty object; a time before the anchor gives a
// short "scheduled" record without a challenge.
Record window(const Record& anchor_value, const Record& now_value, const Record& coliseum_from_week) {
    const auto anchor = time_of(anchor_value);
    const auto now = time_of(now_value);
    if (!anchor || *anchor == 0 || !now) return Record::object();
    if (*now < *anchor) return {{"state", "scheduled"}, {"starts_at", *anchor}, {"server_now", *now}};
    // With anchor 1000 and a time 12 weeks and 5 seconds later, week is 12, index 2 and cycle 1,
    // and the window starts at exactly 12 weeks after the anchor.
    const std::int64_t week = (*now - *anchor) / WEEK_SECONDS;
    const int index = static_cast<int>(week % catalogue_data::ENTRY_COUNT);
    const std::int64_t starts_at = *anchor + week * WEEK_SECONDS;
    Record challenge = catalogue_data::entry(index);
    // A null or invalid starting week leaves this empty, which turns the Coliseum update off.
    const auto from = time_of(coliseum_from_week);
    const bool update = records::get_text(challenge, "mode") == "coliseum" && from && week >= *from;
    if (update) challenge = catalogue_data::updated(challenge);
    std::string occurrence = std::string(catalogue_data::CAMPAIGN) + ":r" + std::to_string(catalogue_data::REVISION) +
                             ":a" + std::to_string(*anchor) + ":w" + std::to_string(week);
    // The suffix records that the update was applied, so a binding can be rebuilt later without
    // the starting week. For the example above the updated key is weekly-v1:r2:a1000:w12:c2.
    if (update) occurrence += ":c2";
    Record w = Record::object();
    w["state"] = "active";
    w["occurrence"] = occurrence;
    w["week"] = week;
    w["index"] = index;
    w["cycle"] = week / catalogue_data::ENTRY_COUNT;
    w["starts_at"] = starts_at;
    w["ends_at"] = starts_at + WEEK_SECONDS;
    w["finalizes_at"] = starts_at + WEEK_SECONDS + CLOSE_GRACE_SECONDS;
    w["server_now"] = *now;
    w["challenge"] = challenge;
    return w;
}

Record bound_window(const Record& anchor, const Record& server_now, const Record& occurrence) {
    // A key ending in :c2 passes week 0 as the start of the update, so it applies to any Coliseum
    // week; other keys pass null. On a King week the rebuilt key lacks the suffix, and the
    // callers' comparison fails.
    const bool updated = occurrence.is_string() && occurrence.get<std::string>().ends_with(":c2");
    return window(anchor, server_now, updated ? Record(0) : Record());
}

bool accepts_binding(const Record& binding, const Record& anchor) {
    if (!binding.is_object() || !binding.contains("started_at") || !valid_time(binding["started_at"])) return false;
    const Record occurrence = binding.value("occurrence", Record());
    // The start time takes the place of the current time, so a start in another week produces a
    // different occurrence and is refused.
    const Record w = bound_window(anchor, binding["started_at"], occurrence);
    if (records::get_text(w, "state") != "active" || !occurrence.is_string()) return false;
    const Record id = binding.value("challenge_id", Record());
    return w["occurrence"] == occurrence && id.is_string() && records::get_text(w["challenge"], "id") == id.get<std::string>();
}

Record from_response(const Record& value) {
    if (!value.is_object()) return Record::object();
    const auto revision = records::as_integer(value.value("catalogue_revision", Record()));
    const Record campaign = value.value("campaign", Record());
    if (!revision || *revision != catalogue_data::REVISION || !campaign.is_string() ||
        campaign.get<std::string>() != catalogue_data::CAMPAIGN)
        return Record::object();
    const Record state = value.value("state", Record());
    // Answered before the window is computed, so a disabled campaign needs neither anchor nor
    // time.
    if (state == "disabled") return {{"state", "disabled"}};
    Record expected = window(value.value("anchor", Record()), value.value("server_now", Record()),
                             value.value("coliseum_from_week", Record()));
    // The state is recomputed from the response's own times and must agree with the one it
    // reports.
    if (expected.empty() || !state.is_string() || expected["state"] != state) return Record::object();
    if (state == "active") {
        // Only the id of the received challenge is compared; the returned record carries the
        // client's own entry.
        const Record challenge = value.value("challenge", Record());
        if (!challenge.is_object() || value.value("occurrence", Record()) != expected["occurrence"]) return Record::object();
        const Record id = challenge.value("id", Record());
        if (!id.is_string() || id != expected["challenge"]["id"]) return Record::object();
    }
    // The key is certain to exist here, because the window would have been empty without a valid
    // anchor.
    expected["anchor"] = value["anchor"];
    expected["campaign"] = catalogue_data::CAMPAIGN;
    expected["catalogue_revision"] = catalogue_data::REVISION;
    expected["worker_version"] = catalogue_data::WORKER_VERSION;
    return expected;
}

}  // namespace velkstra::game::schedule
