/*
 * Hands out a fresh empty object record on each call.
 */
#include "game/round/service_standins.hpp"

namespace velkstra::game::standin {

Record season_capture() { return Record::object(); }

}  // namespace velkstra::game::standin
