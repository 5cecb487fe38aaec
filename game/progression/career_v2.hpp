// The career XP rule in force ("career-v2-20261029") and its badge catalogue.
//
// `calculate` decides whether one round counts, what it earns and why, updates the career
// counters (`career_v2`/`stats`/<mode>), unlocks the badges whose targets the counters reach and
// returns the changed copy of the ledger inside an XpReport record:
//   {ok, policy, ledger, gain, ordinary_gain, detail {round, win, actions, distinction, party,
//    badges}, new, new_badges, unlocks [], before, after (LevelProgress), duplicate, trial, eligible}
// It never saves; the single ledger writer stores what it returns.
//
// The catalogue "progression/catalog_v2.json" is a list of BadgeDefinition records
// ({id, mode, metric "v2.<mode>.<stat>", stat, target, reward_xp, names and sentences}); it is
// read once per process, malformed rows are dropped, and a missing or non-list file is empty.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/record.hpp"

namespace velkstra::game::career_v2 {

inline constexpr std::string_view POLICY = "career-v2-20261029";
inline constexpr std::size_t SEEN_LIMIT = 2048;

// Deep copy of the career badges.
Record catalog();
// `career_v2`/`stats`/<mode>/<stat> for a key "v2.<mode>.<stat>", else 0.
double metric(const Record& ledger, std::string_view key);
Record calculate(const Record& ledger, std::string_view mode, std::string_view id, const Record& facts,
                 bool trial = false);
// The `complete` flag of a result's `_career` stamp.
bool completed(const Record& result);

}  // namespace velkstra::game::career_v2
