#include "game/fugitif/fugitif_config.hpp"

namespace velkstra::game::fugitif_config {

// Everything is constexpr in the header; the rules can be checked at compile time.
static_assert(defense("brake")->cost == 40.0 && defense("boost")->cost == 50.0);
static_assert(defense("brake")->duration == 0.9 && defense("boost")->duration == 1.1);
static_assert(!valid_defense("shield") && !valid_defense(""));

}  // namespace velkstra::game::fugitif_config
