/*
 * Works out what one committed round does to a generation ledger and returns the new ledger with a
 * report; nothing is saved here. `calculate` normalizes the payload, tries the event on the
 * career, runs the mode's bookkeeping on a copy, and then credits the event together with the
 * badges found. If the round closes its series, a second event credits the party on top. The XP
 * total is at last copied from the career, so the two stay equal.
 */
#include "game/progression/career_transaction.hpp"

#include <set>
#include <string>

#include "game/progression/achievements.hpp"
#include "game/progression/career_result.hpp"
#include "game/progression/experience.hpp"
#include "game/progression/mode_evaluators.hpp"
#include "game/progression/performance.hpp"
#include "game/progression/round_result.hpp"

namespace velkstra::game::career_transaction {
namespace {

using records::field;

// A record without `ok` counts as refused.
bool accepted(const Record& result) { return result.value("ok", Record(false)) == Record(true); }

Record refused(std::string_view reason) { return Record{{"ok", false}, {"reason", std::string(reason)}}; }

// The engine's refusal as it came, with its gain 0.
Record engine_refusal(const Record& result) {
    return Record{{"ok", false}, {"reason", records::get_text(result, "reason", "generation")}, {"gain", 0}};
}

std::int64_t xp_total(const Record& ledger) {
    const Record& total = field(field(ledger, "xp"), "total");
    return total.is_number() ? records::as_integer(total).value_or(0) : 0;
}

// The King, Fugitif and Coliseum bookkeeping of the working ledger: its badges and per-mode
// statistics as those rules keep them. Gives the fresh badge definitions, or a refusal.
Record bookkeeping(Record& d, const Record& event, const Record& e, std::string_view profile) {
    // `event` is the round as committed and `e` its normalized form: the id and payload come from
    // the first, mode and status from the second. `d` is replaced or changed in place, so the
    // caller passes a working copy.
    const std::string mode = records::get_text(e, "mode");
    const std::string id = records::get_text(event, "id");
    const Record& payload = field(event, "payload");
    const bool resolved = records::get_text(e, "status") == "resolved";
    if (mode == "ramp") {
        Record result = payload.is_object() ? payload : Record::object();
        if (!resolved) {
            const auto track = records::as_integer(field(payload, "track"));
            // An unresolved King round is cut down to these three values. Without `rounds`,
            // `round_wins` and `parties`, `king` finds it neither resolved, won nor completed, so
            // the partial figures of the payload count for nothing.
            result = Record{{"abandoned", true}, {"vehicle", field(field(e, "context"), "vehicle")}, {"track", track.value_or(0)}};
        }
        Record evaluation = achievements::evaluate(d, id, result);
        d = std::move(evaluation["ledger"]);
        return Record{{"ok", true}, {"badges", evaluation["new"].is_array() ? evaluation["new"] : Record::array()}};
    }
    if (mode == "fugitive") {
        // A distance of another useful-distance version earns nothing here and unlocks nothing.
        if (field(field(e, "metrics"), "distance").is_null()) return Record{{"ok", true}, {"badges", Record::array()}};
        // `normalize` needed only the evaluator's `result_error`; the separate `evaluate` must be
        // installed as well, or the whole round is refused.
        const auto* evaluator = mode_evaluators::find("fugitive");
        if (!evaluator || !evaluator->evaluate) return refused("invalid_result");
        Record simulation =
            evaluator->evaluate(d, RoundResult::from_payload(profile, "fugitive", id, payload, records::get_text(event, "source")));
        if (!accepted(simulation)) return refused(records::get_text(simulation, "reason", "invalid_result"));
        // The working ledger is replaced only if the evaluator returned one; otherwise it stays as
        // it was.
        if (simulation["ledger"].is_object()) d = std::move(simulation["ledger"]);
        const Record& fresh = field(simulation, "new_badges");
        return Record{{"ok", true}, {"badges", fresh.is_array() ? fresh : Record::array()}};
    }
    // Coliseum keeps counters of its resolved rounds only; its rounds unlock no badges here.
    if (resolved) {
        if (!d.contains("mode_stats") || !d["mode_stats"].is_object()) d["mode_stats"] = Record::object();
        Record& stats = d["mode_stats"]["coliseum"];
        if (!stats.is_object()) stats = Record::object();
        // A counter that is missing or no number starts at 0: nothing plus 12.5 gives 12.5, and 3
        // more gives 15.5.
        auto grow = [&](const char* key, double by) {
            const auto before = records::as_number(field(stats, key));
            stats[key] = before.value_or(0.0) + by;
        };
        grow("parties", 1);
        if (field(e, "won") == Record(true)) grow("wins", 1);
        for (const char* key : {"damage", "eliminations", "assists", "distance"}) {
            const Record& v = field(field(e, "metrics"), key);
            // A null metric was not measured, so its counter is neither changed nor created.
            if (!v.is_null()) grow(key, v.get<double>());
        }
    }
    return Record{{"ok", true}, {"badges", Record::array()}};
}

}  // namespace

Record calculate(const Record& base, const Record& event, std::string_view profile) {
    // This is the generation of the committed event itself; `normalize` checks the one in the
    // payload's stamp and the one of the career.
    if (records::get_text(event, "generation") != performance::GENERATION) return refused("generation");
    const Record& payload_value = field(event, "payload");
    const Record payload = payload_value.is_object() ? payload_value : Record::object();
    const Record normal = career_result::normalize(base, records::get_text(event, "mode"), payload, records::get_text(event, "source"), profile);
    if (!accepted(normal)) return normal;
    const Record& e = normal["event"];
    const bool completes = normal.value("complete", Record(false)) == Record(true);
    const bool trial = e.value("trial", Record(false)) == Record(true);

    // Dry run: a refusal or a repeat is known before anything is touched.
    const Record dry = performance::apply(field(base, "career"), e);
    if (!accepted(dry)) return engine_refusal(dry);
    // A repeat returns the ledger unchanged and a short report without `before`, `after`, `new` or
    // `session_xp`, so a caller has to look at `duplicate` first.
    if (dry.value("duplicate", Record(false)) == Record(true))
        return Record{{"ok", true}, {"duplicate", true}, {"gain", 0}, {"ledger", base}};

    Record d = base;
    Record fresh = Record::array();
    // Trial and interrupted rounds leave statistics and badges alone, yet they still go to the
    // engine below, with an empty badge list.
    if (!trial && records::get_text(e, "status") != "interrupted") {
        Record kept = bookkeeping(d, event, e, profile);
        if (!accepted(kept)) return kept;
        fresh = std::move(kept["badges"]);
    }

    // Starts again from the career in `base`, not from the dry run's result, which already holds
    // this round. The new career also replaces whatever the bookkeeping did to `career` in the
    // copy.
    const Record credited = performance::apply(field(base, "career"), e, fresh);
    if (!accepted(credited)) return engine_refusal(credited);
    d["career"] = credited["ledger"];
    std::int64_t gain = credited["gain"].get<std::int64_t>();
    Record detail = credited["detail"];

    if (completes && !trial) {
        // The closing event is a copy of the round's, with its kind changed and its metrics and
        // outcomes cleared, so it does not carry the round's performance a second time.
        Record party = e;
        party["kind"] = "party";
        party["metrics"] = Record::object();
        party["won"] = party["escaped"] = party["draw"] = false;
        // Read after the round was credited. The party takes its active flag from the session, not
        // from the last round alone.
        const Record& session = field(field(d["career"], "sessions"), performance::session_key(e));
        party["active"] = session.value("active", Record(false)) == Record(true);
        const Record closed = performance::apply(d["career"], party);
        if (!accepted(closed)) return engine_refusal(closed);
        d["career"] = closed["ledger"];
        const std::int64_t party_gain = closed["gain"].get<std::int64_t>();
        // A round worth 40 and a party worth 25 give a gain of 65, with 25 shown as
        // `detail.party`.
        gain += party_gain;
        detail["party"] = party_gain;
    }

    // The career is the only source of the total: whatever the bookkeeping wrote into `xp` goes.
    d["xp"] = field(base, "xp").is_object() ? base["xp"] : Record::object();
    // The ledger's total must equal the career's XP, or `career_generation::valid` rejects the
    // ledger at the next check.
    const std::int64_t total = d["career"]["xp"].get<std::int64_t>();
    d["xp"]["total"] = total;
    const std::string mode = records::get_text(event, "mode");
    if (!d["xp"].contains("modes") || !d["xp"]["modes"].is_object()) d["xp"]["modes"] = Record::object();
    // The modes come from `base`, so XP noted by the bookkeeping is not counted on top: 100 before
    // and a gain of 65 give 165.
    const auto earlier = records::as_integer(field(d["xp"]["modes"], mode)).value_or(0);
    d["xp"]["modes"][mode] = earlier + gain;

    // The badge definitions the engine credited for the first time.
    std::set<std::string> credited_ids;
    for (const auto& id : credited["new_badges"]) credited_ids.insert(id.get<std::string>());
    // Erasing each id as it is found lists a badge once even if `fresh` holds it twice:
    // definitions a, b, a with only a credited give one a.
    Record unlocked = Record::array();
    for (const auto& badge : fresh)
        if (credited_ids.erase(records::get_text(badge, "id")) > 0) unlocked.push_back(badge);

    // No level reward exists, so none becomes owned.
    Record unlocks = Record::array();
    // Looked up again because closing the series replaced the career, and with it the session's
    // record.
    const Record& session = field(field(d["career"], "sessions"), performance::session_key(e));
    return Record{{"ok", true},
                  {"duplicate", false},
                  {"gain", gain},
                  {"detail", detail},
                  {"before", experience::progress(xp_total(base)).to_record()},
                  {"after", experience::progress(total).to_record()},
                  {"new", unlocked},
                  {"new_badges", unlocked},
                  {"unlocks", unlocks},
                  {"policy", std::string(performance::POLICY)},
                  {"ledger", std::move(d)},
                  {"session_xp", records::as_integer(field(session, "xp")).value_or(0)}};
}

}  // namespace velkstra::game::career_transaction
