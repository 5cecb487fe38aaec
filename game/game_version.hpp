// The program's name and version, shown in reports and shared by peers.
#pragma once

namespace velkstra::game {

inline constexpr const char* GAME_NAME = "Velkstra";
const char* version();

}  // namespace velkstra::game
