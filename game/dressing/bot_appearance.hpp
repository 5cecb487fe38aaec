// The look of every computer-driven car of a match, derived from the match's seed text so every
// peer (the dedicated server included) builds the same bots without sending them. One generator
// seeded with hash(seed + ":bot-appearance-v1") draws, in this order: the shuffles of the
// vehicle, paint and avatar candidates, then per bot its marking, its livery and, only for the
// marking "sticker", its sticker. Names come from bot_names with the same seed.
//
// A BotPilot record: {name, bot: true, vehicle, paint, avatar, livery, sticker, marking,
// number (index + 2), level 0, badge ""}.
#pragma once

#include <array>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/record.hpp"

namespace velkstra::game::bot_appearance {

// The public identity's avatars, the only ones bots wear.
extern const std::array<std::string_view, 16> AVATARS;

// `count` BotPilot records. `model_count` (clamped to 1..14) bounds the vehicles when `allowed`
// is empty. `avoid_keys` as for bot_names::roster.
Record roster(std::string_view seed, int count, const std::vector<std::string>& humans = {}, int model_count = 10,
              const std::vector<int>& allowed = {}, const std::set<std::string>& avoid_keys = {});

}  // namespace velkstra::game::bot_appearance
