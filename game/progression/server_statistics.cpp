/*
 * Brings server rounds into a pilot's local ledger by two routes. record_receipts turns receipts
 * into events and commits them as a batch, while cache_server_snapshot rebuilds the server buckets
 * from a complete snapshot and keeps the others. Both tie the ledger to one server pilot through
 * `cloud_pilot`. They also share two marks: `snapshot_seq` tells which receipts a snapshot already
 * covers, and `cloud_seq` is the highest sequence taken in, so a round counted in a snapshot is
 * not added again from its receipt.
 */
#include "game/progression/server_statistics.hpp"

#include <cmath>
#include <ctime>

#include "game/core/numbers.hpp"
#include "game/core/text.hpp"
#include "game/progression/player_statistics.hpp"
#include "game/progression/profiles.hpp"
#include "game/progression/statistics_storage.hpp"

namespace velkstra::game::player_statistics {
namespace {

constexpr std::size_t EVENT_ID_LIMIT = 600;

Record failure(std::string_view reason) { return Record{{"ok", false}, {"reason", std::string(reason)}}; }

using records::field;

// Strict on type: a missing key, the number 1 and the text "true" all give false.
bool exactly_true(const Record& r, const char* key) { return field(r, key) == Record(true); }

// UTC with no zone suffix: 0 gives "1970-01-01T00:00:00", whose 19 characters fit the buffer.
std::string utc_iso(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char out[32];
    std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%S", &utc);
    return out;
}

// Maps the mode names used in receipts to the ledger's own. An unknown mode gives "", which makes
// receipt_event skip the receipt.
std::string statistics_mode(const std::string& mode) {
    if (mode == "king") return "ramp";
    if (mode == "fugitif") return "fugitive";
    if (mode == "coliseum") return "coliseum";
    return {};
}

// Cuts toward zero: 3.9 gives 3 and -3.9 gives -3. Values that are not finite or reach 9.0e15 give
// 0; the bound lies just under 2^53, past which a double cannot hold every integer.
std::int64_t whole(const Record& v) {
    const auto d = numbers::finite(v);
    if (!d || std::abs(*d) >= 9.0e15) return 0;
    return static_cast<std::int64_t>(std::trunc(*d));
}

// The StatisticsEvent of one receipt, or an empty map when it is skipped.
Record receipt_event(std::string_view profile, std::string_view pilot, const Record& receipt) {
    const Record& facts = field(receipt, "facts");
    const std::string mode = statistics_mode(records::get_text(receipt, "mode"));
    if (mode.empty()) return Record::object();
    // Built only from the pilot and the receipt's own id, so the same receipt gets the same event
    // id each time it arrives.
    const std::string id = "server:" + std::string(pilot) + ":" + records::get_text(receipt, "receipt");
    // One over-long id skips its receipt, never the whole batch.
    if (text::length(id) > EVENT_ID_LIMIT) return Record::object();

    Record context = Record::object();
    // `statistics_context` wins over `context`. The ruleset and vehicle below only fill gaps,
    // while the track and difficulty taken from the facts replace what the context held.
    if (field(receipt, "statistics_context").is_object()) context = normalize_context(receipt["statistics_context"]);
    else if (field(receipt, "context").is_object()) context = normalize_context(receipt["context"]);
    if (!context.contains("ruleset") && field(receipt, "rules").is_string()) context["ruleset"] = receipt["rules"];
    if (!context.contains("vehicle") && measured(facts, "vehicle")) context["vehicle"] = whole(facts["vehicle"]);
    // Stored as text, so track 4 becomes "4"; the fugitive branch takes its track as text as well.
    if (mode == "ramp" && measured(facts, "track")) context["track"] = std::to_string(whole(facts["track"]));
    if (mode == "fugitive") {
        if (field(facts, "record_track").is_string()) context["track"] = facts["record_track"];
        if (numbers::finite(field(facts, "record_difficulty"))) context["difficulty"] = whole(facts["record_difficulty"]);
    }

    Record metrics = Record::object();
    auto take = [&](const char* metric, const char* fact) {
        if (measured(facts, fact)) metrics[metric] = facts[fact];
    };
    const char* survival = facts.contains("survival") ? "survival" : "seconds";
    if (mode == "ramp") {
        for (const auto name : metrics_of("ramp")) {
            const std::string key(name);
            take(key.c_str(), key.c_str());
        }
    } else if (mode == "coliseum") {
        for (const char* f : {"damage", "distance", "assists", "health"}) take(f, f);
        take("survival", survival);
        // measured is asked about the fact's name, so a `statistics_fields` list has to name
        // "kills", not "eliminations", for this metric to be kept.
        take("eliminations", "kills");
    } else {
        take("defenses", "defenses");
        take("survival", survival);
        // Bypasses measured: with the version tag present, a distance of 0 is a real result and is
        // kept. Without the tag the distance is left out.
        if (records::get_text(facts, "distance_version") == USEFUL_DISTANCE_VERSION && number(field(facts, "distance")))
            metrics["distance"] = facts["distance"];
    }

    // Receipts carry milliseconds and utc_iso takes seconds, so 1500 becomes second 1.
    const std::int64_t at_ms = receipt.contains("at") ? whole(receipt["at"]) : 0;
    const bool abandoned = exactly_true(facts, "abandoned");
    Record event{{"pilot_id", std::string(profile)},
                 {"id", id},
                 {"kind", "round"},
                 {"mode", mode},
                 {"source", "server"},
                 {"variant", mode == "fugitive" ? "duel" : "standard"},
                 {"status", abandoned ? "abandoned" : "resolved"},
                 {"won", false},
                 {"escaped", false},
                 {"draw", false},
                 {"trial", false},
                 {"complete", false},
                 {"context", normalize_context(context)},
                 {"metrics", metrics},
                 {"at", utc_iso(at_ms / 1000)}};
    // An abandoned round keeps all the outcome flags false, whatever the facts claim.
    if (!abandoned) {
        const bool draw = receipt.contains("statistics_draw") ? exactly_true(receipt, "statistics_draw")
                                                               : exactly_true(receipt, "draw");
        event["draw"] = draw;
        // A draw rules out a win, even when the facts say `won`.
        event["won"] = !draw && exactly_true(facts, "won");
        event["complete"] = receipt.contains("statistics_complete") ? exactly_true(receipt, "statistics_complete")
                                                                    : exactly_true(facts, "completed");
    }
    if (!event_error(event).empty()) return Record::object();
    return event;
}

}  // namespace

// Tells a real measurement from a field that is merely present. When the facts have a
// `statistics_fields` list, that list decides: a listed 0 counts and an unlisted 12 does not.
// Without a list, only a value above 0 counts.
bool measured(const Record& facts, std::string_view metric) {
    const std::string key(metric);
    if (!facts.is_object() || !facts.contains(key) || !number(facts[key])) return false;
    const Record& listed = field(facts, "statistics_fields");
    if (listed.is_array()) {
        for (const auto& name : listed)
            if (name.is_string() && name.get<std::string>() == key) return true;
        return false;
    }
    return numbers::finite(facts[key]).value_or(0.0) > 0.0;
}

Record record_receipts(std::string_view profile, std::string_view pilot, const Record& receipts) {
    if (!profiles::listed(profile) || pilot.empty()) return failure("identity");
    Record ledger = data(profile);
    if (ledger.value("storage_error", Record(false)) == Record(true)) return failure("disk");
    const std::string bound = records::get_text(ledger, "cloud_pilot");
    if (!bound.empty() && bound != pilot) return failure("pilot_identity");
    // Copied before the ledger is changed, for the comparison that decides whether the backup is
    // out of date.
    const Record before_pilot = field(ledger, "cloud_pilot");
    const std::int64_t before_seq = whole(field(ledger, "cloud_seq"));
    // Without a snapshot this is -1, so a receipt with no `seq`, read as 0, still passes. Once a
    // snapshot is stored at 0 or above, such a receipt is skipped as already covered.
    const std::int64_t covered = ledger.contains("snapshot_seq") ? whole(ledger["snapshot_seq"]) : -1;
    std::int64_t seq_seen = before_seq;
    Record batch = Record::array();
    for (const auto& receipt : receipts.is_array() ? receipts : Record::array()) {
        if (!receipt.is_object() || records::get_text(receipt, "pilot") != pilot || !field(receipt, "facts").is_object() ||
            !field(receipt, "receipt").is_string())
            continue;
        const std::int64_t seq = receipt.contains("seq") ? whole(receipt["seq"]) : 0;
        if (seq <= covered) continue;
        Record event = receipt_event(profile, pilot, receipt);
        if (event.empty()) continue;
        batch.push_back(std::move(event));
        // Moves only for receipts that became events; skipped ones do not raise the mark.
        seq_seen = std::max(seq_seen, seq);
    }
    ledger["cloud_pilot"] = std::string(pilot);
    ledger["cloud_seq"] = seq_seen;
    // Only a changed binding or mark is flagged here, so a batch that brings nothing new does not
    // mark the backup.
    if (before_pilot != ledger["cloud_pilot"] || before_seq != seq_seen) dirty_backup(ledger);
    return commit_batch(profile, batch, ledger);
}

Record cache_server_snapshot(std::string_view profile, std::string_view pilot, const Record& snapshot) {
    const Record accepted = public_snapshot(snapshot, pilot);
    if (accepted.empty() || field(snapshot, "complete") != Record(true) || !numbers::finite(field(snapshot, "seq")))
        return failure("incomplete_snapshot");
    Record ledger = data(profile);
    if (ledger.value("storage_error", Record(false)) == Record(true)) return failure("pilot_identity");
    const std::string bound = records::get_text(ledger, "cloud_pilot");
    if (!bound.empty() && bound != pilot) return failure("pilot_identity");
    const std::int64_t seq = whole(snapshot["seq"]);
    // Server buckets are rebuilt from the snapshot alone, so taking one at 7 with `cloud_seq` at 9
    // would lose receipts 8 and 9. An equal sequence is accepted.
    if (seq < whole(field(ledger, "cloud_seq"))) return failure("older_snapshot");
    const std::string before = records::canonical_json(ledger);

    Record contexts = Record::object();
    const Record mine = records::get_record(ledger, "contexts");
    // The ledger's own server buckets are left out, because adding the snapshot on top of them
    // would count the same rounds twice.
    for (const auto& [key, bucket] : mine.items())
        if (records::get_text(bucket, "source") != "server") contexts[key] = bucket;
    const Record theirs = records::get_record(accepted, "contexts");
    for (const auto& [unused, bucket] : theirs.items()) {
        const std::string mode = records::get_text(bucket, "mode");
        const std::string variant = records::get_text(bucket, "variant");
        Record context = normalize_context(field(bucket, "context"));
        std::string key = bucket_key(mode, "server", variant, context);
        // At the limit, a context not yet present is folded into the bucket with an empty context
        // for its mode and variant. The rounds still count in the totals, but filters can no
        // longer separate them, which `partial_filters` records. That shared bucket may itself be
        // added past the limit.
        if (!contexts.contains(key) && contexts.size() >= CONTEXT_LIMIT) {
            context = Record::object();
            key = bucket_key(mode, "server", variant, context);
            ledger["partial_filters"] = true;
        }
        if (!contexts.contains(key))
            contexts[key] = Record{{"mode", mode}, {"source", "server"}, {"variant", variant}, {"context", context},
                                   {"stats", empty_stats()}};
        Record& stats = contexts[key]["stats"];
        const Record& incoming = field(bucket, "stats");
        // Added, not assigned, because several incoming buckets can end up under one key, through
        // the folding above or when their contexts normalize to the same value.
        for (const char* counter : {"rounds", "wins", "escapes", "draws", "abandoned", "interrupted", "parties"})
            stats[counter] = whole(field(stats, counter)) + whole(field(incoming, counter));
        const Record measures = records::get_record(incoming, "metrics");
        for (const auto& [name, measure] : measures.items()) {
            // A new metric starts with sum and count at 0 because the lines below add the incoming
            // values; copying them here would double the first bucket.
            if (!stats["metrics"].contains(name))
                stats["metrics"][name] = Record{{"sum", 0}, {"count", 0}, {"best", field(measure, "best")}};
            Record& mine = stats["metrics"][name];
            mine["sum"] = numbers::finite(field(mine, "sum")).value_or(0.0) + numbers::finite(field(measure, "sum")).value_or(0.0);
            mine["count"] = whole(field(mine, "count")) + whole(field(measure, "count"));
            const auto a = numbers::finite(field(mine, "best"));
            const auto b = numbers::finite(field(measure, "best"));
            // The higher value wins: 3 against 5 gives 5. A missing incoming best leaves the
            // stored one alone.
            if (b && (!a || *b > *a)) mine["best"] = *b;
        }
    }
    ledger["contexts"] = contexts;
    ledger["cloud_pilot"] = std::string(pilot);
    // Cannot move backwards, since a lower sequence was refused above. With both marks at this
    // value, record_receipts skips receipts up to and including it.
    ledger["cloud_seq"] = seq;
    ledger["snapshot_seq"] = seq;
    if (records::canonical_json(ledger) != before) dirty_backup(ledger);
    // The batch is empty because the rounds are already summed in the buckets; the call is there
    // to store the ledger itself.
    Record result = commit_batch(profile, Record::array(), ledger);
    if (result.value("ok", Record(false)) == Record(true)) result["duplicate"] = false;
    return result;
}

}  // namespace velkstra::game::player_statistics
