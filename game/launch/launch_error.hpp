// The player's text for a launch of any mode that failed at one of its stages: the menus show it
// in their note under the start button.
#pragma once

#include <string>
#include <string_view>

#include "game/core/status.hpp"

namespace velkstra::game {

// The text for a failed launch stage ("resume", "profile", "save", "scene"), followed by
// " [stage:number]".
std::string launch_error(std::string_view stage, Status error, bool english = false);

}  // namespace velkstra::game
