/*
 * Turns the payload of a solo or local round into one uniform event that the career engine can
 * credit. `stamp` writes the series data that `normalize` later demands from the payload, so a
 * round without a current stamp is refused. `normalize` checks generations and source, fills an
 * event with neutral defaults, lets the branch of the mode set outcome and metrics, and has the
 * engine check the whole event last. Nothing is credited or saved here.
 */
#include "game/progression/career_result.hpp"

#include <string>

#include "game/catalog/vehicle_trials.hpp"
#include "game/progression/mode_evaluators.hpp"
#include "game/progression/player_statistics.hpp"

namespace velkstra::game::career_result {
namespace {

using records::field;

// A metric as the payload gave it; null when absent.
Record metric_of(const Record& payload, std::string_view key) {
    const Record& v = field(payload, key);
    return v.is_null() ? Record() : v;
}

Record refused(std::string_view reason) { return Record{{"ok", false}, {"reason", std::string(reason)}}; }

// A vehicle that is missing or not an integer is looked up as -1.
bool trial_vehicle(const Record& context, const Record& ledger) {
    const auto vehicle = records::as_integer(field(context, "vehicle"));
    return vehicle_trials::reward_trial(static_cast<int>(vehicle.value_or(-1)), ledger);
}

// The pointer leads into `result` and holds only as long as that record lives and stays unchanged.
const Record* player_row(const Record& result, const Record& slot) {
    for (const auto& row : field(result, "players")) {
        // The last test matters: two slots that are not integers both convert to an empty optional
        // and would compare equal, so a broken slot would match a broken row.
        if (row.is_object() && row.contains("slot") && records::as_integer(row["slot"]) == records::as_integer(slot) &&
            records::as_integer(slot))
            return &row;
    }
    return nullptr;
}

}  // namespace

// A context that is no object is stored as an empty one, which `normalize` accepts; it refuses a
// stamp whose context has another type.
Record stamp(std::string_view session, std::string_view round_id, bool complete, const Record& context) {
    return Record{{"generation", std::string(GENERATION)},
                  {"session_id", std::string(session)},
                  {"round_id", std::string(round_id)},
                  {"complete", complete},
                  {"context", context.is_object() ? context : Record::object()}};
}

Record normalize(const Record& ledger, std::string_view mode_view, const Record& payload, std::string_view source,
                 std::string_view profile) {
    const Record& stamp_value = field(payload, "_career");
    const Record career_stamp = stamp_value.is_object() ? stamp_value : Record::object();
    // `complete` must be a real boolean. A missing flag is refused instead of being read as false,
    // since it decides whether the series is closed.
    if (!performance::is_current(career_stamp) || !field(career_stamp, "complete").is_boolean()) return refused("generation");
    const bool complete = career_stamp["complete"].get<bool>();
    const Record& career = field(ledger, "career");
    if (!career.is_object() || !performance::is_current(career)) return refused("ledger_generation");
    if (source != "solo" && source != "local") return refused("server_receipt_required");

    const std::string mode(mode_view);
    // Each branch below changes only what its mode knows. Ramp and Coliseum keep the variant
    // "standard" and `escaped` false; Fugitif keeps `trial` false.
    Record event{{"generation", std::string(GENERATION)},
                 {"pilot_id", field(career, "pilot_id")},
                 {"session_id", field(career_stamp, "session_id")},
                 {"round_id", field(career_stamp, "round_id")},
                 {"kind", "round"},
                 {"mode", mode},
                 {"source", std::string(source)},
                 {"variant", "standard"},
                 {"status", "resolved"},
                 {"won", false},
                 {"escaped", false},
                 {"draw", false},
                 {"active", false},
                 {"trial", false},
                 {"context", Record::object()},
                 {"metrics", Record::object()}};
    if (career_stamp.contains("context")) {
        if (!career_stamp["context"].is_object()) return refused("context");
        event["context"] = career_stamp["context"];
    }
    // Both names refer into `event`. The branches assign only keys that already exist in it and
    // never replace these two, so the references stay good.
    const Record& context = event["context"];
    Record& metrics = event["metrics"];

    if (mode == "ramp") {
        const bool resolved = !records::get_bool(payload, "abandoned");
        // One event stands for exactly one round, so a resolved payload with rounds 0 or 2 is
        // refused. An abandoned one is not held to this count.
        if (resolved && records::as_integer(field(payload, "rounds")) != std::optional<std::int64_t>(1))
            return refused("unresolved");
        event["status"] = resolved ? "resolved" : "abandoned";
        event["won"] = resolved && records::as_number(field(payload, "round_wins")).value_or(0) > 0;
        event["draw"] = resolved && records::get_bool(payload, "draw");
        for (const auto name : performance::RAMP_METRICS) metrics[std::string(name)] = metric_of(payload, name);
        // One threshold is enough: distance 5 makes the round active, while distance 4, occupied
        // 0.5 and no defense leave it inactive.
        event["active"] = performance::value(metrics, "distance") >= 5 || performance::value(metrics, "occupied") >= 1 ||
                          performance::value(metrics, "defenses") > 0;
        event["trial"] = trial_vehicle(context, ledger);
    } else if (mode == "coliseum") {
        if (records::get_text(payload, "mode") != "coliseum" || !field(payload, "profile_id").is_string() ||
            records::get_text(payload, "profile_id") != profile)
            return refused("identity");
        // An abandoned Coliseum round must carry `resolved` as well; it is then reported as
        // "abandoned", without a win or a draw.
        if (!records::get_bool(payload, "resolved")) return refused("unresolved");
        const bool resolved = !records::get_bool(payload, "abandoned");
        event["status"] = resolved ? "resolved" : "abandoned";
        event["won"] = resolved && records::get_bool(payload, "won");
        event["draw"] = resolved && records::get_bool(payload, "draw");
        for (const auto name : performance::COLISEUM_METRICS) metrics[std::string(name)] = metric_of(payload, name);
        event["active"] = performance::value(metrics, "distance") >= 5 || performance::value(metrics, "damage") >= 10;
        event["trial"] = trial_vehicle(context, ledger);
    } else if (mode == "fugitive") {
        // The Fugitif rules own their result check; with none installed nothing is trusted.
        const auto* evaluator = mode_evaluators::find("fugitive");
        if (!evaluator || !evaluator->result_error) return refused("invalid_result");
        // An empty reason means the payload passed. This check has to stay ahead of the lines
        // below, which read `result` and `slot` directly.
        if (const std::string reason = evaluator->result_error(payload); !reason.empty()) return refused(reason);
        if (records::get_text(payload, "profile_id") != profile) return refused("identity");
        const Record& result = payload["result"];
        const Record* row = player_row(result, field(payload, "slot"));
        if (!row) return refused("invalid_slot");
        const auto slot = records::as_integer(payload["slot"]);
        const std::string variant = records::get_text(result, "variant");
        const bool resolved = records::get_text(result, "status") == "finished";
        // The round is abandoned only for the player who left. If the slot in `abandoned_slot` is
        // another one, this player's round is "interrupted". `slot` is an integer by now, since a
        // row matched, so a missing `abandoned_slot` cannot equal it.
        const bool abandoned = !resolved && records::as_integer(field(result, "abandoned_slot")) == slot;
        const bool draw = records::get_bool(result, "draw");
        event["variant"] = variant;
        event["status"] = resolved ? "resolved" : abandoned ? "abandoned" : "interrupted";
        // A win exists only in a duel and an escape only in a solo round that reached the time
        // limit with the player alive; other variants get neither.
        event["won"] = resolved && variant == "duel" && records::as_integer(field(result, "winner_slot")) == slot && !draw;
        event["escaped"] = resolved && variant == "solo" && records::get_text(result, "reason") == "time_limit" && records::get_bool(*row, "alive");
        event["draw"] = resolved && draw;
        const bool current = records::get_text(*row, "distance_version") == player_statistics::USEFUL_DISTANCE_VERSION;
        // A distance measured under another version becomes null instead of a number, and the
        // career bookkeeping skips such a round. Survival and defenses are still passed on.
        metrics["distance"] = current ? field(*row, "distance_m") : Record();
        metrics["survival"] = field(*row, "survival_seconds");
        metrics["defenses"] = field(field(*row, "defense"), "effective");
        event["active"] = performance::value(metrics, "distance") >= 5 || performance::value(metrics, "defenses") > 0;
    } else {
        return refused("mode");
    }

    if (const std::string reason = performance::error(event); !reason.empty()) return refused(reason);
    // Only a resolved round can close a series: `complete` true with status "abandoned" or
    // "interrupted" is refused.
    if (complete && records::get_text(event, "status") != "resolved") return refused("incomplete_party");
    return Record{{"ok", true}, {"event", std::move(event)}, {"complete", complete}};
}

}  // namespace velkstra::game::career_result
