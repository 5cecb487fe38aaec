/*
 * Keeps the list of credited podium awards that the bound pilot has yet to acknowledge. refresh()
 * replaces the list from the transport's reply, and acknowledge() removes one award once the reply
 * confirms its id. Both remember the epoch at which they asked; a reply arriving under another
 * epoch changes nothing, though its callback still runs.
 */
#include "game/menu/weekly_reward_inbox.hpp"

#include <cmath>
#include <optional>
#include <set>

#include "game/weekly/schedule.hpp"

namespace velkstra::game {
namespace {

// A whole number within [lo, hi], whether it arrives as an integer or a real without fraction.
std::optional<std::int64_t> whole(const Record& r, const char* key, std::int64_t lo, std::int64_t hi) {
    if (!r.is_object() || !r.contains(key)) return std::nullopt;
    const Record& v = r[key];
    if (v.is_boolean() || !v.is_number()) return std::nullopt;
    const auto i = records::as_integer(v);
    if (!i || *i < lo || *i > hi) return std::nullopt;
    return i;
}

// A missing key and a wrong type both give an empty string, so callers need one comparison to
// reject either.
std::string text(const Record& r, const char* key) {
    return r.is_object() && r.contains(key) && r[key].is_string() ? r[key].get<std::string>() : std::string();
}

}  // namespace

// clear() comes first, as it would otherwise wipe the new pilot and transport.
void WeeklyRewardInbox::bind(const std::string& pilot_id, Transport transport) {
    clear();
    pilot = pilot_id;
    rpc = std::move(transport);
}

// Raising the epoch makes replies still on their way to the previous pilot stale. The flags are
// reset by hand because stale replies do not touch them.
void WeeklyRewardInbox::clear() {
    ++epoch;
    pilot.clear();
    rpc = nullptr;
    pending = Record::array();
    loading = false;
    acknowledging = false;
}

bool WeeklyRewardInbox::valid(const Record& v, const std::string& pilot_id) {
    if (!v.is_object() || pilot_id.empty()) return false;
    const std::string occurrence = text(v, "occurrence");
    if (text(v, "pilot") != pilot_id || occurrence.empty() || text(v, "state") != "credited") return false;
    // The id must be built from the award's own fields: occurrence "w12" and pilot "p7" require
    // "podium:w12:p7".
    if (text(v, "id") != "podium:" + occurrence + ":" + pilot_id) return false;
    const auto rank = whole(v, "rank", 1, 3);
    const auto week = whole(v, "week", 0, schedule::MAX_TIME);
    const auto gain = whole(v, "gain", 0, MAX_XP);
    const auto podium = whole(v, "podium_xp", 1, MAX_XP);
    const auto badge = whole(v, "badge_xp", 0, MAX_XP);
    const auto credited = whole(v, "credited_at", 0, schedule::MAX_TIME);
    if (!rank || !week || !gain || !podium || !badge || !credited) return false;
    // The parts must add up: 500 podium and 100 badge XP are accepted only with a gain of 600.
    if (*gain != *podium + *badge) return false;
    if (!v.contains("new_badges") || !v["new_badges"].is_array()) return false;
    for (const auto& b : v["new_badges"])
        if (!b.is_string()) return false;
    return true;
}

void WeeklyRewardInbox::refresh(std::function<void()> done) {
    if (loading || acknowledging || pilot.empty() || !rpc) {
        if (done) done();
        return;
    }
    loading = true;
    const std::uint64_t asked = epoch;
    rpc("weekly_reward_notifications", Record::object(), [this, asked, done](Record reply) {
        // loading is left alone here, since it may by now belong to a newer request.
        if (asked != epoch) {
            if (done) done();
            return;
        }
        loading = false;
        const Record value = records::get_record(reply, "value");
        if (records::get_bool(reply, "ok") && value.contains("notifications") && value["notifications"].is_array()) {
            Record next = Record::array();
            std::set<std::string> ids;
            std::size_t seen = 0;
            for (const auto& n : value["notifications"]) {
                // Counts entries examined, not accepted, so invalid or duplicate ones use up the
                // limit too. The first of several entries with the same id wins.
                if (seen++ >= KEPT) break;
                if (!valid(n, pilot) || !ids.insert(n["id"].get<std::string>()).second) continue;
                next.push_back(n);
            }
            // Replaced only after a well-formed reply; on failure the earlier list stays.
            pending = next;
        }
        if (done) done();
    });
}

// Unlike in refresh(), done is called unchecked and must be callable.
void WeeklyRewardInbox::acknowledge(const std::string& id, std::function<void(bool)> done) {
    bool known = false;
    for (const auto& a : pending) known = known || text(a, "id") == id;
    if (acknowledging || !rpc || !known) return done(false);
    // A list requested before this point could bring the award back after its removal, so that
    // request is made stale, and loading is released on its behalf.
    ++epoch;
    loading = false;
    acknowledging = true;
    const std::uint64_t asked = epoch;
    rpc("weekly_reward_ack", {{"award_id", id}}, [this, asked, id, done](Record reply) {
        if (asked != epoch) return done(false);
        acknowledging = false;
        const Record value = records::get_record(reply, "value");
        if (!records::get_bool(reply, "ok") || records::get_text(value, "acknowledged") != id) return done(false);
        Record next = Record::array();
        for (const auto& a : pending)
            if (text(a, "id") != id) next.push_back(a);
        pending = next;
        done(true);
    });
}

}  // namespace velkstra::game
