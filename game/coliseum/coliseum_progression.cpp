/*
 * Decides whether a Coliseum result may earn career progress, and computes that progress when it
 * may. evaluate runs a chain of checks over the result and the ledger; the first that fails
 * returns refused, so career_v2::calculate is reached only with a well-formed event id, a
 * permitted car and a listed car count. register_evaluator wraps this for the shared evaluator
 * table and adds a separate test of which rounds are countable. No state is kept here: the ledger
 * comes in by const reference and the outcome leaves as a new record.
 */
#include "game/coliseum/coliseum_progression.hpp"

#include <algorithm>
#include <string>

#include "game/progression/career_v2.hpp"
#include "game/progression/experience.hpp"
#include "game/progression/mode_evaluators.hpp"
#include "game/core/numbers.hpp"
#include "game/catalog/vehicle_catalog.hpp"
#include "game/catalog/vehicle_trials.hpp"

namespace velkstra::game::coliseum_progression {
namespace {

// Nothing credited and nothing recorded: the ledger's level as it is, and the ledger unchanged.
Record refused(const Record& ledger) {
    const Record level = experience::progress_of(ledger).to_record();
    return Record{{"ok", false},    {"duplicate", false},          {"gain", 0},         {"detail", Record::object()},
                  {"before", level}, {"after", level},             {"unlocks", Record::array()},
                  {"simulation", true}, {"ledger", ledger}};
}

}  // namespace

Record evaluate(const Record& ledger, const Record& result, std::string_view profile_id) {
    if (!result.is_object() || records::get_text(result, "mode") != "coliseum") return refused(ledger);
    const std::string profile = records::get_text(result, "profile_id");
    if (profile.empty() || profile != profile_id) return refused(ledger);
    const std::string event = records::get_text(result, "event_id");
    // The prefix is 10 characters plus the profile, and something must follow it: for profile "ab"
    // the prefix is 12 long, so an id of 12 characters has no round part and is refused.
    if (!event.starts_with("coliseum:" + profile + ":") || event.size() <= profile.size() + 10) return refused(ledger);
    if (result.value("resolved", Record()) != Record(true)) return refused(ledger);
    // A car the pilot may drive: one of its own, or one this ledger has earned.
    const std::optional<std::int64_t> given = records::as_integer(result.value("vehicle", Record(-1)));
    // The range is checked before narrowing to int; cast first, 4294967296 would wrap to 0 and
    // pass as a real car.
    const int vehicle = given && *given >= 0 && *given < vehicle_catalog::COUNT ? static_cast<int>(*given) : -1;
    if (!vehicle_trials::available(vehicle) && !vehicle_trials::earned(vehicle, ledger)) return refused(ledger);
    const auto count = records::as_integer(result.value("count", Record()));
    if (!count || std::find(SOLO_COUNTS.begin(), SOLO_COUNTS.end(), *count) == SOLO_COUNTS.end()) return refused(ledger);
    const Record xp = records::get_record(ledger, "xp");
    if (!ledger.is_object() || !ledger.contains("xp") || !ledger["xp"].is_object() || !xp.contains("modes") ||
        !xp["modes"].is_object())
        return refused(ledger);
    // A copy, because the result is const. Its "completed" is overwritten with the value derived
    // here, whatever the payload said.
    Record facts = result;
    facts["completed"] = career_v2::completed(result);
    const bool trial = vehicle_trials::reward_trial(vehicle, ledger);
    return career_v2::calculate(ledger, "coliseum", event, facts, trial);
}

void register_evaluator() {
    mode_evaluators::Evaluator evaluator;
    evaluator.evaluate = [](const Record& ledger, const RoundResult& round) {
        const Record payload = round.payload();
        const std::string bound = records::get_text(payload, "profile_id", round.profile);
        Record report = evaluate(ledger, payload, bound);
        // Makes sure the report has a "duplicate" field, false when the evaluation left it out.
        report["duplicate"] = report.value("duplicate", Record(false));
        return report;
    };
    // Solo series may field up to 25 cars; a room holds at most 15.
    evaluator.countable = [](const RoundResult& round) {
        const Record& payload = round.facts;
        const std::string_view source = round.source;
        // A missing count, or facts that are not an object, gives nothing here and the round is
        // not countable.
        const auto count = payload.is_object() && payload.contains("count") ? numbers::whole(payload["count"]) : std::nullopt;
        if (!count) return false;
        const auto in = [&](const auto& counts) { return std::find(counts.begin(), counts.end(), *count) != counts.end(); };
        return source == "solo" ? in(SOLO_COUNTS) : in(COUNTS);
    };
    mode_evaluators::install("coliseum", std::move(evaluator));
}

}  // namespace velkstra::game::coliseum_progression
