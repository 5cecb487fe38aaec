// The weekly rewards policy's badges (mode "weekly", metrics "weekly.completed",
// "weekly.podiums", "weekly.wins"). The weekly challenges are not built yet: no badge here.
#pragma once

#include "engine/core/record.hpp"

namespace velkstra::game::weekly_rewards {

inline Record badges() { return Record::array(); }

}  // namespace velkstra::game::weekly_rewards
