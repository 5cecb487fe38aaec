/*
 * Turns one round or party event into XP, badges and statistics on a copy of a pilot's ledger.
 * Control runs through apply(): error() vets the event, a receipt under event_key() settles
 * repeats, the session is checked, xp_detail() sets the price, and then the session, context
 * bucket, receipt and recent list are written. A session's rounds must come before its party,
 * which closes it. Nothing is remembered between calls, so the caller has to keep the returned
 * ledger and pass it back as the next base; a refusal carries no ledger at all.
 */
#include "game/progression/performance.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "game/core/text.hpp"

namespace velkstra::game::performance {
namespace {

// XP amounts are whole and never negative; the ceiling only keeps a forged metric from
// overflowing the sums (no round comes anywhere near it).
constexpr double AMOUNT_CEILING = 9007199254740992.0;

using records::field;

// Tests the value, not how it is stored: 3 and 3.0 both pass, 3.5 and -1 do not.
bool whole_number(const Record& v) { return number(v) && std::floor(v.get<double>()) == v.get<double>(); }

bool identity_text(const Record& v) {
    if (!v.is_string()) return false;
    const auto& s = v.get_ref<const std::string&>();
    return !s.empty() && text::length(s) <= ID_LIMIT;
}

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Drops the fraction and turns NaN, infinities, zero and negatives into 0, so 25.7 gives 25. The
// ceiling also keeps the cast to a 64-bit integer in range, even after the factors of 5 and 10
// used in xp_detail().
std::int64_t whole_amount(double v) {
    if (!std::isfinite(v) || v <= 0) return 0;
    return static_cast<std::int64_t>(std::min(std::trunc(v), AMOUNT_CEILING));
}

// Stored integers come back exactly as they are, a negative one included; reals go through
// whole_amount(), and anything that is not a number counts as 0.
std::int64_t integer_of(const Record& v) {
    if (!v.is_number()) return 0;
    return v.is_number_integer() ? v.get<std::int64_t>() : whole_amount(v.get<double>());
}

double real_of(const Record& v) { return number(v) ? v.get<double>() : 0.0; }

Record sorted(const Record& value) {
    // Canonical text sorts every map, so a parse of it is the value with sorted keys.
    return records::parse_json(records::canonical_json(value)).value_or(Record());
}

// An abandoned round is counted under both `rounds` and `abandoned`, while an interrupted one is
// counted under `interrupted` alone.
Record zero_stats() {
    return Record{{"rounds", 0},      {"wins", 0},        {"escapes", 0}, {"draws", 0},
                  {"abandoned", 0},   {"interrupted", 0}, {"parties", 0}, {"xp", 0},
                  {"metrics", Record::object()}};
}

Record refused(std::string_view reason) { return Record{{"ok", false}, {"reason", std::string(reason)}, {"gain", 0}}; }

// apply() indexes these sections directly once it has its copy, so their types have to be settled
// first. `ownership` is not tested because apply() never reads it.
bool well_formed(const Record& career) {
    if (!career.is_object()) return false;
    for (const char* key : {"contexts", "receipts", "sessions", "badges"})
        if (!field(career, key).is_object()) return false;
    return field(career, "recent").is_array() && field(career, "xp").is_number();
}

// A missing or non-numeric entry starts from 0, so the first addition creates the counter.
void add(Record& record, const char* key, std::int64_t amount) { record[key] = integer_of(field(record, key)) + amount; }

}  // namespace

// The views point at string literals, so they stay valid after the returned vector is gone.
std::vector<std::string_view> metrics_of(std::string_view mode) {
    if (mode == "ramp") return {RAMP_METRICS.begin(), RAMP_METRICS.end()};
    if (mode == "coliseum") return {COLISEUM_METRICS.begin(), COLISEUM_METRICS.end()};
    if (mode == "fugitive") return {FUGITIVE_METRICS.begin(), FUGITIVE_METRICS.end()};
    return {};
}

// The result passes is_current() and well_formed(), so apply() can take it at once for events with
// the same pilot id. An ownership that is not an object becomes an empty one.
Record fresh(std::string_view pilot_id, const Record& ownership) {
    return Record{{"generation", std::string(GENERATION)},
                  {"pilot_id", std::string(pilot_id)},
                  {"xp", 0},
                  {"contexts", Record::object()},
                  {"receipts", Record::object()},
                  {"sessions", Record::object()},
                  {"recent", Record::array()},
                  {"badges", Record::object()},
                  {"ownership", ownership.is_object() ? ownership : Record::object()}};
}

bool is_current(const Record& ledger) { return field(ledger, "generation").is_string() && records::get_text(ledger, "generation") == GENERATION; }

bool number(const Record& v) { return v.is_number() && std::isfinite(v.get<double>()) && v.get<double>() >= 0; }

double value(const Record& metrics, std::string_view key) { return real_of(field(metrics, key)); }

// The checks run from identity to details, and later ones rely on earlier ones: the metric names,
// for example, are looked up with a mode already known to be valid. apply() relies on a pass here
// to read flags and metrics without testing their types again.
std::string error(const Record& event) {
    if (!event.is_object() || !field(event, "generation").is_string() || records::get_text(event, "generation") != GENERATION)
        return "generation";
    for (const char* key : {"pilot_id", "session_id", "round_id"})
        if (!identity_text(field(event, key))) return "identity";
    const std::string kind = records::get_text(event, "kind");
    if (kind != "round" && kind != "party") return "kind";
    const std::string mode = records::get_text(event, "mode");
    if (!one_of(MODES, mode) || !one_of(SOURCES, records::get_text(event, "source"))) return "mode_source";
    const std::string variant = records::get_text(event, "variant");
    // The mode picks the test: fugitive takes solo or duel, the other two modes only standard.
    if (mode == "fugitive" ? variant != "solo" && variant != "duel" : variant != "standard") return "variant";
    const std::string status = records::get_text(event, "status");
    if (status != "resolved" && status != "abandoned" && status != "interrupted") return "status";
    for (const char* key : {"won", "escaped", "draw", "active", "trial"})
        if (!field(event, key).is_boolean()) return "flags";
    const bool won = records::get_bool(event, "won"), escaped = records::get_bool(event, "escaped"), draw = records::get_bool(event, "draw");
    const bool fugitive_solo = mode == "fugitive" && variant == "solo";
    // Only a resolved event may have an outcome, and at most one of won, escaped and draw can be
    // set. A solo fugitive escapes instead of winning, and no other mode or variant can escape.
    if ((status != "resolved" && (won || escaped || draw)) || (won && draw) || (escaped && (!fugitive_solo || won || draw)) ||
        (fugitive_solo && won))
        return "outcome";
    const Record& context = field(event, "context");
    if (!context.is_object()) return "context";
    for (const char* key : {"track", "ruleset"}) {
        const Record& v = field(context, key);
        if (!v.is_string() || v.get_ref<const std::string&>().empty()) return "context";
    }
    for (const char* key : {"difficulty", "vehicle", "humans", "bots"})
        if (!whole_number(field(context, key))) return "context";
    const Record& metrics = field(event, "metrics");
    if (!metrics.is_object()) return "metrics";
    const auto names = metrics_of(mode);
    // Names, values and counters are checked in separate passes, so the reason depends on the kind
    // of fault and not on the order of the metrics. An unknown name is reported even when another
    // metric has a bad value.
    for (const auto& [name, v] : metrics.items())
        if (std::find(names.begin(), names.end(), name) == names.end()) return "metric_name";
    // Null is accepted as "not measured"; it earns nothing and stays out of the statistics.
    for (const auto& [name, v] : metrics.items())
        if (!v.is_null() && !number(v)) return "metric_value";
    for (const auto& [name, v] : metrics.items())
        if (!v.is_null() && one_of(COUNTERS, name) && !whole_number(v)) return "metric_counter";
    if (kind == "party" && (!metrics.empty() || status != "resolved")) return "party";
    const Record& useful = field(metrics, "useful_boardings");
    const Record& boardings = field(metrics, "boardings");
    // Useful boardings are a subset of boardings: 3 useful out of 2 is refused. The comparison is
    // skipped when either figure is missing or null.
    if (number(useful) && number(boardings) && useful.get<double>() > boardings.get<double>()) return "boardings";
    return {};
}

// Example: a won ramp round with 3 useful boardings and 2 defenses gives 20 + 40 + 15 + 10 = 85.
// Badge XP stays 0 here, since apply() fills it in once it knows which badges are new.
Record xp_detail(const Record& event) {
    Record detail = Record::object();
    // Every key is present even when nothing is earned, so receipts share one shape.
    for (const auto key : DETAIL_KEYS) detail[std::string(key)] = 0;
    if (records::get_bool(event, "trial") || !records::get_bool(event, "active") || records::get_text(event, "status") != "resolved") return detail;
    if (records::get_text(event, "kind") == "party") {
        detail["party"] = 20;
        return detail;
    }
    detail["round"] = 20;
    // error() rules out won and escaped together, so the bonus is a single 40 either way.
    if (records::get_bool(event, "won") || records::get_bool(event, "escaped")) detail["win"] = 40;
    const Record& m = field(event, "metrics");
    const std::string mode = records::get_text(event, "mode");
    if (mode == "ramp") {
        detail["boardings"] = 5 * whole_amount(value(m, "useful_boardings"));
        detail["defenses"] = 5 * whole_amount(value(m, "defenses"));
    } else if (mode == "coliseum") {
        // The division comes before the cut to a whole number: 257 damage gives 25 and 9 gives 0.
        // Distance below works alike, 1240 giving 24.
        detail["damage"] = whole_amount(value(m, "damage") / 10.0);
        detail["eliminations"] = 10 * whole_amount(value(m, "eliminations"));
        detail["assists"] = 5 * whole_amount(value(m, "assists"));
    } else if (mode == "fugitive") {
        detail["distance"] = whole_amount(value(m, "distance") / 50.0);
        detail["defenses"] = 5 * whole_amount(value(m, "defenses"));
    }
    return detail;
}

// "@party" replaces the round id, so a session has one party key whatever round id the event
// carries. The kind as last element keeps a round that happens to be named "@party" apart from it.
std::string event_key(const Record& event) {
    const bool party = records::get_text(event, "kind") == "party";
    return records::canonical_json(Record::array({field(event, "pilot_id"), field(event, "session_id"),
                                                  party ? Record("@party") : field(event, "round_id"), field(event, "kind")}));
}

std::string session_key(const Record& event) {
    return records::canonical_json(Record::array({field(event, "pilot_id"), field(event, "session_id")}));
}

// The whole context goes into the key, extra fields included, so a difference in any of them opens
// another bucket.
std::string context_key(const Record& event) {
    return records::canonical_json(
        Record::array({field(event, "mode"), field(event, "source"), field(event, "variant"), field(event, "context")}));
}

// Covers the entire event, even fields error() does not look at; changing one of those under the
// same key makes apply() answer "conflicting_result".
std::string fingerprint(const Record& event) { return records::canonical_sha256(event); }

Record apply(const Record& base, const Record& event, const Record& fresh_badges) {
    if (const std::string reason = error(event); !reason.empty()) return refused(reason);
    if (!is_current(base) || !well_formed(base) || !field(base, "pilot_id").is_string() ||
        records::get_text(base, "pilot_id") != records::get_text(event, "pilot_id"))
        return refused("ledger_identity");

    const std::string key = event_key(event);
    const std::string seal = fingerprint(event);
    // This lookup must precede the session checks. Otherwise a round sent again after its party
    // would be refused as "session_completed" instead of being recognised as a repeat.
    if (const Record& receipt = field(field(base, "receipts"), key); !receipt.is_null()) {
        if (records::get_text(receipt, "fingerprint") != seal) return refused("conflicting_result");
        return Record{{"ok", true},
                      {"duplicate", true},
                      {"gain", 0},
                      {"credited_gain", integer_of(field(receipt, "gain"))},
                      {"ledger", base}};
    }

    const std::string mode = records::get_text(event, "mode"), source = records::get_text(event, "source"), variant = records::get_text(event, "variant");
    const std::string kind = records::get_text(event, "kind"), status = records::get_text(event, "status");
    const bool trial = records::get_bool(event, "trial"), active = records::get_bool(event, "active");
    const std::string skey = session_key(event);
    Record session = field(field(base, "sessions"), skey);
    if (!session.is_object())
        session = Record{{"mode", mode},   {"source", source},    {"variant", variant}, {"rounds", 0},
                         {"active", false}, {"completed", false}, {"xp", 0}};
    // The first event applied to a session, even a trial, fixes its mode, source and variant for
    // all later ones.
    if (records::get_text(session, "mode") != mode || records::get_text(session, "source") != source || records::get_text(session, "variant") != variant)
        return refused("session_binding");
    if (records::get_bool(session, "completed")) return refused("session_completed");
    // Only resolved rounds that are not trials count as rounds here. The party's active flag must
    // equal the session's, which turns true with the first counted active round.
    if (kind == "party" && (integer_of(field(session, "rounds")) <= 0 || active != records::get_bool(session, "active")))
        return refused("party_without_rounds");

    // All changes go to this copy, so a badge refused halfway through the loop below leaves the
    // base untouched.
    Record ledger = base;
    Record detail = xp_detail(event);
    Record new_badges = Record::array();
    // The same condition under which xp_detail() pays a round. For any other event the badge list
    // is ignored, not even checked.
    if (kind == "round" && status == "resolved" && active && !trial) {
        if (!fresh_badges.is_array()) return refused("badge");
        std::set<std::string> met;
        std::int64_t badge_xp = 0;
        for (const auto& badge : fresh_badges) {
            const Record& id = field(badge, "id");
            const Record& tier = field(badge, "tier");
            if (!badge.is_object() || !id.is_string() || id.get_ref<const std::string&>().empty() || !whole_number(tier) ||
                tier.get<double>() < 1 || tier.get<double>() > 3)
                return refused("badge");
            const std::string& name = id.get_ref<const std::string&>();
            // An id listed twice or already held is passed over without XP, but only after its
            // entry has been checked.
            if (!met.insert(name).second || ledger["badges"].contains(name)) continue;
            ledger["badges"][name] = true;
            new_badges.push_back(name);
            // Tiers 1, 2 and 3 pay 50, 100 and 150.
            badge_xp += 50 * static_cast<std::int64_t>(tier.get<double>());
        }
        detail["badges"] = badge_xp;
    }
    std::int64_t gain = 0;
    // Summed only after the badge XP is in. The same gain then goes to the ledger, the session,
    // the bucket and the receipt, which keeps their totals equal.
    for (const auto& [k, v] : detail.items()) gain += v.get<std::int64_t>();
    ledger["xp"] = integer_of(ledger["xp"]) + gain;

    if (kind == "party") {
        session["completed"] = true;
    } else if (status == "resolved" && !trial) {
        add(session, "rounds", 1);
        if (active) session["active"] = true;
    }
    add(session, "xp", gain);
    ledger["sessions"][skey] = session;

    // A trial has a gain of 0, so skipping its bucket does not upset the totals. It still gets a
    // receipt and a session entry.
    if (!trial) {
        const std::string ckey = context_key(event);
        Record bucket = field(ledger["contexts"], ckey);
        if (!bucket.is_object() || !field(bucket, "stats").is_object())
            bucket = Record{{"mode", mode},
                            {"source", source},
                            {"variant", variant},
                            {"context", sorted(field(event, "context"))},
                            {"stats", zero_stats()}};
        Record& stats = bucket["stats"];
        add(stats, "xp", gain);
        if (kind == "party") {
            add(stats, "parties", 1);
        } else if (status == "interrupted") {
            // Only the count moves: the metrics of an interrupted round are left out, while those
            // of an abandoned one are added below.
            add(stats, "interrupted", 1);
        } else {
            add(stats, "rounds", 1);
            if (records::get_bool(event, "won")) add(stats, "wins", 1);
            if (records::get_bool(event, "escaped")) add(stats, "escapes", 1);
            if (records::get_bool(event, "draw")) add(stats, "draws", 1);
            if (status == "abandoned") add(stats, "abandoned", 1);
            if (!stats["metrics"].is_object()) stats["metrics"] = Record::object();
            for (const auto& [name, v] : field(event, "metrics").items()) {
                // Skipping null keeps `count` to the rounds that measured the metric. Values 4,
                // null and 10 leave sum 14, count 2, best 10.
                if (v.is_null()) continue;
                const double x = v.get<double>();
                Record& entry = stats["metrics"][name];
                if (!entry.is_object()) entry = Record{{"sum", 0.0}, {"count", 0}, {"best", x}};
                entry["sum"] = real_of(field(entry, "sum")) + x;
                add(entry, "count", 1);
                entry["best"] = std::max(number(field(entry, "best")) ? entry["best"].get<double>() : x, x);
            }
        }
        ledger["contexts"][ckey] = std::move(bucket);
    }

    const Record receipt{{"fingerprint", seal}, {"gain", gain}, {"detail", detail}, {"policy", std::string(POLICY)}};
    ledger["receipts"][key] = receipt;
    // Holds whole events, the oldest first and dropped first. Repeats are recognised through
    // `receipts`, so an event that leaves this list still cannot pay twice.
    Record& recent = ledger["recent"];
    recent.push_back(Record{{"event", event}, {"receipt", receipt}});
    while (recent.size() > RECENT_LIMIT) recent.erase(recent.begin());

    return Record{{"ok", true},
                  {"duplicate", false},
                  {"gain", gain},
                  {"detail", detail},
                  {"new_badges", new_badges},
                  {"session_xp", integer_of(session["xp"])},
                  {"ledger", std::move(ledger)}};
}

}  // namespace velkstra::game::performance
