/*
 * Checks the record of a finished or interrupted round and works out what it would add to a career
 * ledger. result_error is the gate: simulate reads fields without further tests because the gate
 * has proved their types and ranges. simulate reduces one player's row to a set of facts, hands
 * them to career_v2 and returns the resulting ledger beside the report, leaving the one passed in
 * unchanged. register_evaluator wraps both functions in the form the shared evaluator table takes.
 */
#include "game/fugitif/fugitive_simulator.hpp"

#include <cmath>

#include "game/fugitif/defense_ledger.hpp"
#include "game/fugitif/fugitif_config.hpp"

#include "game/progression/career_v2.hpp"
#include "game/progression/mode_evaluators.hpp"
#include "game/core/numbers.hpp"
#include "game/core/pilot_id.hpp"

namespace velkstra::game::fugitive_simulator {
namespace {

// Returns a pointer into result, so it is good only while that record lives unchanged; null when
// no row has the slot.
const Record* player_row(const Record& result, std::int64_t slot) {
    for (const auto& row : result["players"]) {
        if (!row.is_object()) continue;
        const auto s = records::as_integer(row.value("slot", Record()));
        if (s && *s == slot) return &row;
    }
    return nullptr;
}

using records::field;

bool whole(const Record& value, double minimum, double maximum) { return number(value, minimum, maximum, true); }

bool is_true(const Record& value) { return value.is_boolean() && value.get<bool>(); }

bool telemetry_version(std::string_view version) {
    return version == DefenseLedger::VERSION || version == DefenseLedger::DRIVING_VERSION;
}

}  // namespace

// Both bounds are included, and NaN and infinities are refused. With integer set, a floating value
// without a fraction also passes: 2.0 does, 2.5 does not.
bool number(const Record& value, double minimum, double maximum, bool integer) {
    if (!value.is_number()) return false;
    const double v = value.get<double>();
    if (!std::isfinite(v) || v < minimum || v > maximum) return false;
    return !integer || value.is_number_integer() || std::floor(v) == v;
}

// Returns the first fault found, or an empty string for a sound record. The order of the checks is
// part of the logic, since later ones read values that earlier ones have shown to exist and have
// the right type.
std::string result_error(const Record& envelope) {
    if (!envelope.is_object() || !is_true(field(envelope, "ok"))) return "unbound_profile";
    const std::string profile = records::get_text(envelope, "profile_id");
    if (!pilot_id::names_pilot(profile)) return "unbound_profile";
    const Record& result = field(envelope, "result");
    if (!result.is_object()) return "invalid_result";
    if (records::get_text(result, "mode") != fugitif_config::MODE_ID ||
        records::get_text(result, "ruleset") != fugitif_config::RULESET ||
        !field(result, "track").is_string() || !fugitif_config::valid_course(records::get_text(result, "track")) ||
        !telemetry_version(records::get_text(result, "telemetry_version")))
        return "unsupported_rules";
    const Record& id = field(result, "id");
    // The string test has to stay first, because get_ref on a value of another type throws.
    if (!id.is_string() || id.get_ref<const std::string&>().empty() || id.get_ref<const std::string&>().size() > 128)
        return "invalid_match_id";
    const std::string& match = id.get_ref<const std::string&>();
    // The key is tied to both match and profile: for match "m7" and profile P it must read
    // "fugitive:m7:P".
    if (!field(envelope, "event_id").is_string() || records::get_text(envelope, "event_id") != "fugitive:" + match + ":" + profile)
        return "invalid_event_key";
    const std::string variant = records::get_text(result, "variant");
    if ((variant != "solo" && variant != "duel") || !whole(field(result, "difficulty"), 0, 2)) return "invalid_variant";
    const std::string status = records::get_text(result, "status");
    if ((status != "finished" && status != "interrupted") || !field(result, "draw").is_boolean()) return "invalid_status";
    // The number of slots, from which the ranges for slot, winner and abandoned slot below are
    // taken.
    const int count = variant == "duel" ? 2 : 1;
    if (!whole(field(envelope, "slot"), 0, count - 1)) return "invalid_slot";
    const Record& players = field(result, "players");
    if (!players.is_array() || players.size() != static_cast<std::size_t>(count)) return "invalid_players";
    const std::string version = records::get_text(result, "telemetry_version");
    // The row count equals the slot count and no slot may repeat, so passing the loop proves that
    // each slot has exactly one row. Two duel rows both naming slot 0 are refused. The range test
    // comes before the array is indexed.
    bool seen[2] = {false, false};
    for (const auto& row : players) {
        if (!row.is_object() || !whole(field(row, "slot"), 0, count - 1)) return "invalid_players";
        const std::int64_t slot = *records::as_integer(row["slot"]);
        if (seen[slot]) return "invalid_players";
        seen[slot] = true;
        if (!number(field(row, "survival_seconds")) || !number(field(row, "distance_m"))) return "invalid_metric";
        if (!field(row, "alive").is_boolean()) return "invalid_player_state";
        const Record& defense = field(row, "defense");
        if (!defense.is_object()) return "missing_telemetry";
        // accepted is tested before its value serves as the upper bound for effective, so 5
        // accepted with 6 effective is refused.
        const Record& accepted = field(defense, "accepted");
        if (!field(defense, "version").is_string() || records::get_text(defense, "version") != version ||
            !whole(accepted, 0, 1e9) || !whole(field(defense, "effective"), 0, accepted.get<double>()))
            return "invalid_telemetry";
    }
    const Record& winner_value = field(result, "winner_slot");
    // -1 stands for no winner.
    if (!whole(winner_value, -1, count - 1)) return "invalid_winner";
    const std::int64_t winner = *records::as_integer(winner_value);
    const bool finished = status == "finished";
    const bool draw = field(result, "draw").get<bool>();
    const bool time_limit = records::get_text(result, "reason") == "time_limit";
    // Holds only if every player is alive with a survival time from LIMIT_SECONDS to 0.001 s above
    // it; a single player out earlier clears it.
    bool everyone_out_of_time = true;
    int alive = 0;
    std::int64_t alive_slot = -1;
    for (const auto& row : players) {
        const bool row_alive = row["alive"].get<bool>();
        if (row_alive) ++alive, alive_slot = *records::as_integer(row["slot"]);
        if (!row_alive || !number(row["survival_seconds"], fugitif_config::LIMIT_SECONDS, fugitif_config::LIMIT_SECONDS + 0.001))
            everyone_out_of_time = false;
    }
    const bool valid_timeout = time_limit && everyone_out_of_time;
    if (finished && time_limit && !valid_timeout) return "invalid_timeout";
    // A finished solo round names no winner and no draw, and its driver may be alive only on a
    // valid timeout. A drawn duel likewise needs both players out or a valid timeout. A decided
    // duel needs exactly one player alive, and that one as winner: with slot 0 alive and slot 1
    // out, winner_slot must be 0. A duel that times out with both alive can therefore only be a
    // draw.
    if (finished && variant == "solo" && (winner != -1 || draw || (alive > 0 && !valid_timeout))) return "invalid_winner";
    if (finished && variant == "duel" && draw && (winner != -1 || (alive > 0 && !valid_timeout))) return "invalid_draw";
    if (finished && variant == "duel" && !draw && (alive != 1 || alive_slot != winner)) return "invalid_winner";
    if (!finished) {
        // The field may be left out, which reads as -1, nobody having abandoned.
        const Record& abandoned = result.contains("abandoned_slot") ? result["abandoned_slot"] : Record(-1);
        if (winner != -1 || draw || !whole(abandoned, -1, count - 1)) return "invalid_interruption";
    }
    return {};
}

Record simulate(const Record& ledger, const Record& envelope) {
    const std::string error = result_error(envelope);
    // An invalid record yields a report without next_ledger; callers have to allow for that.
    if (!error.empty()) return Record{{"status", "invalid"}, {"reason", error}, {"gain", 0}};
    const Record& result = envelope["result"];
    const std::int64_t slot = *records::as_integer(envelope["slot"]);
    // Dereferenced untested: result_error has shown that the envelope's slot is in range and that
    // every slot has a row.
    const Record& row = *player_row(result, slot);
    const bool finished = records::get_text(result, "status") == "finished";
    const std::string variant = records::get_text(result, "variant");
    const bool draw = result.value("draw", Record()) == Record(true);
    const auto winner = records::as_integer(result.value("winner_slot", Record(-1)));
    const auto abandoned_slot = records::as_integer(result.value("abandoned_slot", Record(-1)));
    const bool alive = row.value("alive", Record()) == Record(true);
    // An interrupted round is never resolved, won or escaped, and counts as abandoned only for the
    // slot that left. Winning belongs to duels and escaping to solo rounds survived to the time
    // limit. Distance counts as 0 unless the row carries the current distance version, and the
    // event id stands in when earned_at is not a string.
    Record facts{{"resolved", finished},
                 {"abandoned", !finished && abandoned_slot && *abandoned_slot == slot},
                 {"variant", variant},
                 {"won", finished && variant == "duel" && winner && *winner == slot && !draw},
                 {"draw", draw},
                 {"escaped", finished && variant == "solo" && records::get_text(result, "reason") == "time_limit" && alive},
                 {"seconds", row["survival_seconds"]},
                 {"survival", row["survival_seconds"]},
                 {"defenses", records::get_record(row, "defense")["effective"]},
                 {"distance", records::get_text(row, "distance_version") == USEFUL_DISTANCE_VERSION ? row["distance_m"] : Record(0)},
                 {"earned_at", envelope.contains("earned_at") && envelope["earned_at"].is_string() ? envelope["earned_at"]
                                                                                                  : envelope["event_id"]},
                 {"completed", career_v2::completed(envelope)}};
    Record report = career_v2::calculate(ledger, "fugitive", records::get_text(envelope, "event_id"), facts);
    // Renamed so that the report offers the new ledger as a proposal; storing it is left to the
    // caller.
    report["next_ledger"] = std::move(report["ledger"]);
    report.erase("ledger");
    // A duplicate is reported as such even if it is also eligible.
    report["status"] = report["duplicate"] == Record(true) ? "duplicate" : (report["eligible"] == Record(true) ? "simulated" : "ineligible");
    return report;
}

void register_evaluator() {
    mode_evaluators::Evaluator evaluator;
    evaluator.evaluate = [](const Record& ledger, const RoundResult& round) {
        Record report = simulate(ledger, round.payload());
        const std::string status = records::get_text(report, "status");
        report["ok"] = status != "invalid";
        report["duplicate"] = status == "duplicate";
        // An invalid report has no next ledger, so the one passed in goes back and the caller
        // always receives a ledger.
        report["ledger"] = report.contains("next_ledger") ? report["next_ledger"] : ledger;
        report.erase("next_ledger");
        return report;
    };
    // Uses the same gate as simulate, so a round is countable exactly when its evaluation would
    // not be "invalid".
    evaluator.countable = [](const RoundResult& round) { return result_error(round.payload()).empty(); };
    evaluator.result_error = [](const Record& payload) { return result_error(payload); };
    mode_evaluators::install("fugitive", std::move(evaluator));
}

}  // namespace velkstra::game::fugitive_simulator
