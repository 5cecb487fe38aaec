/*
 * Turns a finished round into a journal entry, evaluates it on a copy of the pilot's ledger and
 * saves that copy. A host's message enters through local_result, which builds a RoundResult for
 * commit; commit reads the ledger, records the statistics and hands the entry to apply_event.
 * There calculate or the generation transaction yields the new ledger, to which season credit, the
 * journal entry and the source's XP total are added. apply_event itself neither saves nor reads
 * the clock, so whatever depends on time must already stand in the entry. The ledger is saved
 * last, after the checks that can refuse the round.
 */
#include "game/progression/shared_writer.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/progression/achievements.hpp"
#include "game/progression/career_result.hpp"
#include "game/progression/career_transaction.hpp"
#include "game/progression/career_v2.hpp"
#include "game/progression/experience.hpp"
#include "game/progression/journal_budget.hpp"
#include "game/progression/ledger_json.hpp"
#include "game/progression/local_statistics.hpp"
#include "game/progression/mode_evaluators.hpp"
#include "game/progression/performance.hpp"
#include "game/core/numbers.hpp"
#include "game/core/pilot_id.hpp"
#include "game/progression/profiles.hpp"
#include "game/store/season_transaction.hpp"

namespace velkstra::game::shared_writer {
namespace {

// Answers in the shape of a commit report, while fail answers in the shape apply_event uses. A
// null pointer leaves statistics_saved out, which is the case when the round is refused before the
// ledger is read.
Record refusal(std::string_view reason, const Record* statistics_saved) {
    Record r{{"persisted", false}, {"gain", 0}, {"reason", std::string(reason)}};
    if (statistics_saved) r["statistics_saved"] = *statistics_saved;
    return r;
}

Record fail(std::string_view reason) { return Record{{"ok", false}, {"reason", std::string(reason)}}; }

// Per-round ceilings for numbers a room host reports: far above anything one round can reach,
// low enough that one forged message cannot unlock a career's worth of badges.
struct Bound {
    const char* key;
    // Upper end of the range; clamp_host_facts takes 0 as the lower end for every key.
    double max;
};
constexpr Bound HOST_BOUNDS[] = {{"distance", 20000},  {"damage", 20000}, {"kills", 24},       {"assists", 24},
                                 {"survival", 600},    {"health", 1000},  {"health_ratio", 1}, {"useful_boardings", 200},
                                 {"defenses", 200},    {"occupied", 600}, {"seconds", 600}};

// Keys outside the table, such as rank and victims, pass through unchanged and get their own
// checks in local_result.
Record clamp_host_facts(const Record& facts) {
    Record out = facts.is_object() ? facts : Record::object();
    for (const auto& b : HOST_BOUNDS) {
        if (!out.contains(b.key)) continue;
        const auto v = numbers::finite(out[b.key]);
        // A value that gives no finite number is removed rather than set to 0, so later code sees
        // it as absent.
        if (!v) {
            out.erase(b.key);
            continue;
        }
        // Damage of 35000 becomes 20000, a negative distance becomes 0 and a health ratio of 1.4
        // becomes 1. The result is stored as a double even if the host sent an integer.
        out[b.key] = std::clamp(*v, 0.0, b.max);
    }
    return out;
}

}  // namespace

bool prepare_season_legacy(Record& ledger, double now) {
    // No level rewards exist, so the ledger owns none to hand over.
    return season_transaction::prepare_legacy(ledger, Record::array(), std::nullopt, now);
}

Record calculate(const Record& ledger, std::string_view mode, std::string_view id, const Record& payload,
                 std::string_view profile) {
    const bool known = mode == "ramp" || mode == "coliseum" || mode == "fugitive";
    // An abandoned round is settled before any evaluator is looked up. The career rule gets two
    // flags and none of the facts, so what the pilot did before leaving has no influence.
    if (known && records::get_text(payload, "_exit_status") == "abandoned") {
        Record report = career_v2::calculate(ledger, mode, id, Record{{"resolved", false}, {"abandoned", true}});
        report["ok"] = true;
        return report;
    }
    if (mode == "ramp") {
        Record evaluation = achievements::evaluate(ledger, id, payload);
        Record report = evaluation["xp"];
        report["ledger"] = evaluation["ledger"];
        report["new"] = evaluation["new"];
        report["ok"] = true;
        report["duplicate"] = evaluation["duplicate"];
        return report;
    }
    // An unknown mode, or one without an evaluate function, falls through to the bare refusal
    // below. That one carries no reason, so apply_event reports it as "invalid_result".
    if (const auto* evaluator = known ? mode_evaluators::find(mode) : nullptr; evaluator && evaluator->evaluate)
        return evaluator->evaluate(ledger, RoundResult::from_payload(profile, mode, id, payload));
    return Record{{"ok", false}};
}

// The caller's ledger stays as it was, on success and on refusal, since the work is done on the
// copies `ledger` and `next`.
Record apply_event(const Record& ledger_in, const Record& event, std::string_view profile) {
    Record ledger = ledger_in.is_object() ? ledger_in : Record::object();
    if (!event.is_object()) return fail("invalid_result");
    const std::string id = records::get_text(event, "id");
    const std::string mode = records::get_text(event, "mode");
    const std::string source = records::get_text(event, "source");
    const std::string at = records::get_text(event, "at");
    if (id.empty()) return fail("invalid_binding");
    // The time comes from the entry, not from the clock, so a replay prepares the season with the
    // same value. A text that does not parse gives -1.
    const auto when = numbers::parse_iso(at);
    prepare_season_legacy(ledger, when ? static_cast<double>(*when) : -1.0);

    if (!ledger.contains("local_events") || !ledger["local_events"].is_object()) ledger["local_events"] = Record::object();
    // The id is looked up before the capacity test, so a stored round still gets its duplicate
    // answer when the journal is full. The whole entry is handed to the comparison, ordinal and
    // time included, which is why commit reuses both from the stored one.
    if (ledger["local_events"].contains(id)) {
        if (!ledger_json::same(ledger["local_events"][id], event)) return fail("event_conflict");
        const Record level = experience::progress_of(ledger).to_record();
        return Record{{"ok", true},        {"duplicate", true},        {"status", "duplicate"}, {"ledger", ledger},
                      {"gain", 0},         {"before", level},          {"after", level},        {"unlocks", Record::array()},
                      {"detail", Record::object()}, {"new", Record::array()}, {"source", source},    {"event_id", id},
                      {"enabled", true}};
    }
    // With 8191 stored entries one more fits; with 8192 the round is refused. The budget is tested
    // here on the old ledger and again near the end, because the entry and the report kept in xp
    // make the ledger grow.
    if (ledger["local_events"].size() >= MAX_EVENTS || !journal_budget::accepts(ledger)) return fail("capacity");
    Record payload = event.contains("payload") && event["payload"].is_object() ? event["payload"] : Record::object();
    Record report;
    // A generation ledger is credited by its own transaction, whatever the build switch says.
    if (performance::is_current(ledger))
        report = career_transaction::calculate(ledger, event, profile);
    else if (ledger.contains("generation") || event.contains("generation"))
        return fail("generation");
    else {
        // The time goes into the payload copy being evaluated, while the entry is journaled as it
        // came in. An entry without a time uses its id instead, so the value still depends on the
        // entry alone.
        payload["earned_at"] = at.empty() ? id : at;
        report = calculate(ledger, mode, id, payload, profile);
    }
    if (report.value("ok", Record(false)) != Record(true)) return fail(records::get_text(report, "reason", "invalid_result"));
    Record next = report["ledger"];
    if (!next.is_object()) return fail("invalid_result");
    // A missing season binding is allowed and becomes an empty object; one of another type refuses
    // the round.
    if (payload.contains("_season") && !payload["_season"].is_object()) return fail("season_binding");
    const Record binding = payload.contains("_season") ? payload["_season"] : Record::object();
    // The season prefers ordinary_gain, while the source total below uses gain. With an
    // ordinary_gain of 80 and a gain of 100, the season is credited 80 and the source 100.
    std::int64_t amount = report.contains("ordinary_gain") ? numbers::int_or(report["ordinary_gain"], 0)
                                                           : numbers::int_or(report.value("gain", Record(0)), 0);
    Record season = season_transaction::credit(next, binding, amount);
    if (season.value("ok", Record(false)) != Record(true)) return fail(records::get_text(season, "reason", "season_binding"));
    report["season"] = season;

    next["local_events"][id] = event;
    // Must run before the reference to xp is taken below, as the evaluator's ledger may come
    // without a usable xp object.
    if (!next.contains("xp") || !next["xp"].is_object()) experience::migrate(next);
    Record& xp = next["xp"];
    if (!xp.contains("sources") || !xp["sources"].is_object()) xp["sources"] = Record::object();
    const std::int64_t gain = numbers::int_or(report.value("gain", Record(0)), 0);
    // A source seen for the first time starts from 0.
    const std::int64_t earlier = xp["sources"].contains(source) ? numbers::int_or(xp["sources"][source], 0) : 0;
    xp["sources"][source] = earlier + gain;

    // The ledger leaves the report before the report is stored inside that same ledger as xp.last;
    // otherwise each commit would nest a whole ledger in the next. It is put back after the last
    // capacity test.
    report.erase("ledger");
    report.erase("simulation");
    report["enabled"] = true;
    report["status"] = report.value("duplicate", Record(false)) == Record(true) ? "duplicate" : "committed";
    report["source"] = source;
    report["event_id"] = id;
    xp["last"] = report;
    if (!journal_budget::accepts(next)) return fail("capacity");
    report["ledger"] = std::move(next);
    return report;
}

Record commit(std::string_view profile, std::string_view mode, std::string_view id, const Record& payload,
              std::string_view source) {
    return commit(RoundResult::from_payload(profile, mode, id, payload, source));
}

Record commit(const RoundResult& round) {
    const std::string& profile = round.profile;
    const std::string& id = round.event_id;
    const std::string_view mode = round.mode;
    const std::string_view source = round.source;
    const Record payload = round.payload();
    // Rounds of any source but "solo" and "local" are turned away here, before the ledger is read
    // or the statistics are touched.
    if (!pilot_id::names_pilot(profile) || !profiles::listed(profile) || (source != "solo" && source != "local") ||
        id.empty())
        return refusal("invalid_binding", nullptr);

    // An unreadable ledger refuses the round before anything is counted, so the statistics never
    // hold a round the ledger does not.
    achievements::LedgerRead read = achievements::read(profile);
    if (!read.readable) {
        const Record none = false;
        return refusal("disk", &none);
    }

    // Statistics and ledger are stored apart, so this outcome is kept and reported on its own,
    // also when the ledger refuses the round further down.
    const Record statistics = player_statistics::record_local(profile, mode, id, payload, source);
    const Record saved_statistics = statistics.value("ok", Record(false)) == Record(true);
    const Record& ledger = read.ledger;

    const Record events = records::get_record(ledger, "local_events");
    // A re-commit takes ordinal and time from the stored entry; a fresh time would make the same
    // round look like other content in apply_event. With three rounds stored, a new one gets
    // ordinal 3.
    const Record earlier = events.contains(id) && events[id].is_object() ? events[id] : Record::object();
    Record entry{{"id", id},
                 {"mode", std::string(mode)},
                 {"source", std::string(source)},
                 {"payload", payload.is_object() ? payload : Record::object()},
                 {"ordinal", earlier.contains("ordinal") ? earlier["ordinal"] : Record(events.size())},
                 {"at", earlier.contains("at") ? earlier["at"] : Record(numbers::now_local_iso())}};
    // The generation comes from the round's own career binding, not from the ledger, so the entry
    // tells which generation the round was played under.
    if (ledger.contains("generation"))
        entry["generation"] = records::get_text(records::get_record(payload, "_career"), "generation");
    if (mode == "ramp") entry["payload"]["earned_at"] = entry["at"];

    Record report = apply_event(ledger, entry, profile);
    if (report.value("ok", Record(false)) != Record(true))
        return refusal(records::get_text(report, "reason", "invalid_result"), &saved_statistics);

    const Status saved = achievements::save(profile, report["ledger"], read.file);
    report.erase("ledger");
    const bool persisted = ok(saved);
    report["persisted"] = persisted;
    report["live_credited"] = persisted;
    report["statistics_saved"] = saved_statistics;
    // The new ledger did not reach the disk, so the gain is withdrawn and the status set by
    // apply_event is replaced.
    if (!persisted) {
        report["gain"] = 0;
        report["reason"] = "disk";
        report["status"] = "io_error";
    }
    return report;
}

Record local_result(std::string_view profile_view, std::string_view mode, std::string_view id_view, const Record& slot_value,
                    const Record& message, const Record& options, const Record& career, const Record& season) {
    const std::string profile(profile_view);
    const std::string id(id_view);
    const Record facts_list = records::get_list(message, "facts");
    const auto slot = records::as_integer(slot_value);
    // Tested before the slot serves as an index: with four facts, 0 to 3 are valid.
    if (!slot || *slot < 0 || *slot >= static_cast<std::int64_t>(facts_list.size()))
        return Record{{"persisted", false}, {"gain", 0}, {"reason", "invalid_slot"}};
    if (mode == "fugitif") {
        // The journal recognises a round by this key, so it must come out the same when the host's
        // message arrives again. The Coliseum key below puts pilot and round in the other order;
        // stored entries depend on both forms.
        const std::string key = "fugitive:" + id + ":" + profile;
        Record envelope{{"ok", true},
                        {"profile_id", profile},
                        {"slot", *slot},
                        {"event_id", key},
                        {"result", records::get_record(message, "result")}};
        RoundResult round(profile, "fugitive", key, "local");
        round.facts = std::move(envelope);
        round.career = career;
        round.season = season;
        return commit(round);
    }
    const std::string key = "coliseum:" + profile + ":" + id;
    Record payload = clamp_host_facts(facts_list[static_cast<std::size_t>(*slot)]);
    // Set after the clamping, so these values replace whatever the host sent under the same names.
    payload["mode"] = "coliseum";
    payload["profile_id"] = profile;
    payload["event_id"] = key;
    payload["resolved"] = true;
    payload["abandoned"] = false;
    payload["count"] = options.is_object() && options.contains("count") ? options["count"] : Record();
    // Taken from the clamped kills, so it cannot exceed 24.
    payload["eliminations"] = payload.contains("kills") ? payload["kills"] : Record(0);
    Record credited = Record::array();
    for (const auto& victim : records::get_list(payload, "victims")) {
        const auto v = records::as_integer(victim);
        if (!v || *v < 0 || *v > 24) continue;  // at most 25 cars in a field
        // Indexes below the pilot's own slot move up by one: for slot 2, victims 0, 1 and 3 become
        // 1, 2 and 3.
        credited.push_back(*v < *slot ? *v + 1 : *v);
    }
    payload["credited_victims"] = credited;
    // A missing rank becomes 999 and an unreadable one stays empty; both fail the test for ranks 1
    // to 3.
    const auto rank = payload.contains("rank") ? records::as_integer(payload["rank"]) : std::optional<std::int64_t>(999);
    payload["distinction"] = rank && *rank >= 1 && *rank <= 3;
    RoundResult round(profile, "coliseum", key, "local");
    round.facts = std::move(payload);
    round.career = career;
    round.season = season;
    return commit(round);
}

}  // namespace velkstra::game::shared_writer
