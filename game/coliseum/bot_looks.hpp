// The looks of a round's bots, drawn from the series id by the shared bot appearance, so every
// round of one series meets the same bots and a new series meets new ones. Records: the
// appearance's BotPilot fields plus "paint_color".
#pragma once

#include <string>
#include <vector>

#include "engine/core/record.hpp"

namespace velkstra::game::bot_looks {

// `count` bots, none named `avoid`, vehicles drawn from `models`.
Record roster(const std::string& seed_text, int count, const std::string& avoid, const std::vector<int>& models);

}  // namespace velkstra::game::bot_looks
