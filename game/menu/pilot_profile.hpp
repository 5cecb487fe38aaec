// pilot_profile: the driver profile record as other players and the results see it: a deep copy
// of the record with the active pilot's public card fields `avatar`, `level` and `badge` added.
// The public card (avatars, equipped badges) is not built yet, so they read as a card without
// them: "helmet", level 0, no badge.
#pragma once

#include "engine/core/record.hpp"

namespace velkstra::game::pilot_profile {

Record capture(const Record& record);

}  // namespace velkstra::game::pilot_profile
