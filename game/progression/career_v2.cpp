/*
 * Scores one finished round against a copy of the ledger and returns that copy inside a report.
 * `calculate` turns away a round id it still remembers, judges the facts, adds to the mode's
 * counters, and only then has `metric` read those counters back to test badge targets. Badge XP
 * and the round's own XP form one gain, added to both the total and the mode's share. The only
 * shared state is the badge list, loaded on first use and constant afterwards.
 */
#include "game/progression/career_v2.hpp"

#include <cmath>
#include <vector>

#include "engine/core/files.hpp"
#include "game/progression/experience.hpp"
#include "game/core/numbers.hpp"

namespace velkstra::game::career_v2 {
namespace {

constexpr const char* SUMS[] = {"useful_boardings", "occupied", "defenses", "damage",
                                "eliminations",     "assists",  "distance", "survival"};

// Rows are checked here so that `calculate` can read `id`, `mode`, `metric` and `target` without
// testing their types again.
bool valid_badge(const Record& b) {
    if (!b.is_object()) return false;
    for (const char* key : {"id", "mode", "metric"})
        if (!b.contains(key) || !b[key].is_string() || b[key].get<std::string>().empty()) return false;
    return numbers::finite(b.value("target", Record())) && numbers::whole(b.value("reward_xp", Record(0)));
}

// A failed read or parse is kept too: the empty list then stays until the process ends.
const Record& shared_catalog() {
    static const Record catalogue = [] {
        Record out = Record::array();
        const auto read = files::read_file(files::asset_path("progression/catalog_v2.json"), 4u << 20);
        if (!read.ok()) return out;
        const auto parsed = records::parse_json(read.bytes);
        if (!parsed || !parsed->is_array()) return out;
        for (const auto& row : *parsed)
            if (valid_badge(row)) out.push_back(row);
        return out;
    }();
    return catalogue;
}

double amount(const Record& facts, const char* key) {
    if (!facts.is_object() || !facts.contains(key)) return 0.0;
    return numbers::non_negative_or_zero(facts[key]);
}

double read_counter(const Record& stats, const char* key) {
    if (!stats.contains(key)) return 0.0;
    return numbers::finite(stats[key]).value_or(0.0);
}

// The cap comes before the cast because converting a double beyond the int64 range is undefined;
// it also leaves room for the later multiplications by 5 and 10.
std::int64_t whole_part(double v) { return static_cast<std::int64_t>(std::floor(std::min(v, 1e15))); }

}  // namespace

Record catalog() { return shared_catalog(); }

double metric(const Record& ledger, std::string_view key) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = key.find('.', start);
        parts.emplace_back(key.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    // A key of any other shape reads as 0, so a badge with such a metric and a positive target
    // stays locked.
    if (parts.size() != 3 || parts[0] != "v2") return 0.0;
    const Record stats = records::get_record(records::get_record(records::get_record(ledger, "career_v2"), "stats"), parts[1]);
    if (!stats.contains(parts[2])) return 0.0;
    return numbers::finite(stats[parts[2]]).value_or(0.0);
}

bool completed(const Record& result) {
    const Record stamp = records::get_record(result, "_career");
    return records::get_bool(stamp, "complete", false);
}

Record calculate(const Record& ledger_in, std::string_view mode_view, std::string_view id_view, const Record& facts,
                 bool trial) {
    Record ledger = ledger_in.is_object() ? ledger_in : Record::object();
    const std::string mode(mode_view);
    const std::string id(id_view);
    const auto before = experience::progress_of(ledger);
    Record detail{{"round", 0}, {"win", 0}, {"actions", 0}, {"distinction", 0}, {"party", 0}, {"badges", 0}};
    Record report{{"ok", true},         {"policy", std::string(POLICY)}, {"gain", 0},
                  {"ordinary_gain", 0}, {"detail", detail},              {"new", Record::array()},
                  {"new_badges", Record::array()}, {"unlocks", Record::array()}, {"before", before.to_record()},
                  {"after", before.to_record()},   {"duplicate", false},         {"trial", trial},
                  {"eligible", false}};

    if (!ledger.contains("seen") || !ledger["seen"].is_object()) ledger["seen"] = Record::object();
    // Leaves before any counter, streak or XP is touched, so a repeated id earns nothing.
    if (ledger["seen"].contains(id)) {
        report["duplicate"] = true;
        report["ledger"] = ledger;
        return report;
    }
    if (!ledger.contains("career_v2") || !ledger["career_v2"].is_object())
        ledger["career_v2"] = Record{{"policy", std::string(POLICY)}, {"stats", Record::object()}};
    Record& career = ledger["career_v2"];
    if (!career.contains("stats") || !career["stats"].is_object()) career["stats"] = Record::object();
    if (!career["stats"].contains(mode) || !career["stats"][mode].is_object()) career["stats"][mode] = Record::object();
    // A reference into `ledger`, not a copy: what is written through it is what `metric` reads in
    // the badge loop.
    Record& stats = career["stats"][mode];

    const bool abandoned = records::get_bool(facts, "abandoned", false);
    const bool resolved = records::get_bool(facts, "resolved", true) && !abandoned;
    // A draw cancels success even when `won` or `escaped` is set.
    const bool success = resolved && (records::get_bool(facts, "won", false) || records::get_bool(facts, "escaped", false)) && !records::get_bool(facts, "draw", false);
    const double distance = amount(facts, "distance");
    const double useful = amount(facts, "useful_boardings");
    const double defenses = amount(facts, "defenses");
    const double damage = amount(facts, "damage");

    // A mode not named below stays inactive and earns nothing. Fugitive needs time and effort
    // together: 20 seconds with distance 30 and no defense is not enough.
    bool active = false;
    if (mode == "ramp") active = distance >= 5 || amount(facts, "occupied") >= 1 || useful + defenses > 0;
    else if (mode == "coliseum") active = distance >= 5 || damage >= 10;
    else if (mode == "fugitive") active = amount(facts, "seconds") >= 15 && (distance >= 50 || defenses > 0);

    // Kept apart from `eligible`: an abandoned, lost or drawn round ends the streak even when too
    // little was done to earn XP. A round that is neither resolved nor abandoned leaves it alone.
    if (!trial && (abandoned || (resolved && !success))) stats["streak"] = 0;
    const bool eligible = resolved && active && !trial;
    std::int64_t badge_xp = 0;
    Record fresh_badges = Record::array();
    if (eligible) {
        // With actions capped at 30, a round earns at most 20 + 40 + 20 + 30 + 5 = 115 before
        // badges.
        detail["round"] = 20;
        if (success) detail["win"] = 40;
        if (records::get_bool(facts, "completed", false)) detail["party"] = 20;
        std::int64_t actions = 0;
        if (mode == "ramp") {
            actions = 5 * (whole_part(useful) + whole_part(defenses));
        } else if (mode == "coliseum") {
            // Damage 130, 2 eliminations and 1 assist give 6 + 20 + 5 = 31, which the cap below
            // lowers to 30.
            actions = whole_part(damage / 20.0) + 10 * whole_part(amount(facts, "eliminations")) +
                      5 * whole_part(amount(facts, "assists"));
        } else if (mode == "fugitive") {
            const bool solo = !facts.is_object() || !facts.contains("variant") || !facts["variant"].is_string()
                                  ? false
                                  : facts["variant"].get<std::string>() == "solo";
            // Only the solo variant is paid for distance: 600 gives 5 * 2 = 10, and 1000 or more
            // gives the full 20.
            const std::int64_t run = solo ? std::min<std::int64_t>(20, 5 * whole_part(distance / 250.0)) : 0;
            actions = run + 5 * whole_part(defenses);
        }
        detail["actions"] = std::min<std::int64_t>(30, actions);
        if ((mode == "ramp" || mode == "coliseum") && records::get_bool(facts, "distinction", false)) detail["distinction"] = 5;

        auto count = [&](const char* key) {
            return stats.contains(key) ? std::max<std::int64_t>(0, numbers::int_or(stats[key], 0)) : 0;
        };
        stats["rounds"] = count("rounds") + 1;
        if (success) stats["successes"] = count("successes") + 1;
        stats["streak"] = success ? count("streak") + 1 : 0;
        // Must follow the write of `streak`, because `count` reads the new value: with both at 3,
        // a win makes both 4.
        stats["streak_best"] = std::max(count("streak_best"), count("streak"));
        // Adds the unrounded amounts, so fractions and anything beyond the XP cap still count
        // toward badges.
        for (const char* key : SUMS) stats[key] = read_counter(stats, key) + amount(facts, key);

        const Record& catalogue = shared_catalog();
        if (!ledger.contains("unlocked") || !ledger["unlocked"].is_object()) ledger["unlocked"] = Record::object();
        std::string stamp = id;
        if (facts.is_object() && facts.contains("earned_at") && facts["earned_at"].is_string())
            stamp = facts["earned_at"].get<std::string>();
        // Runs after the counters are updated, so the round that reaches a target also unlocks its
        // badge: 9 stored rounds become 10, and 10 is not below a target of 10.
        for (const auto& badge : catalogue) {
            if (badge["mode"] != mode) continue;
            const std::string badge_id = badge["id"].get<std::string>();
            // Keeps a badge from paying twice, even if the catalogue repeats an id, since the
            // first row is recorded by then.
            if (ledger["unlocked"].contains(badge_id)) continue;
            if (metric(ledger, badge["metric"].get<std::string>()) < badge["target"].get<double>()) continue;
            ledger["unlocked"][badge_id] = stamp;
            fresh_badges.push_back(badge);
            badge_xp += std::max<std::int64_t>(0, numbers::int_or(badge["reward_xp"], 0));
        }
        detail["badges"] = badge_xp;
    }
    const std::int64_t ordinary = detail["round"].get<std::int64_t>() + detail["win"].get<std::int64_t>() +
                                  detail["actions"].get<std::int64_t>() + detail["distinction"].get<std::int64_t>() +
                                  detail["party"].get<std::int64_t>();
    const std::int64_t gain = ordinary + badge_xp;

    Record& xp = ledger["xp"];
    if (!xp.is_object()) xp = Record{{"total", 0}, {"modes", Record::object()}, {"last", Record::object()}, {"schema", 1}};
    const std::int64_t total = std::max<std::int64_t>(0, xp.contains("total") ? numbers::int_or(xp["total"], 0) : 0);
    xp["total"] = total + gain;
    if (!xp.contains("modes") || !xp["modes"].is_object()) xp["modes"] = Record::object();
    const std::int64_t mode_xp = xp["modes"].contains(mode) ? numbers::int_or(xp["modes"][mode], 0) : 0;
    xp["modes"][mode] = std::max<std::int64_t>(0, mode_xp) + gain;
    // Rounds that earned nothing are remembered too, so their id cannot be sent again with better
    // facts.
    ledger["seen"][id] = true;
    while (ledger["seen"].size() > SEEN_LIMIT) ledger["seen"].erase(ledger["seen"].begin());

    report["gain"] = gain;
    report["ordinary_gain"] = ordinary;
    report["detail"] = detail;
    report["eligible"] = eligible;
    report["new"] = fresh_badges;
    report["new_badges"] = fresh_badges;
    report["after"] = experience::progress(total + gain).to_record();
    // Stored before `ledger` joins the report; the other way round, the ledger would hold a copy
    // of itself under `last`.
    ledger["xp"]["last"] = report;
    report["ledger"] = std::move(ledger);
    return report;
}

}  // namespace velkstra::game::career_v2
