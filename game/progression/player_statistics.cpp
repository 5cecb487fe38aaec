/*
 * Accumulates a pilot's match events into counters and metrics, and reads them back as totals,
 * averages and rates. `apply` accepts an event that passes `event_error` and adds it to one bucket
 * of the ledger, keyed by mode, source, variant and context. `statistics` merges the buckets that
 * fit a query into one record of the same shape, which `average` and `success_rate` then take as
 * input. `public_snapshot`, `valid_recent` and `valid_legacy` check records that did not come from
 * `apply`.
 */
#include "game/progression/player_statistics.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/core/numbers.hpp"
#include "game/core/text.hpp"

namespace velkstra::game::player_statistics {
namespace {

// This list drives creation, merging and validation alike. A name added here also becomes required
// by `public_snapshot` and `valid_legacy`, which refuse records that lack it.
constexpr const char* TOTAL_COUNTERS[] = {"rounds", "wins", "escapes", "draws", "abandoned", "interrupted", "parties"};
// Metrics counted in units, for which `event_error` refuses fractions. Others, such as distance or
// damage, may be fractional.
constexpr const char* WHOLE_METRICS[] = {"attempts", "boardings", "useful_boardings", "defenses",
                                         "collisions", "eliminations", "assists", "returns"};
// The position is the meaning: `normalize_context` uses a track digit from 0 to 5 as index, so
// reordering would assign numbered tracks to other names.
constexpr const char* KING_TRACKS[] = {"docks", "quarry", "canyon", "moon", "glacier", "forest"};

bool in(std::string_view v, const auto& list) {
    return std::find(std::begin(list), std::end(list), v) != std::end(list);
}

// `number` has already excluded negatives and non-finite values, so 3.0 passes while 2.5 and -1
// fail.
bool whole_number(const Record& v) {
    if (!number(v)) return false;
    const double d = v.get<double>();
    return d == std::floor(d);
}

// Any mode other than "fugitive" falls into the "standard" case, unknown ones included, so callers
// check the mode first.
bool allowed_variant(std::string_view mode, const Record& v) {
    if (!v.is_string()) return false;
    const std::string s = v.get<std::string>();
    return mode == "fugitive" ? (s == "solo" || s == "duel") : s == "standard";
}

// A missing key, a wrong type and an empty string all read as "", which lets callers refuse the
// three with one test.
std::string text(const Record& r, const char* key) {
    return r.is_object() && r.contains(key) && r[key].is_string() ? r[key].get<std::string>() : std::string();
}

bool is_bool(const Record& r, const char* key) { return r.is_object() && r.contains(key) && r[key].is_boolean(); }
// Reads a missing flag as false; where the flag must be present, `is_bool` has to be asked first.
bool truth(const Record& r, const char* key) { return is_bool(r, key) && r[key].get<bool>(); }

}  // namespace

const std::vector<std::string_view>& metrics_of(std::string_view mode) {
    static const std::vector<std::string_view> ramp = {"attempts", "boardings", "useful_boardings", "defenses",
                                                       "occupied", "best_hold", "collisions",       "distance",
                                                       "returns",  "speed_kmh"};
    static const std::vector<std::string_view> coliseum = {"damage", "eliminations", "assists", "distance", "survival", "health"};
    static const std::vector<std::string_view> fugitive = {"distance", "survival", "defenses"};
    // An unknown mode gets this empty list, so no metric name is accepted for it. The lists are
    // static, which keeps the returned references valid.
    static const std::vector<std::string_view> none;
    if (mode == "ramp") return ramp;
    if (mode == "coliseum") return coliseum;
    if (mode == "fugitive") return fugitive;
    return none;
}

bool number(const Record& v) {
    const auto d = numbers::finite(v);
    return d && *d >= 0.0;
}

// An empty profile gives a ledger that `is_current` refuses, since that requires a non-empty
// `pilot_id`.
Record fresh(std::string_view profile) {
    return Record{{"schema", std::string(SCHEMA)}, {"pilot_id", std::string(profile)}, {"contexts", Record::object()},
                  {"recent", Record::array()},     {"legacy", Record::object()},       {"imported", false},
                  {"revision", 0},                 {"updated_at", ""},                 {"cloud_seq", 0},
                  {"cloud_pilot", ""}};
}

// Checks the outer shape only. Single buckets may still be malformed, which is why `apply` and
// `statistics` test each one they touch.
bool is_current(const Record& l) {
    return l.is_object() && text(l, "schema") == SCHEMA && !text(l, "pilot_id").empty() && l.contains("contexts") &&
           l["contexts"].is_object() && l.contains("recent") && l["recent"].is_array();
}

Record empty_stats() {
    Record s = Record::object();
    for (const char* c : TOTAL_COUNTERS) s[c] = 0;
    s["metrics"] = Record::object();
    return s;
}

// Encoding the parts as a JSON array keeps their boundaries, where plain joining could give two
// different sets of parts the same key. Equal contexts must be normalized beforehand to land in
// the same bucket.
std::string bucket_key(std::string_view mode, std::string_view source, std::string_view variant, const Record& context) {
    return records::canonical_json(Record::array({std::string(mode), std::string(source), std::string(variant), context}));
}

// Reduces a context to six known fields, each in one spelling, and silently drops what does not
// fit. Normalizing a result again changes nothing, which `event_error` relies on.
Record normalize_context(const Record& raw) {
    Record out = Record::object();
    if (!raw.is_object()) return out;
    for (const char* field : {"track", "ruleset"}) {
        if (!raw.contains(field)) continue;
        const Record& v = raw[field];
        std::string value;
        if (v.is_string()) {
            value = v.get<std::string>();
        } else if (std::string_view(field) == "track" && v.is_number()) {
            const auto d = numbers::finite(v);
            // The bound lies just under the largest 64-bit integer, so the cast on the next line
            // stays in range.
            if (!d || std::abs(*d) >= 9.2e18) continue;
            value = std::to_string(static_cast<std::int64_t>(std::trunc(*d)));
        } else {
            continue;
        }
        const std::size_t len = text::length(value);
        if (len == 0 || len > 160) continue;
        if (std::string_view(field) == "track") {
            // Numbers and digit strings end up as names: 2, 2.7 and "2" all become "canyon".
            // Longer strings such as "12" stay as they are.
            if (value.size() == 1 && value[0] >= '0' && value[0] <= '5') value = KING_TRACKS[value[0] - '0'];
            else if (value == "docks_duel") value = "docks";
        }
        out[field] = value;
    }
    for (const char* field : {"difficulty", "vehicle", "humans", "bots"}) {
        // Whole numbers from 0 to 100 are kept and stored as integers, so 3.0 and 3 give the same
        // bucket key. Anything else leaves the field out.
        if (!raw.contains(field) || !whole_number(raw[field])) continue;
        const double d = raw[field].get<double>();
        if (d > 100) continue;
        out[field] = static_cast<std::int64_t>(d);
    }
    return out;
}

// Returns a word for the first rule broken, or an empty string for a valid event. The mode is
// checked before the variant and the metrics because both are judged by it.
std::string event_error(const Record& e) {
    if (!e.is_object()) return "mode_source";
    const std::string mode = text(e, "mode");
    const std::string source = text(e, "source");
    if (!in(mode, MODES) || !in(source, SOURCES)) return "mode_source";
    if (!e.contains("id") || !e["id"].is_string() || e["id"].get<std::string>().empty() ||
        text::length(e["id"].get<std::string>()) > 600)
        return "identity";
    if (text(e, "pilot_id").empty()) return "identity";
    if (!allowed_variant(mode, e.value("variant", Record()))) return "variant";
    const std::string status = text(e, "status");
    if (status != "resolved" && status != "abandoned" && status != "interrupted") return "status";
    for (const char* f : {"won", "escaped", "draw", "complete"})
        if (!is_bool(e, f)) return "flags";
    const bool won = truth(e, "won"), escaped = truth(e, "escaped"), draw = truth(e, "draw"), complete = truth(e, "complete");
    const bool solo_fugitive = mode == "fugitive" && text(e, "variant") == "solo";
    // An event that is not resolved may carry no outcome flag, and a win excludes a draw. Escaping
    // exists only in solo fugitive, where it replaces winning: a duel with `escaped` set is
    // refused, and so is a solo with `won` set.
    if ((status != "resolved" && (won || escaped || draw || complete)) || (won && draw) ||
        (escaped && (!solo_fugitive || won || draw)) || (won && solo_fugitive))
        return "outcome";
    if (!e.contains("metrics") || !e["metrics"].is_object() || !e.contains("context") || !e["context"].is_object())
        return "metrics_context";
    // The context must arrive already normalized. {"track": 2} is refused because it would
    // normalize to {"track": "canyon"}; accepting both would split one context over two buckets.
    if (records::canonical_json(normalize_context(e["context"])) != records::canonical_json(e["context"])) return "context";
    const auto& allowed = metrics_of(mode);
    for (const auto& [name, value] : e["metrics"].items()) {
        // The name is checked against the event's own mode, so "damage" is refused in "ramp". A
        // "boardings" of 2.5 passes here and fails the whole-number test below.
        if (!in(name, allowed) || !number(value)) return "metric";
        if (in(name, WHOLE_METRICS) && !whole_number(value)) return "counter";
    }
    return {};
}

void dirty_backup(Record& ledger) {
    Record backup = ledger.contains("backup") && ledger["backup"].is_object() ? ledger["backup"] : Record::object();
    const std::string state = text(backup, "state");
    // Conflict, capacity and error survive a new event, so a pending problem is not hidden by
    // "dirty". A missing state or any other one becomes "dirty".
    if (state != "conflict" && state != "capacity" && state != "error") backup["state"] = "dirty";
    ledger["backup"] = backup;
}

// With `copy` the caller's ledger stays untouched and the updated one is in the result; without it
// `base` is changed in place. The refusals all come before the first write, so a refused event
// changes nothing either way.
Record apply(Record& base, const Record& event, bool copy) {
    const std::string error = event_error(event);
    if (!error.empty()) return Record{{"ok", false}, {"reason", error}};
    if (!is_current(base) || text(base, "pilot_id") != text(event, "pilot_id"))
        return Record{{"ok", false}, {"reason", "pilot_identity"}};
    // Declared outside the `if` because the reference below may bind to it and is used until the
    // return.
    Record copied;
    if (copy) copied = base;
    Record& ledger = copy ? copied : base;

    const std::string mode = text(event, "mode"), source = text(event, "source"), variant = text(event, "variant");
    Record context = event["context"];
    std::string key = bucket_key(mode, source, variant, context);
    Record& contexts = ledger["contexts"];
    // Once the limit is reached, an event with a new context is counted in a bucket with an empty
    // context instead of being lost. `partial_filters` records that context filters no longer see
    // everything. These catch-all buckets can themselves be new, so the count may go somewhat past
    // the limit.
    if (!contexts.contains(key) && contexts.size() >= CONTEXT_LIMIT) {
        context = Record::object();
        key = bucket_key(mode, source, variant, context);
        ledger["partial_filters"] = true;
    }
    // A bucket without usable stats is replaced by an empty one, so the reference taken next
    // always points to an object.
    if (!contexts.contains(key) || !contexts[key].is_object() || !contexts[key].contains("stats") ||
        !contexts[key]["stats"].is_object())
        contexts[key] = Record{{"mode", mode}, {"source", source}, {"variant", variant}, {"context", context}, {"stats", empty_stats()}};
    Record& stats = contexts[key]["stats"];
    // A missing or unreadable counter counts as 0 and becomes 1.
    auto add = [&](const char* counter) { stats[counter] = numbers::int_or(stats.value(counter, Record(0)), 0) + 1; };
    const std::string status = text(event, "status");
    // An interrupted match adds to its own counter alone: no round and no metrics, so rates and
    // averages are unaffected.
    if (status == "interrupted") {
        add("interrupted");
    } else {
        // An abandoned match is still a round, so it lowers the success rate, and its metrics are
        // added like those of a resolved one.
        add("rounds");
        if (truth(event, "won")) add("wins");
        if (truth(event, "escaped")) add("escapes");
        if (truth(event, "draw")) add("draws");
        if (status == "abandoned") add("abandoned");
        if (truth(event, "complete")) add("parties");
        if (!stats.contains("metrics") || !stats["metrics"].is_object()) stats["metrics"] = Record::object();
        for (const auto& [name, value] : event["metrics"].items()) {
            const double v = value.get<double>();
            Record& m = stats["metrics"][name];
            // The first value seeds `best`, and the lines below add it to the sum. Values 12 then
            // 8 give sum 20, count 2, best 12, from which `average` returns 10.
            if (!m.is_object()) m = Record{{"sum", 0.0}, {"count", 0}, {"best", v}};
            m["sum"] = numbers::finite(m["sum"]).value_or(0.0) + v;
            m["count"] = numbers::int_or(m["count"], 0) + 1;
            m["best"] = std::max(numbers::finite(m["best"]).value_or(v), v);
        }
    }
    // The event is kept whole, interrupted ones included, and the oldest entries are dropped from
    // the front once the list exceeds its limit.
    ledger["recent"].push_back(Record{{"event", event}, {"receipt", Record::object()}});
    while (ledger["recent"].size() > RECENT_LIMIT) ledger["recent"].erase(0);
    ledger["revision"] = numbers::int_or(ledger.value("revision", Record(0)), 0) + 1;
    ledger["updated_at"] = event.value("at", Record(""));
    dirty_backup(ledger);
    return Record{{"ok", true}, {"ledger", ledger}};
}

// An empty source or variant matches all of them, while the mode must match exactly. A ledger that
// is not current yields zeroed stats instead of an error.
Record statistics(const Record& ledger, std::string_view mode, std::string_view source, std::string_view variant,
                  const Record& filter) {
    Record out = empty_stats();
    if (!is_current(ledger)) return out;
    for (const auto& [key, bucket] : ledger["contexts"].items()) {
        if (!bucket.is_object() || text(bucket, "mode") != mode) continue;
        if (!source.empty() && text(bucket, "source") != source) continue;
        if (!variant.empty() && text(bucket, "variant") != variant) continue;
        const Record context = records::get_record(bucket, "context");
        // Each filter key must be present in the bucket's context with an equal value. Buckets
        // with an empty context thus drop out as soon as the filter names a field.
        bool match = true;
        if (filter.is_object())
            for (const auto& [k, v] : filter.items())
                if (!context.contains(k) || context[k] != v) match = false;
        if (!match) continue;
        const Record stats = records::get_record(bucket, "stats");
        for (const char* c : TOTAL_COUNTERS)
            out[c] = numbers::int_or(out[c], 0) + numbers::int_or(stats.value(c, Record(0)), 0);
        const Record metrics = records::get_record(stats, "metrics");
        for (const auto& [name, m] : metrics.items()) {
            if (!m.is_object()) continue;
            Record& t = out["metrics"][name];
            const double best = numbers::finite(m.value("best", Record())).value_or(0.0);
            if (!t.is_object()) t = Record{{"sum", 0.0}, {"count", 0}, {"best", best}};
            // Sums and counts are merged separately so that the average stays weighted: 20 over 2
            // and 40 over 1 give 60 over 3, or 20, where averaging the two averages would give 25.
            t["sum"] = t["sum"].get<double>() + numbers::finite(m.value("sum", Record(0))).value_or(0.0);
            t["count"] = t["count"].get<std::int64_t>() + numbers::int_or(m.value("count", Record(0)), 0);
            t["best"] = std::max(t["best"].get<double>(), best);
        }
    }
    return out;
}

std::optional<double> average(const Record& stats, std::string_view metric) {
    const Record m = records::get_record(records::get_record(stats, "metrics"), metric);
    const std::int64_t count = numbers::int_or(m.value("count", Record(0)), 0);
    // No value rather than 0 when nothing was recorded, which also avoids dividing by zero.
    if (m.empty() || count <= 0) return std::nullopt;
    return numbers::finite(m.value("sum", Record(0))).value_or(0.0) / static_cast<double>(count);
}

// Solo fugitive is rated by escapes because `event_error` refuses wins there. Draws and abandoned
// matches are part of the rounds: 3 wins in 12 rounds give 0.25.
std::optional<double> success_rate(const Record& stats, bool solo_fugitive) {
    const std::int64_t rounds = records::get_int(stats, "rounds");
    if (rounds <= 0) return std::nullopt;
    return static_cast<double>(records::get_int(stats, solo_fugitive ? "escapes" : "wins")) / static_cast<double>(rounds);
}

// Legacy totals are returned as stored and are not part of what `statistics` adds up; a mode
// without them gives zeroed stats.
Record legacy_statistics(const Record& ledger, std::string_view mode) {
    const Record legacy = records::get_record(ledger, "legacy");
    const std::string m(mode);
    if (legacy.contains(m) && legacy[m].is_object()) return legacy[m];
    return empty_stats();
}

// Refusal is all or nothing: one bad bucket returns {} rather than a partial snapshot.
// `private_cache` widens the accepted sources from "server" to the whole known list.
Record public_snapshot(const Record& raw, std::string_view expected, bool private_cache) {
    const Record refused = Record::object();
    if (!raw.is_object() || text(raw, "schema") != SCHEMA || !raw.contains("pilot_id") || raw["pilot_id"] != std::string(expected))
        return refused;
    if (!raw.contains("contexts") || !raw["contexts"].is_object() || raw["contexts"].size() > CONTEXT_HARD_LIMIT)
        return refused;
    // The result is rebuilt from a fresh ledger, so `recent`, `legacy` and unknown top-level keys
    // of `raw` do not carry over.
    Record out = fresh(expected);
    for (const auto& [key, bucket] : raw["contexts"].items()) {
        if (!bucket.is_object()) return refused;
        const std::string mode = text(bucket, "mode");
        const std::string source = text(bucket, "source");
        if (!in(mode, MODES)) return refused;
        if (private_cache ? !in(source, SOURCES) : source != "server") return refused;
        if (!allowed_variant(mode, bucket.value("variant", Record()))) return refused;
        if (!bucket.contains("context") || !bucket["context"].is_object() || !bucket.contains("stats") ||
            !bucket["stats"].is_object())
            return refused;
        const Record& stats = bucket["stats"];
        for (const char* c : TOTAL_COUNTERS)
            if (!stats.contains(c) || !whole_number(stats[c])) return refused;
        if (!stats.contains("metrics") || !stats["metrics"].is_object()) return refused;
        const auto& allowed = metrics_of(mode);
        for (const auto& [name, m] : stats["metrics"].items()) {
            if (!in(name, allowed) || !m.is_object()) return refused;
            for (const char* f : {"sum", "count", "best"})
                if (!m.contains(f) || !number(m[f])) return refused;
            if (!whole_number(m["count"])) return refused;
        }
        const double rounds = stats["rounds"].get<double>();
        // Wins, escapes and draws exclude one another within a round, so their sum cannot exceed
        // the rounds: 6 wins and 5 draws in 10 rounds are refused. Interrupted matches are not
        // rounds and are not compared.
        if (stats["wins"].get<double>() + stats["escapes"].get<double>() + stats["draws"].get<double>() > rounds ||
            stats["abandoned"].get<double>() > rounds)
            return refused;
        // The context is normalized on the way in, so a filter on "canyon" also finds a bucket
        // that arrived with track 2.
        out["contexts"][key] = Record{{"mode", mode},
                                      {"source", source},
                                      {"variant", bucket["variant"]},
                                      {"context", normalize_context(bucket["context"])},
                                      {"stats", stats}};
    }
    // Takes `generated_at` when `updated_at` is absent or not text, and "" when neither is usable.
    Record updated = raw.value("updated_at", Record());
    if (!updated.is_string()) updated = raw.value("generated_at", Record(""));
    out["updated_at"] = updated.is_string() ? updated : Record("");
    out["complete"] = raw.value("complete", Record()) == Record(true);
    out["seq"] = raw.contains("seq") && number(raw["seq"]) ? numbers::int_or(raw["seq"], 0) : 0;
    return out;
}

// Looser than `event_error`: it checks the list's length and the types and words of each entry,
// but not the id, the variant, the metric names or how the flags combine.
bool valid_recent(const Record& rows) {
    if (!rows.is_array() || rows.size() > RECENT_LIMIT) return false;
    for (const auto& row : rows) {
        if (!row.is_object() || !row.contains("event") || !row["event"].is_object()) return false;
        const Record& e = row["event"];
        if (!in(text(e, "mode"), MODES) || !in(text(e, "source"), SOURCES)) return false;
        if (!e.contains("context") || !e["context"].is_object() || !e.contains("metrics") || !e["metrics"].is_object())
            return false;
        const std::string status = text(e, "status");
        if (status != "resolved" && status != "abandoned" && status != "interrupted") return false;
        if (!e.contains("at") || !e["at"].is_string()) return false;
        for (const char* f : {"won", "escaped", "draw"})
            if (!is_bool(e, f)) return false;
    }
    return true;
}

// An empty object is valid, meaning no legacy totals. Counters need only be finite and
// non-negative here, and metric names are not compared with the mode's list.
bool valid_legacy(const Record& value) {
    if (!value.is_object()) return false;
    for (const auto& [mode, totals] : value.items()) {
        if (!in(mode, MODES) || !totals.is_object()) return false;
        for (const char* c : TOTAL_COUNTERS)
            if (!totals.contains(c) || !number(totals[c])) return false;
        if (!totals.contains("metrics") || !totals["metrics"].is_object()) return false;
        for (const auto& [name, m] : totals["metrics"].items()) {
            if (!m.is_object() || !m.contains("sum") || !number(m["sum"]) || !m.contains("count") ||
                !number(m["count"]))
                return false;
            // `best` must be present but may be null, so code reading legacy totals has to expect
            // a metric without a best value.
            if (!m.contains("best") || !(m["best"].is_null() || number(m["best"]))) return false;
        }
    }
    return true;
}

}  // namespace velkstra::game::player_statistics
