// Levels from XP totals and the basic cosmetics every pilot owns.
//
// Level l costs min(600, 100 + 50(l-1) + (50 from level 8 on)): levels 1..10 cost 100, 150, 200,
// 250, 300, 350, 400, 500, 550, 600 (3400 XP in all), every later level 600. No cap; the table of
// level rewards is empty in this build, so every list of unlocks drawn from it is empty too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/record.hpp"

namespace velkstra::game::experience {

inline constexpr int MAX_LEVEL = 30;

struct LevelProgress {
    std::int64_t level = 1;
    std::int64_t current = 0;  // XP gathered inside the level
    std::int64_t needed = 100; // XP the level takes in all
    std::int64_t total = 0;    // never negative
    bool max = false;
    Record to_record() const;
};

std::int64_t level_cost(std::int64_t level);
LevelProgress progress(std::int64_t total);

// A cosmetic a pilot owns from a level on.
struct LevelReward {
    std::string kind;
    std::string id;
    std::int64_t level = 1;
};
// The level rewards (none in this build).
inline const std::vector<LevelReward> REWARDS{};
// The rewards of `rewards` whose level lies above `level_before` and at most `level_after`, in
// the table's order, as records {kind, id, level}.
Record unlocks(std::int64_t level_before, std::int64_t level_after, const std::vector<LevelReward>& rewards = REWARDS);
// The level progress of a ledger's `xp`/`total` (0 when unusable).
LevelProgress progress_of(const Record& ledger);

// Adds `xp` = {total 0, modes {}, last {}, schema 1} to a ledger without one (not to a
// generation ledger); true when it changed the ledger.
bool migrate(Record& ledger);
// 1 for a base cosmetic, else MAX_LEVEL + 1.
int required(std::string_view kind, const Record& id);
// The id when it is a known basic cosmetic of that kind, else the kind's default.
std::string clean(std::string_view kind, const Record& id);
bool owned(const Record& ledger, std::string_view kind, const Record& id);
// Always an empty record: no level unlocks anything.
Record next_reward(const Record& ledger);

}  // namespace velkstra::game::experience
