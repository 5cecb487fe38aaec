#include "game/network/room_match_transport.hpp"

#include "game/lan/room_transport.hpp"
#include "game/network/room_session.hpp"

namespace velkstra::game {

std::string RoomMatchTransport::local_id() const { return room ? room->local_pid : std::string(); }

void RoomMatchTransport::send_to(const std::string& pid, const Record& packet, bool reliable) {
    if (!room || !room->transport) return;
    std::string link;
    if (pid == SERVER) {
        link = room->transport->host_id();
    } else if (room->is_host) {
        const auto it = room->peers.find(pid);
        if (it != room->peers.end()) link = it->second;
    }
    if (link.empty()) return;
    room->transport->send_to(link, Record{{"type", "mode_packet"}, {"epoch", room->epoch}, {"packet", packet}}, reliable);
}

void RoomMatchTransport::flush_realtime() {
    if (room && room->transport) room->transport->flush_realtime();
}

}  // namespace velkstra::game
