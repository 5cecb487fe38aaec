/*
 * Decides whether a ledger may enter or stay in the generation career, and builds the fresh ledger
 * for one that enters. `prepare_restored` goes through `prepare_automatic`, which goes through
 * `initialize`; that one either checks an existing generation ledger with `valid` or starts a new
 * one. The source is never changed: each answer is a new record with `ok` and either a ledger or a
 * reason.
 */
#include "game/progression/career_generation.hpp"

#include <cmath>

#include "game/progression/performance.hpp"

namespace velkstra::game::career_generation {
namespace {

using records::field;

bool has(const Record& record, std::string_view key) { return record.is_object() && record.contains(key); }

Record refused(std::string_view reason) { return Record{{"ok", false}, {"reason", std::string(reason)}}; }

Record fresh_ledger(const Record& source, std::string_view pilot_id) {
    const Record cosmetics = retained(source);
    Record badges = field(source, "retained_badges").is_object() ? field(source, "retained_badges") : Record::object();
    const Record& unlocked = field(source, "unlocked");
    // The value stored with an unlocked badge is dropped and only its id is kept: retained {"a":
    // true} and unlocked {"b": 5} give {"a": true, "b": true}.
    if (unlocked.is_object())
        for (const auto& [id, when] : unlocked.items()) badges[id] = true;
    Record ledger{{"generation", std::string(performance::GENERATION)},
                  {"career", performance::fresh(pilot_id, cosmetics)},
                  {"xp", Record{{"total", 0}, {"modes", Record::object()}, {"sources", Record::object()},
                                {"last", Record::object()}, {"schema", 1}}},
                  {"retained_cosmetics", cosmetics},
                  {"retained_badges", std::move(badges)}};
    // `unlocked` is among these maps, so earlier badges live on only in `retained_badges`.
    for (const auto key : MAPS) ledger[std::string(key)] = Record::object();
    for (const char* key : {"seasons", "season_legacy_captured"})
        if (has(source, key)) ledger[key] = source[key];
    return ledger;
}

}  // namespace

Record retained(const Record& source) {
    const Record& kept = field(source, "retained_cosmetics");
    return kept.is_object() ? kept : Record::object();
}

Record initialize(const Record& source, std::string_view pilot_id) {
    if (pilot_id.empty()) return refused("identity");
    // The presence of the key decides, not its value. A ledger of another generation is thus
    // refused instead of being taken for an older one and started over.
    if (has(source, "generation")) {
        if (!performance::is_current(source)) return refused("unknown_generation");
        if (!valid(source)) return refused("invalid_career");
        return Record{{"ok", true}, {"changed", false}, {"ledger", source}};
    }
    return Record{{"ok", true}, {"changed", true}, {"ledger", fresh_ledger(source, pilot_id)}};
}

// Something that is no object, or an empty one, holds no XP to lose and starts fresh without the
// check on the total.
Record prepare_automatic(const Record& source, std::string_view pilot_id) {
    const bool empty = !source.is_object() || source.empty();
    if (has(source, "generation") || empty) return initialize(source, pilot_id);
    const Record& total = field(field(source, "xp"), "total");
    // A total of 350 or 0 passes, and the new ledger then starts at 0; a missing total or -5 is
    // refused.
    if (!field(source, "xp").is_object() || !performance::number(total) || total.get<double>() < 0)
        return refused("legacy_level_unverified");
    return initialize(source, pilot_id);
}

bool valid(const Record& ledger) {
    if (!performance::is_current(ledger)) return false;
    const Record& career = field(ledger, "career");
    if (!career.is_object() || !performance::is_current(career)) return false;
    const Record& pilot = field(career, "pilot_id");
    if (!pilot.is_string() || pilot.get_ref<const std::string&>().empty()) return false;
    const Record& total = field(field(ledger, "xp"), "total");
    const Record& xp = field(career, "xp");
    // The total is stored twice, in the ledger and in its career, and both must agree: 120 and 120
    // pass, 120 and 100 do not. The number checks come first because reading another type as a
    // double would fail.
    if (!field(ledger, "xp").is_object() || !performance::number(total) || total.get<double>() < 0 ||
        !performance::number(xp) || total.get<double>() != xp.get<double>())
        return false;
    for (const char* key : {"contexts", "receipts", "sessions", "badges", "ownership"})
        if (!field(career, key).is_object()) return false;
    return field(career, "recent").is_array();
}

// The local ledger is judged first. A remote one without the key, even an empty one, is to be
// replaced. Only generations are compared here; `valid` is not called.
std::string remote_policy(const Record& local, const Record& remote) {
    if (!performance::is_current(local)) return "invalid_local";
    if (!has(remote, "generation")) return "replace_old_remote";
    if (!performance::is_current(remote)) return "unknown_generation";
    return "same_generation";
}

Record prepare_restored(const Record& ledger, std::string_view cloud_pilot, bool enabled) {
    // With the switch off, only a ledger that already carries a generation key goes on to the
    // checks.
    if (!enabled && !has(ledger, "generation")) return Record{{"ok", true}, {"ledger", ledger}};
    Record prepared = prepare_automatic(ledger, cloud_pilot);
    if (prepared.value("ok", Record(false)) != Record(true)) return refused(records::get_text(prepared, "reason", "generation"));
    return Record{{"ok", true}, {"ledger", prepared["ledger"]}};
}

}  // namespace velkstra::game::career_generation
