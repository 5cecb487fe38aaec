/*
 * Turns XP totals into levels and answers questions about a fixed table of cosmetics. `progress`
 * is the one place where a total becomes a level, and `progress_of` feeds it from a ledger. The
 * cosmetic functions share `find`, which yields null for an unknown or non-string id, so each of
 * them handles bad input through that one result.
 */
#include "game/progression/experience.hpp"

#include <algorithm>
#include <array>

#include "game/core/numbers.hpp"

namespace velkstra::game::experience {
namespace {

struct Cosmetic {
    std::string_view kind;
    std::string_view id;
    bool base;
};

constexpr std::array<Cosmetic, 12> COSMETICS = {{
    {"avatar", "helmet", true}, {"avatar", "fox", true},        {"avatar", "robot", true},
    {"avatar", "panda", true},  {"avatar", "gold", false},      {"avatar", "wolf", false},
    {"livery", "plain", true},  {"livery", "stripes", false},   {"livery", "checks", false},
    {"sticker", "none", true},  {"sticker", "lightning", false}, {"sticker", "flame", false},
}};

const Cosmetic* find(std::string_view kind, const Record& id) {
    if (!id.is_string()) return nullptr;
    const std::string text = id.get<std::string>();
    for (const auto& c : COSMETICS)
        if (c.kind == kind && c.id == text) return &c;
    return nullptr;
}

}  // namespace

Record LevelProgress::to_record() const {
    return Record{{"level", level}, {"current", current}, {"needed", needed}, {"total", total}, {"max", max}};
}

// Expects levels from 1 up. Level 7 costs 100 + 300 = 400, level 8 costs 100 + 350 + 50 = 500, and
// level 11 would cost 650 but is held at 600.
std::int64_t level_cost(std::int64_t level) {
    const std::int64_t bonus = level >= 8 ? 50 : 0;
    return std::min<std::int64_t>(600, 100 + 50 * (level - 1) + bonus);
}

LevelProgress progress(std::int64_t total) {
    LevelProgress p;
    p.total = std::max<std::int64_t>(0, total);
    p.current = p.total;
    while (p.level < 11 && p.current >= level_cost(p.level)) {
        p.current -= level_cost(p.level);
        ++p.level;
    }
    // From level 11 the cost is flat, so a division replaces the loop: a total of 4700 leaves 1300
    // after ten levels, giving level 13 with 100 gathered.
    if (p.level >= 11) {
        p.level += p.current / 600;
        p.current %= 600;
    }
    p.needed = level_cost(p.level);
    return p;
}

Record unlocks(std::int64_t level_before, std::int64_t level_after, const std::vector<LevelReward>& rewards) {
    Record out = Record::array();
    for (const LevelReward& r : rewards)
        if (r.level > level_before && r.level <= level_after)
            out.push_back(Record{{"kind", r.kind}, {"id", r.id}, {"level", r.level}});
    return out;
}

LevelProgress progress_of(const Record& ledger) {
    const Record xp = records::get_record(ledger, "xp");
    return progress(xp.contains("total") ? numbers::int_or(xp["total"], 0) : 0);
}

bool migrate(Record& ledger) {
    if (!ledger.is_object()) ledger = Record::object();
    if (ledger.contains("generation")) return false;
    // An `xp` that is not an object falls through and is replaced.
    if (ledger.contains("xp") && ledger["xp"].is_object()) return false;
    ledger["xp"] = Record{{"total", 0}, {"modes", Record::object()}, {"last", Record::object()}, {"schema", 1}};
    return true;
}

int required(std::string_view kind, const Record& id) {
    const Cosmetic* c = find(kind, id);
    return c && c->base ? 1 : MAX_LEVEL + 1;
}

// Checks that the id is known, not that it is owned: "gold" is kept as an avatar although `owned`
// denies it.
std::string clean(std::string_view kind, const Record& id) {
    if (find(kind, id)) return id.get<std::string>();
    if (kind == "avatar") return "helmet";
    if (kind == "livery") return "plain";
    if (kind == "sticker") return "none";
    return {};
}

bool owned(const Record&, std::string_view kind, const Record& id) {
    const Cosmetic* c = find(kind, id);
    return c && c->base;
}

Record next_reward(const Record&) { return Record::object(); }

}  // namespace velkstra::game::experience
