/*
 * Passes a mode round's sends and flushes to the room; while `room` is null they are dropped and
 * the local id is empty.
 */
#include "game/network/room_match_transport.hpp"

#include "game/network/round_room.hpp"

namespace velkstra::game {

std::string RoomMatchTransport::local_id() const { return room ? room->local_member() : std::string(); }

void RoomMatchTransport::send_to(const std::string& pid, const Record& packet, bool reliable) {
    if (room) room->send_mode_packet(pid, packet, reliable);
}

void RoomMatchTransport::flush_realtime() {
    if (room) room->flush_mode_packets();
}

}  // namespace velkstra::game
