// The badge ids a pilot may show on its public card: "<family>_<tier>" for the families below
// and "speed_<model>_<tier>" for the first five cars, 61 in all. Every badge that crosses a border
// (a peer's card, a pilot file) is reduced to one of them or to "".
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/record.hpp"

namespace velkstra::game::badge_ids {

// Badge family and its number of tiers.
extern const std::array<std::pair<std::string_view, int>, 16> COUNTS;

bool known(std::string_view id);
// The value when it is a known badge id (a text of at most 32 characters), else "".
std::string clean(const Record& value);

}  // namespace velkstra::game::badge_ids
