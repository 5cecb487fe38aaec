// The weekly rewards policy: the podium XP of a week's final leaderboard and the nine weekly
// badges. The game server closes each week, credits the podium XP and unlocks these badges; the
// client only knows them (the badge catalogue lists them after the career badges, under the mode
// "weekly") and names them in the podium dialog. Nothing here is computed on the phone.
#pragma once

#include <array>
#include <string>

#include "engine/core/record.hpp"

namespace velkstra::game::rewards_data {

inline constexpr const char* POLICY_ID = "weekly-rewards-v1";
inline constexpr std::array<int, 3> PODIUM_XP{300, 200, 100};

// {policy, podium_xp, badges}: a fresh copy.
Record policy();
// The nine BadgeDefinition records, in policy order (a fresh copy).
Record badges();

}  // namespace velkstra::game::rewards_data
