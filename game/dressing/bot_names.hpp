// Names of computer-driven cars: a seed text gives a list of distinct names "[BOT] <name>",
// the same on every peer that holds the same seed, the same humans and the same pilots to avoid.
//
// Which registered pilots a roster avoids is the caller's choice, because it decides whether
// two devices agree: a roster shared with peers (a room or an online match) passes none, since
// each device registers other pilots; a solo match passes this device's own (`local_pilots`),
// so a bot never wears the name of a pilot of this phone.
#pragma once

#include <array>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velkstra::game::bot_names {

inline constexpr std::string_view PREFIX = "[BOT] ";
extern const std::array<std::string_view, 40> NAMES;

// Exactly `count` distinct names (empty when count <= 0). A candidate is skipped when its
// lower-case form equals the name key of a human or one of `avoid_keys`.
std::vector<std::string> roster(std::string_view seed, int count, const std::vector<std::string>& humans = {},
                                const std::set<std::string>& avoid_keys = {});

// The name keys of the pilots registered on this device, cached until the registry's name
// revision changes.
const std::set<std::string>& local_pilots();

}  // namespace velkstra::game::bot_names
