#include "game/fugitif/fugitive_simulator.hpp"

#include "game/progression/career_v2.hpp"
#include "game/progression/mode_evaluators.hpp"
#include "game/core/numbers.hpp"
#include "game/core/pilot_id.hpp"

namespace velkstra::game::fugitive_simulator {
namespace {

const Record* player_row(const Record& result, std::int64_t slot) {
    const Record& players = result["players"];
    const Record* found = nullptr;
    for (const auto& row : players) {
        if (!row.is_object()) continue;
        const auto s = records::as_integer(row.value("slot", Record()));
        if (s && *s == slot) found = &row;
    }
    return found;
}

}  // namespace

std::string result_error(const Record& envelope) {
    if (!envelope.is_object()) return "invalid_result";
    const std::string profile = records::get_text(envelope, "profile_id");
    if (!pilot_id::names_pilot(profile)) return "unbound_profile";
    const Record& result = envelope.contains("result") ? envelope["result"] : Record();
    if (!result.is_object()) return "invalid_result";
    const std::string match = records::get_text(result, "id");
    if (match.empty() || match.size() > 128) return "invalid_match_id";
    if (records::get_text(envelope, "event_id") != "fugitive:" + match + ":" + profile) return "invalid_event_key";
    const std::string variant = records::get_text(result, "variant");
    if (variant != "solo" && variant != "duel") return "invalid_variant";
    if (result.contains("difficulty")) {
        const auto d = records::as_integer(result["difficulty"]);
        if (!d || *d < 0 || *d > 2) return "invalid_result";
    }
    const std::string status = records::get_text(result, "status");
    if (status != "finished" && status != "interrupted") return "invalid_status";
    const auto slot = records::as_integer(envelope.value("slot", Record()));
    if (!slot || *slot < 0 || *slot > 1) return "invalid_slot";
    if (!result.contains("players") || !result["players"].is_array() || result["players"].empty() ||
        result["players"].size() > 2)
        return "invalid_players";
    if (!player_row(result, *slot)) return "invalid_players";
    for (const auto& row : result["players"]) {
        if (!row.is_object()) return "invalid_players";
        if (!numbers::non_negative(row.value("survival_seconds", Record())) ||
            !numbers::non_negative(row.value("distance_m", Record())))
            return "invalid_metric";
        if (!row.value("alive", Record()).is_boolean()) return "invalid_player_state";
        const Record defense = records::get_record(row, "defense");
        if (!numbers::non_negative(defense.value("effective", Record()))) return "missing_telemetry";
    }
    return {};
}

Record simulate(const Record& ledger, const Record& envelope) {
    const std::string error = result_error(envelope);
    if (!error.empty()) return Record{{"status", "invalid"}, {"reason", error}, {"gain", 0}};
    const Record& result = envelope["result"];
    const std::int64_t slot = *records::as_integer(envelope["slot"]);
    const Record& row = *player_row(result, slot);
    const bool finished = records::get_text(result, "status") == "finished";
    const std::string variant = records::get_text(result, "variant");
    const bool draw = result.value("draw", Record()) == Record(true);
    const auto winner = records::as_integer(result.value("winner_slot", Record(-1)));
    const auto abandoned_slot = records::as_integer(result.value("abandoned_slot", Record(-1)));
    const bool alive = row.value("alive", Record()) == Record(true);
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
    report["next_ledger"] = std::move(report["ledger"]);
    report.erase("ledger");
    report["status"] = report["duplicate"] == Record(true) ? "duplicate" : (report["eligible"] == Record(true) ? "simulated" : "ineligible");
    return report;
}

void register_evaluator() {
    mode_evaluators::Evaluator evaluator;
    evaluator.evaluate = [](const Record& ledger, std::string_view, const Record& payload, std::string_view) {
        Record report = simulate(ledger, payload);
        const std::string status = records::get_text(report, "status");
        report["ok"] = status != "invalid";
        report["duplicate"] = status == "duplicate";
        report["ledger"] = report.contains("next_ledger") ? report["next_ledger"] : ledger;
        report.erase("next_ledger");
        return report;
    };
    evaluator.countable = [](const Record& payload, std::string_view) { return result_error(payload).empty(); };
    mode_evaluators::install("fugitive", std::move(evaluator));
}

}  // namespace velkstra::game::fugitive_simulator
