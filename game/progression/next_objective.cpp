/*
 * Chooses the next achievement for a pilot to aim at and words it in French or English. candidates
 * ranks the locked King and Coliseum badges by progress, pool keeps the top of that ranking, and
 * draw picks one of them at random. displayed keeps the saved choice while it is still a candidate
 * and otherwise draws and saves a new one. Only the badge id is stored, so value and target are
 * worked out from the ledger each time.
 */
#include "game/progression/next_objective.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "game/progression/achievements.hpp"
#include "game/core/numbers.hpp"
#include "game/core/pilot_id.hpp"
#include "game/progression/profiles.hpp"
#include "game/core/settings_writer.hpp"

namespace velkstra::game::next_objective {
namespace {

struct Template {
    const char* stat;
    const char* french;
    const char* english;
};

// Each pattern holds one %d and one %s, which fill replaces as plain text; nothing here goes
// through printf. A `stat` without an entry falls back to the badge's own condition text.
constexpr Template TEMPLATES[] = {
    {"rounds", "Termine encore %d manches en %s.", "Complete %d more rounds in %s."},
    {"successes", "Gagne encore %d manches en %s.", "Win %d more rounds in %s."},
    {"streak_best", "Atteins %d victoires de suite en %s.", "Reach %d wins in a row in %s."},
    {"useful_boardings", "Réussis encore %d montées utiles en %s.", "Make %d more useful boardings in %s."},
    {"occupied", "Cumule encore %d s sur la rampe en %s.", "Spend %d more seconds on the ramp in %s."},
    {"defenses", "Réussis encore %d défenses en %s.", "Make %d more defenses in %s."},
    {"damage", "Inflige encore %d dégâts en %s.", "Deal %d more damage in %s."},
    {"eliminations", "Réussis encore %d éliminations en %s.", "Make %d more eliminations in %s."},
    {"assists", "Réussis encore %d assistances en %s.", "Make %d more assists in %s."},
    {"distance", "Parcours encore %d m en %s.", "Drive %d more metres in %s."},
    {"survival", "Survis encore %d s en %s.", "Survive %d more seconds in %s."},
};

// These are substring replacements on the patterns above, so a plural must be spelled here exactly
// as it is there. Rewording a pattern means checking its pair in this table.
constexpr std::pair<const char*, const char*> SINGULAR_FR[] = {{"manches", "manche"},
                                                               {"montées utiles", "montée utile"},
                                                               {"défenses", "défense"},
                                                               {"éliminations", "élimination"},
                                                               {"assistances", "assistance"}};
constexpr std::pair<const char*, const char*> SINGULAR_EN[] = {
    {"rounds", "round"}, {"boardings", "boarding"}, {"defenses", "defense"}, {"eliminations", "elimination"}, {"assists", "assist"}};

// `from` must not be empty. The search resumes after the inserted text, so a replacement that
// contains `from` is not replaced again.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
    std::size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
        s.replace(pos, from.size(), to);
        pos += to.size();
    }
}

std::string fill(std::string_view pattern, std::int64_t number, std::string_view mode_name) {
    std::string out(pattern);
    replace_all(out, "%d", std::to_string(number));
    replace_all(out, "%s", mode_name);
    return out;
}

// Rounds down, so 2.9 counts as 2; a missing or non-finite target counts as 0.
double whole_target(const Record& badge) { return std::floor(numbers::finite(badge.value("target", Record(0))).value_or(0.0)); }

}  // namespace

std::string path(std::string_view profile) { return pilot_id::file_name("objective_", profile, ".cfg"); }

// Keeps one badge per metric, the locked one with the lowest target. With targets 10 and 50 on the
// same metric, the 50 appears only once the 10 is unlocked.
Record candidates(const Record& ledger) {
    const Record unlocked = records::get_record(ledger, "unlocked");
    std::vector<std::string> order;
    std::map<std::string, Record> kept;
    for (const auto& badge : achievements::catalog()) {
        const std::string mode = records::get_text(badge, "mode");
        const std::string id = records::get_text(badge, "id");
        if ((mode != "ramp" && mode != "coliseum") || unlocked.contains(id)) continue;
        const std::string metric = records::get_text(badge, "metric");
        const auto it = kept.find(metric);
        if (it == kept.end()) {
            order.push_back(metric);
            kept[metric] = badge;
        } else if (whole_target(badge) < whole_target(it->second)) {
            // The comparison is strict, so among equal targets the badge listed first in the
            // catalogue stays.
            it->second = badge;
        }
    }
    std::vector<Record> rows;
    for (const auto& metric : order) {
        const Record& badge = kept[metric];
        const double target = numbers::finite(badge["target"]).value_or(0.0);
        // The value is capped at the target, so 14 of 10 is shown as 10 with ratio 1. The divisor
        // is at least 1, which avoids a division by zero for a target of 0.
        const double value = std::min(target, achievements::metric(ledger, metric));
        rows.push_back(Record{{"badge", badge}, {"value", value}, {"target", target}, {"ratio", value / std::max(1.0, target)}});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Record& a, const Record& b) {
        const double ra = a["ratio"].get<double>(), rb = b["ratio"].get<double>();
        if (std::abs(ra - rb) >= 0.00001) return ra > rb;
        const double rest_a = a["target"].get<double>() - a["value"].get<double>();
        const double rest_b = b["target"].get<double>() - b["value"].get<double>();
        // At the same ratio the smaller remainder goes first: 5 of 10 ranks before 50 of 100. The
        // badge id settles what is still equal, so the order does not depend on the catalogue.
        if (rest_a != rest_b) return rest_a < rest_b;
        return a["badge"]["id"].get<std::string>() < b["badge"]["id"].get<std::string>();
    });
    Record out = Record::array();
    for (auto& r : rows) out.push_back(std::move(r));
    return out;
}

Record pool(const Record& ledger) {
    Record all = candidates(ledger);
    Record out = Record::array();
    for (std::size_t i = 0; i < all.size() && i < POOL_SIZE; ++i) out.push_back(all[i]);
    return out;
}

// The previous badge is excluded only when there is another to offer; a lone candidate can
// therefore be drawn again.
Record draw(const Record& ledger, std::string_view previous, RandomGenerator* rng) {
    Record rows = pool(ledger);
    if (rows.size() > 1) {
        Record kept = Record::array();
        for (const auto& r : rows)
            if (r["badge"]["id"] != std::string(previous)) kept.push_back(r);
        rows = kept;
    }
    if (rows.empty()) return Record::object();
    // Seeded once, on the first draw that reaches this point, and shared by later calls. Passing
    // `rng` lets the caller control the sequence instead.
    static RandomGenerator shared = [] {
        RandomGenerator g;
        g.randomize();
        return g;
    }();
    RandomGenerator& source = rng ? *rng : shared;
    return rows[static_cast<std::size_t>(source.index(static_cast<int>(rows.size())))];
}

// An empty profile means the active one. A profile that is not listed gets an empty record before
// any file is touched.
Record displayed(const Record& ledger, std::string_view profile_view, bool change, std::string_view previous) {
    const std::string profile = profile_view.empty() ? profiles::active() : std::string(profile_view);
    if (!pilot_id::names_pilot(profile) || !profiles::listed(profile)) return Record::object();
    const std::string name = path(profile);
    const auto loaded = profiles::load_config(name);
    const std::string saved = loaded.config.get_text("home", "objective");
    // The saved badge is sought among all candidates, not just the pool, so an objective stays
    // even if others overtake it. Once it is unlocked it is no longer a candidate and a new one is
    // drawn.
    if (!change && !saved.empty()) {
        for (const auto& row : candidates(ledger))
            if (row["badge"]["id"] == saved) return row;
    }
    // On a requested change, the caller's `previous` is the badge to avoid; without one, the saved
    // badge is.
    Record row = draw(ledger, change && !previous.empty() ? previous : std::string_view(saved));
    if (row.empty()) return row;
    const Record chosen = row["badge"]["id"];
    // A failed write still returns the drawn row, with `saved` false. A kept objective is returned
    // without this key.
    row["saved"] = ok(profiles::update_config(name, [&](ConfigFile& file) {
        file.set_value("home", "objective", chosen);
        return Status::Ok;
    }));
    return row;
}

std::string description(const Record& objective, bool english) {
    if (!objective.is_object() || objective.empty() || !objective.contains("badge"))
        return english ? "All King and Coliseum achievements earned." : "Toutes tes réussites King et Coliseum sont obtenues.";
    const Record& badge = objective["badge"];
    const double rest = numbers::finite(objective.value("target", Record(0))).value_or(0.0) -
                        numbers::finite(objective.value("value", Record(0))).value_or(0.0);
    // Rounds up so that unfinished progress never reads as 0: a rest of 2.2 gives 3. The cap at
    // 1e15 keeps the conversion to a 64-bit integer in range.
    const std::int64_t remaining = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::ceil(std::min(rest, 1e15))));
    const std::string mode_name = records::get_text(badge, "mode") == "ramp" ? "King" : "Coliseum";
    const std::string stat = records::get_text(badge, "stat");
    const Template* chosen = nullptr;
    for (const auto& t : TEMPLATES)
        if (stat == t.stat) chosen = &t;
    if (!chosen) return records::get_text(badge, english ? "condition_en" : "condition_fr");
    std::string pattern = english ? chosen->english : chosen->french;
    // Done before fill runs, so the singular forms touch only the pattern and not the mode name.
    if (remaining == 1 && stat != "streak_best") {
        if (english)
            for (const auto& [from, to] : SINGULAR_EN) replace_all(pattern, from, to);
        else
            for (const auto& [from, to] : SINGULAR_FR) replace_all(pattern, from, to);
    }
    // A streak is worded by its goal, not by what is missing: with a best of 4 and a target of 5
    // the text says 5 wins in a row. That is also why it skips the singular step above.
    const std::int64_t number = stat == "streak_best" ? static_cast<std::int64_t>(whole_target(badge)) : remaining;
    return fill(pattern, number, mode_name);
}

}  // namespace velkstra::game::next_objective
