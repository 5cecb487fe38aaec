/*
 * Measures finished rounds into statistics events and brings the rounds and totals of an
 * experience ledger into the pilot's statistics. record_local takes one live payload, while
 * bootstrap walks the whole journal; both pass through normalize_local, so live and imported
 * rounds obey the same rules. A round that breaks a rule comes back as an empty record, which
 * record_local reports as "unmeasured" and bootstrap skips. The resulting events go to commit or
 * commit_batch together with the ledger they extend.
 */
#include "game/progression/local_statistics.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "game/progression/cloud_binding.hpp"
#include "game/progression/achievements.hpp"
#include "game/progression/mode_evaluators.hpp"
#include "game/core/numbers.hpp"
#include "game/core/pilot_id.hpp"
#include "game/progression/player_statistics.hpp"
#include "game/progression/profiles.hpp"
#include "game/core/settings_writer.hpp"
#include "game/progression/statistics_storage.hpp"
#include "game/core/text.hpp"
#include "game/catalog/vehicle_catalog.hpp"

namespace velkstra::game::player_statistics {
namespace {

// A missing key or a record that is not an object counts as false, so optional flags can be probed
// without a check first.
bool exactly_true(const Record& r, const char* key) {
    return r.is_object() && r.contains(key) && r[key] == Record(true);
}

using records::field;

// A metric that is absent or not a number stays absent instead of becoming zero. normalize_local
// later refuses the whole round when such a value is neither null nor a number.
void copy_metrics(const Record& payload, std::string_view mode, Record& metrics) {
    for (const auto name : metrics_of(mode)) {
        const std::string key(name);
        if (payload.contains(key) && number(payload[key])) metrics[key] = payload[key];
    }
}

Record empty() { return Record::object(); }

// The experience ledger as stored, without its migrations: main file, else backup.
struct RawProgress {
    Record ledger = Record::object();
    bool readable = true;
};

// `readable` comes from the load alone: a file that loads but holds no ledger object yields an
// empty ledger that is still readable. A profile without a file name keeps both defaults, so
// bootstrap goes on with nothing to import.
RawProgress raw_progress(std::string_view profile) {
    RawProgress out;
    const std::string name = achievements::path(profile);
    if (name.empty()) return out;
    auto loaded = profiles::load_config(name, achievements::LEDGER_MAX_BYTES);
    out.readable = loaded.readable();
    const Record data = loaded.config.get_value("progress", "data");
    if (data.is_object()) out.ledger = data;
    return out;
}

// A mode with no registered rules has nothing the statistics may count.
bool mode_accepts(std::string_view mode, const Record& payload, std::string_view source) {
    const auto* evaluator = mode_evaluators::find(mode);
    // `countable` is tested as well as the pointer, because calling an empty std::function throws.
    return evaluator && evaluator->countable && evaluator->countable(RoundResult::from_payload("", mode, "", payload, source));
}

// True only when the pilot is bound to an account and a cloud pilot, and the hash kept with that
// binding equals the hash of the ledger on disk. Once the ledger's content differs from the hashed
// one this is false, and bootstrap then leaves older profile ids as they are, which makes
// normalize_local refuse those rounds.
bool restored_archive(std::string_view profile, const Record& raw) {
    const Record state = cloud_binding::state(profile);
    if (records::get_text(state, "account").empty() || records::get_text(state, "pilot").empty()) return false;
    return records::get_text(state, "ledger_hash") == records::canonical_sha256(raw);
}

}  // namespace

// Starts from an event with neutral values (resolved, not won, no metrics) and lets the branch of
// the mode overwrite what the payload proves. A field that no branch sets therefore keeps its
// cautious default.
Record normalize_local(std::string_view profile_view, std::string_view mode_view, std::string_view id_view,
                       const Record& payload, std::string_view source_view, std::string_view at) {
    const std::string profile(profile_view), mode(mode_view), id(id_view), source(source_view);
    if (std::find(MODES.begin(), MODES.end(), mode) == MODES.end()) return empty();
    if (source != "solo" && source != "local") return empty();
    if (id.empty() || text::length(id) > ROUND_ID_LIMIT || !payload.is_object()) return empty();
    // A payload without `profile_id` passes here; the Coliseum and the last branch compare the
    // field again as text, the ramp branch does not.
    if (payload.contains("profile_id") && payload["profile_id"] != Record(profile)) return empty();

    const Record stamp = payload.contains("_career") && payload["_career"].is_object() ? payload["_career"] : Record::object();
    // The source and mode are part of the id: round "7" becomes "solo:ramp:7" or "local:ramp:7",
    // so equal round ids from two sources stay two events.
    Record event{{"pilot_id", profile},
                 {"id", source + ":" + mode + ":" + id},
                 {"kind", "round"},
                 {"mode", mode},
                 {"source", source},
                 {"variant", "standard"},
                 {"status", "resolved"},
                 {"won", false},
                 {"escaped", false},
                 {"draw", false},
                 {"trial", false},
                 {"complete", false},
                 {"context", normalize_context(field(stamp, "context"))},
                 {"metrics", Record::object()},
                 {"at", std::string(at)}};
    // A reference into the event, so the context values filled in below land in the event itself.
    Record& context = event["context"];

    if (mode == "ramp") {
        // An abandoned round may lack a finished round count, so it must identify itself by
        // session, round, track and ruleset instead.
        const bool live_abandon = exactly_true(payload, "abandoned") && !records::get_text(stamp, "session_id").empty() &&
                                  !records::get_text(stamp, "round_id").empty() && context.contains("track") &&
                                  context.contains("ruleset");
        const std::int64_t rounds = numbers::int_or(field(payload, "rounds"), 0);
        // A ramp payload must describe one round. With `rounds` 0 it passes only as a fully
        // stamped abandon, and a total of 3 rounds without that stamp is refused, since its
        // metrics would be credited to a single event.
        if (rounds != 1 && !live_abandon) return empty();
        if (exactly_true(payload, "abandoned")) {
            event["status"] = "abandoned";
        } else {
            event["won"] = numbers::int_or(field(payload, "round_wins"), 0) > 0;
            event["draw"] = exactly_true(payload, "draw");
            event["complete"] = numbers::int_or(field(payload, "parties"), 0) > 0;
        }
        copy_metrics(payload, mode, event["metrics"]);
    } else if (mode == "coliseum") {
        // The closing colon in the prefix matters: for profile "p1" the id "coliseum:p1:42"
        // passes, while "coliseum:p12:42" does not.
        if (records::get_text(payload, "mode") != "coliseum" || records::get_text(payload, "profile_id") != profile ||
            records::get_text(payload, "event_id") != id || !id.starts_with("coliseum:" + profile + ":") ||
            !exactly_true(payload, "resolved"))
            return empty();
        const bool count_ok = mode_accepts(mode, payload, source);
        const auto vehicle = numbers::whole(field(payload, "vehicle"));
        if (!count_ok || !vehicle || *vehicle < 0 || *vehicle >= game::vehicle_catalog::COUNT) return empty();
        if (exactly_true(payload, "abandoned")) {
            event["status"] = "abandoned";
        } else {
            event["won"] = exactly_true(payload, "won");
            event["draw"] = exactly_true(payload, "draw");
            // Completeness comes from the career stamp, not from the payload. Without a `_career`
            // record the stamp is empty and this stays false.
            event["complete"] = exactly_true(stamp, "complete");
        }
        copy_metrics(payload, mode, event["metrics"]);
    } else {
        if (records::get_text(payload, "event_id") != id || records::get_text(payload, "profile_id") != profile) return empty();
        if (!mode_accepts(mode, payload, source)) return empty();
        const Record& result = field(payload, "result");
        const std::string variant = records::get_text(result, "variant");
        const std::string status = records::get_text(result, "status");
        if (!result.is_object() || (variant != "solo" && variant != "duel") ||
            (status != "finished" && status != "interrupted") || !field(result, "players").is_array())
            return empty();
        // A payload without a usable slot gets -1, which matches no row unless a row itself
        // carries -1.
        const std::int64_t slot = numbers::int_or(field(payload, "slot"), -1);
        const Record* row = nullptr;
        int matches = 0;
        for (const auto& r : result["players"]) {
            // A slot that is not a whole number gives an empty optional, which never equals an
            // integer, so such rows are passed over.
            if (r.is_object() && numbers::whole(field(r, "slot")) == slot) {
                row = &r;
                ++matches;
            }
        }
        // No matching row and two rows with the same slot are both refused. This also guarantees
        // that `row` is not null in the code below.
        if (matches != 1) return empty();
        event["variant"] = variant;
        const auto abandoned_slot = numbers::whole(field(result, "abandoned_slot"));
        // With `abandoned_slot` 1, the player in slot 1 gets "abandoned" and the player in slot 0
        // gets "interrupted".
        if (status == "finished") event["status"] = "resolved";
        else event["status"] = abandoned_slot && *abandoned_slot == slot ? "abandoned" : "interrupted";
        // An interrupted round keeps its outcome flags false, but its metrics are still collected
        // below.
        if (status == "finished") {
            const bool draw = exactly_true(result, "draw");
            const auto winner = numbers::whole(field(result, "winner_slot"));
            // Only a duel can be won. A solo round that runs to its time limit with the player
            // alive counts as an escape instead.
            event["won"] = variant == "duel" && winner && *winner == slot && !draw;
            event["escaped"] = variant == "solo" && records::get_text(result, "reason") == "time_limit" && exactly_true(*row, "alive");
            event["draw"] = draw;
            event["complete"] = exactly_true(stamp, "complete");
        }
        // These metrics come from the player's own row, not from the top level of the payload. A
        // distance of another version is left out, while the row's other metrics still count.
        Record& metrics = event["metrics"];
        if (records::get_text(*row, "distance_version") == USEFUL_DISTANCE_VERSION && number(field(*row, "distance_m")))
            metrics["distance"] = (*row)["distance_m"];
        if (number(field(*row, "survival_seconds"))) metrics["survival"] = (*row)["survival_seconds"];
        const Record& defense = field(*row, "defense");
        if (number(field(defense, "effective"))) metrics["defenses"] = defense["effective"];
        // The stamp's context has priority; the result only fills in keys that are still missing.
        if (!context.contains("track") && field(result, "track").is_string()) context["track"] = result["track"];
        if (!context.contains("ruleset") && field(result, "ruleset").is_string()) context["ruleset"] = result["ruleset"];
        if (!context.contains("difficulty") && numbers::finite(field(result, "difficulty")))
            context["difficulty"] = numbers::int_or(result["difficulty"], 0);
    }

    // One malformed metric refuses the whole event: a text value such as "12" returns empty, while
    // null is treated like a missing value.
    for (const auto name : metrics_of(mode)) {
        const std::string key(name);
        if (payload.contains(key) && !payload[key].is_null() && !number(payload[key])) return empty();
    }
    if (!context.contains("vehicle") && numbers::finite(field(payload, "vehicle")))
        context["vehicle"] = numbers::int_or(payload["vehicle"], 0);
    if (!context.contains("track")) {
        const Record& track = field(payload, "track");
        if (track.is_string() || track.is_number()) context["track"] = track;
    }
    // Normalized a second time because vehicle, track, ruleset and difficulty may have been added
    // raw since the first pass.
    context = normalize_context(context);
    return event;
}

// The profile is checked before its statistics are loaded, and the ledger is checked before the
// round is measured, so a refusal for "profile" or "disk" does not depend on the payload.
Record record_local(std::string_view profile, std::string_view mode, std::string_view id, const Record& payload,
                    std::string_view source) {
    if (!pilot_id::names_pilot(profile) || !profiles::listed(profile)) return Record{{"ok", false}, {"reason", "profile"}};
    const Record ledger = data(profile);
    // bootstrap sets this flag when its import could not be committed, so a ledger returned in
    // that state takes no new round.
    if (ledger.value("storage_error", Record(false)) == Record(true)) return Record{{"ok", false}, {"reason", "disk"}};
    const Record event = normalize_local(profile, mode, id, payload, source, numbers::now_local_iso());
    if (event.empty()) return Record{{"ok", false}, {"reason", "unmeasured"}};
    return commit(profile, event, ledger);
}

// Brings three differently placed and differently named sets of totals to one shape. A mode
// without older totals gets no entry at all, rather than one full of zeros.
Record legacy_totals(const Record& raw) {
    Record out = Record::object();
    const Record sources{{"ramp", records::get_record(raw, "stats")},
                         {"coliseum", records::get_record(records::get_record(raw, "mode_stats"), "coliseum")},
                         {"fugitive", records::get_record(records::get_record(records::get_record(raw, "modes"), "fugitive"), "stats")}};
    const Record win_keys{{"ramp", "round_wins"}, {"coliseum", "wins"}, {"fugitive", "duel_wins"}};
    for (const auto mode : MODES) {
        const std::string m(mode);
        const Record& older = sources[m];
        if (older.empty()) continue;
        Record totals = empty_stats();
        // Older totals without `rounds` use `parties` for both: {parties: 12} gives 12 rounds and
        // 12 parties. Negative counts become 0.
        const Record& rounds = older.contains("rounds") ? older["rounds"] : field(older, "parties");
        totals["rounds"] = std::max<std::int64_t>(0, numbers::int_or(rounds, 0));
        totals["wins"] = std::max<std::int64_t>(0, numbers::int_or(field(older, win_keys[m].get<std::string>().c_str()), 0));
        totals["parties"] = std::max<std::int64_t>(0, numbers::int_or(field(older, "parties"), 0));
        for (const auto name : metrics_of(mode)) {
            const std::string key(name);
            // Only a sum is carried over. Count 0 and a null best mark that no single measured
            // round stands behind it.
            if (older.contains(key) && number(older[key]))
                totals["metrics"][key] = Record{{"sum", older[key]}, {"count", 0}, {"best", nullptr}};
        }
        // The reverse case: only a best value is known, so 95 becomes sum 0, count 0, best 95. It
        // is assigned after the loop and so replaces a survival entry made there.
        if (mode == "fugitive" && number(field(older, "solo_survival_best")))
            totals["metrics"]["survival"] = Record{{"sum", 0}, {"count", 0}, {"best", older["solo_survival_best"]}};
        out[m] = totals;
    }
    return out;
}

// Builds the legacy totals, measures the journal's rounds in ordinal order and commits them as one
// batch. The caller gets the committed ledger, the untouched input when the experience ledger is
// unreadable, or a ledger flagged with a storage error.
Record bootstrap(std::string_view profile_view, const Record& ledger_in) {
    const std::string profile(profile_view);
    const RawProgress raw = raw_progress(profile);
    // An experience ledger that exists but cannot be read is not imported as empty: the import
    // waits for a load that can read it.
    if (!raw.readable) return ledger_in;
    Record ledger = ledger_in;
    // Assigned, not added, so a repeated import does not count the older totals twice.
    ledger["legacy"] = legacy_totals(raw.ledger);
    std::vector<Record> events;
    const Record journal = records::get_record(raw.ledger, "local_events");
    for (const auto& [key, e] : journal.items())
        if (e.is_object()) events.push_back(e);
    // Events without an ordinal count as 0 and come first; equal ordinals keep the order in which
    // the journal lists them.
    std::stable_sort(events.begin(), events.end(), [](const Record& a, const Record& b) {
        return numbers::int_or(field(a, "ordinal"), 0) < numbers::int_or(field(b, "ordinal"), 0);
    });
    const bool restored = restored_archive(profile, raw.ledger);
    Record measured = Record::array();
    for (const auto& e : events) {
        if (!field(e, "payload").is_object()) continue;
        Record payload = e["payload"];
        std::string id = records::get_text(e, "id");
        const std::string mode = records::get_text(e, "mode");
        const std::string old = records::get_text(payload, "profile_id");
        // A restored ledger may hold rounds under another profile id. Both the payload and the
        // round id must be moved to this profile, or normalize_local would refuse them.
        if (restored && !old.empty() && old != profile) {
            if (mode == "coliseum" && id.starts_with("coliseum:" + old + ":")) {
                // 9 is the length of "coliseum:". With old "p1" and new "p9", "coliseum:p1:7" is
                // cut at 11, leaving ":7", and becomes "coliseum:p9:7".
                id = "coliseum:" + profile + id.substr(9 + old.size());
            } else if (mode == "fugitive" && id.ends_with(":" + old)) {
                // Here the profile stands at the end: "r5:p1" becomes "r5:p9".
                id = id.substr(0, id.size() - old.size()) + profile;
            }
            payload["profile_id"] = profile;
            payload["event_id"] = id;
        }
        const Record event = normalize_local(profile, mode, id, payload, records::get_text(e, "source"), records::get_text(e, "at"));
        if (!event.empty()) measured.push_back(event);
    }
    // Set before the commit so that the mark travels in the same ledger as the imported events.
    ledger["imported"] = true;
    Record result = commit_batch(profile, measured, ledger);
    if (result.value("ok", Record(false)) == Record(true)) return result["ledger"];
    ledger["storage_error"] = true;
    ledger["write_error"] = "bootstrap";
    return ledger;
}

}  // namespace velkstra::game::player_statistics
