// RoomMatchTransport: the friends room as a mode round's MatchTransport. A mode packet travels
// as the room message {type "mode_packet", epoch, packet} over the room's secure link, so the
// room schema bounds it and the room drops another epoch's; the room hands the packets of the
// current epoch back through `deliver`. Ids are room member pids; SERVER is the room's host. A
// host reaches a member through the member's link, a guest only its host.
#pragma once

#include <string>

#include "engine/core/record.hpp"
#include "game/session/match_transport.hpp"

namespace velkstra::game {

class RoundRoom;

class RoomMatchTransport : public MatchTransport {
public:
    explicit RoomMatchTransport(RoundRoom* round_room = nullptr) : room(round_room) {}
    RoundRoom* room = nullptr;

    std::string local_id() const override;
    void send_to(const std::string& pid, const Record& packet, bool reliable = true) override;
    void flush_realtime() override;
};

}  // namespace velkstra::game
