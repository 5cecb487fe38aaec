// The looks of a Fugitif round's pursuers: one bot appearance per pursuer, seeded with the decimal
// text of the match seed in a duel (both phones build the same pack) and with the series id in
// solo (every round of a series meets the same pack). The round draws the cars themselves; a
// look records the car it is worn on and rides in the pursuer's metadata, where a view reads it
// to dress the car (fugitif_view/fugitif_looks).
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/record.hpp"

namespace velkstra::game::pursuer_looks {

// `count` BotPilot records; a solo round without a series id draws from the seed as a duel does.
Record roster(bool duel, std::int64_t seed_value, const std::string& series_id, int count);

}  // namespace velkstra::game::pursuer_looks
