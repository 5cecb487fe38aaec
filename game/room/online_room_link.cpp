/*
 * Holds the process-wide link factory, empty until some code assigns it.
 */
#include "game/room/online_room_link.hpp"

namespace velkstra::game {

std::function<std::unique_ptr<OnlineRoomLink>(std::shared_ptr<TrafficMetrics>)> OnlineRoomLink::factory;

}  // namespace velkstra::game
