/*
 * Holds the version text in one place, returned as a string literal.
 */
#include "game/game_version.hpp"

namespace velkstra::game {

const char* version() { return "0.1.0"; }

}  // namespace velkstra::game
