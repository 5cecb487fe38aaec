/*
 * Checks server records by rebuilding the expected challenge from the client's catalogue and
 * comparing. The preset step is the core: it recomputes the week from the binding and answers an
 * empty object on any mismatch, which the ticket and job checks treat as refusal. The ticket check
 * also verifies owner, times and identifier, while the job check compares options and seats one by
 * one.
 */
#include "game/weekly/contract.hpp"

#include "game/weekly/catalogue_data.hpp"
#include "game/weekly/schedule.hpp"

namespace velkstra::game::contract {
namespace {

// A missing key or a record that is not an object gives null, so malformed input fails the
// comparisons that follow instead of raising an error.
Record field(const Record& r, const char* key) { return r.is_object() ? r.value(key, Record()) : Record(); }

bool equals_int(const Record& value, std::int64_t expected) {
    const auto v = records::as_integer(value);
    return v && *v == expected;
}

bool same_value(const Record& a, const Record& b) { return records::canonical_json(a) == records::canonical_json(b); }

bool hex_lower(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

bool attempt_id(const Record& value) {
    if (!value.is_string()) return false;
    const std::string& s = value.get_ref<const std::string&>();
    if (s.size() != 36) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Dashes stand at these four positions, splitting the 36 characters into groups of 8, 4,
        // 4, 4 and 12.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (s[i] != '-') return false;
        } else if (!hex_lower(s[i])) {
            return false;
        }
    }
    // Character 14 holds the UUID version and character 19 its variant, which must be 8, 9, a or
    // b.
    return s[14] == '4' && (s[19] == '8' || s[19] == '9' || s[19] == 'a' || s[19] == 'b');
}

Record preset(const Record& binding) {
    if (!binding.is_object() || !equals_int(field(binding, "version"), VERSION)) return Record::object();
    const auto anchor = schedule::time_of(field(binding, "anchor"));
    const auto week = schedule::time_of(field(binding, "week"));
    if (!anchor || !week) return Record::object();
    // Dividing the remaining range avoids an overflow in the multiplication below. The subtraction
    // cannot go negative, because time_of has already capped the anchor at MAX_TIME.
    if (*week > (schedule::MAX_TIME - *anchor) / schedule::WEEK_SECONDS) return Record::object();
    // The first second of the bound week serves as the current time, so the window falls exactly
    // in that week without reading a clock.
    const Record w = schedule::bound_window(*anchor, *anchor + *week * schedule::WEEK_SECONDS, field(binding, "occurrence"));
    if (records::get_text(w, "state") != "active") return Record::object();
    // The occurrence text includes campaign, revision, anchor and week, so comparing it covers all
    // four at once.
    if (w["occurrence"] != field(binding, "occurrence") || !same_value(w["ends_at"], field(binding, "ends_at")) ||
        w["challenge"]["id"] != field(binding, "challenge_id"))
        return Record::object();
    return w["challenge"];
}

bool accepts_local(const Record& ticket, std::string_view pilot) {
    if (!ticket.is_object()) return false;
    if (!equals_int(field(ticket, "local_version"), LOCAL_VERSION) || field(ticket, "simulation") != SIMULATION ||
        !equals_int(field(ticket, "catalogue_revision"), catalogue_data::REVISION))
        return false;
    const Record owner = field(ticket, "pilot");
    if (!owner.is_string() || owner.get<std::string>() != pilot) return false;
    const Record binding = field(ticket, "binding"), copy = field(ticket, "preset"), profile = field(ticket, "profile");
    if (!binding.is_object() || !copy.is_object() || !profile.is_object()) return false;
    const Record expected = preset(binding);
    if (expected.empty() || !same_value(copy, expected)) return false;
    // The preset copy and the pilot's profile are separate fields, so the lent vehicle has to
    // match in both.
    if (!same_value(field(profile, "vehicle"), expected["vehicle"])) return false;
    if (field(ticket, "state") != "ready") return false;
    const auto issued = schedule::time_of(field(ticket, "issued_at"));
    const auto expires = schedule::time_of(field(ticket, "expires_at"));
    if (!issued || !expires || *expires <= *issued) return false;
    if (!attempt_id(field(ticket, "ticket"))) return false;
    // The preset check ignores started_at; this last step requires the start to fall within the
    // bound week.
    return schedule::accepts_binding(binding, field(binding, "anchor"));
}

bool accepts_job(const Record& job) {
    if (!job.is_object()) return false;
    const Record weekly = field(job, "weekly"), options = field(job, "options"), players = field(job, "players");
    if (!weekly.is_object() || !options.is_object() || !players.is_array()) return false;
    const Record c = preset(weekly);
    // A challenge with the Coliseum update carries bot_policy and is refused as a job.
    if (c.empty() || c.contains("bot_policy") || field(job, "mode") != c["mode"]) return false;
    if (!same_value(field(options, "weekly"), weekly) || !same_value(field(options, "seed"), c["seed"]) ||
        !equals_int(field(options, "settings_version"), 1))
        return false;
    // Every setting must appear in the options with an equal value; additional option keys are
    // tolerated.
    for (const auto& [key, value] : c["settings"].items())
        if (!options.contains(key) || !same_value(options[key], value)) return false;
    const Record& bots = c["bot_vehicles"];
    if (players.size() != bots.size() + 1) return false;
    for (std::size_t i = 0; i < players.size(); ++i) {
        const Record& seat = players[i];
        if (!seat.is_object()) return false;
        const Record bot = field(seat, "bot");
        // Seat 0 must be the human and every later seat a bot; the flag has to be a real boolean,
        // so a missing one is refused.
        if (!bot.is_boolean() || bot.get<bool>() != (i > 0)) return false;
        const Record& vehicle = i == 0 ? c["vehicle"] : bots[i - 1];
        if (!same_value(field(seat, "vehicle"), vehicle)) return false;
    }
    return true;
}

}  // namespace velkstra::game::contract
