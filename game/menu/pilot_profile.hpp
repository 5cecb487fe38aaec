// pilot_profile: the driver profile record as other players and the results see it: a deep copy
// of the record with the active pilot's public card fields `avatar`, `level` and `badge` added.
// They come from the pilot's own files through `profile_reader` (the one reader of a public card),
// so a room, a results screen and a Fugitif seat show the same avatar, level and badge, each kept
// only when the pilot's ledger owns it. With no active pilot (or an unsafe id) the card is a
// guest's: "helmet", level 0, no badge.
#pragma once

#include "engine/core/record.hpp"

namespace velkstra::game::pilot_profile {

/// `record` (any value; a non-record gives an empty one) with the active pilot's public identity.
Record capture(const Record& record);

}  // namespace velkstra::game::pilot_profile
