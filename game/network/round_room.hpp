// RoundRoom: what a Coliseum or Fugitif round of a friends room asks of the room it belongs to;
// RoomSession implements it. The round reads who this phone is in the room, the room's members,
// names and clock, the results of the series' earlier rounds and whether it is drawn; it sends
// its packets over the room's link and asks for the next round. Nothing else of the room reaches
// it; what the round tells the room (it races, it has its result, the player leaves it) goes
// through the hooks the room gives the round when it makes it.
#pragma once

#include <string>
#include <vector>

#include "engine/core/record.hpp"
#include "game/session/mode_round_views.hpp"

namespace velkstra {
class SceneTree;
}

namespace velkstra::game {

class RoundRoom {
public:
    virtual ~RoundRoom() = default;

    // The tree the round's scene goes under (none outside a tree: no round).
    virtual SceneTree* round_tree() const = 0;
    // This phone's member id in the room, and the room's session id.
    virtual std::string local_member() const = 0;
    virtual std::string room_id() const = 0;
    // The local pilot the room credits for the round.
    virtual std::string reward_profile() const = 0;
    // A member's record ({} when none has that id), the seats' names in slot order.
    virtual Record member(const std::string& pid) const = 0;
    virtual std::vector<std::string> names() const = 0;
    // Monotonic seconds.
    virtual double now() const = 0;
    // The results of the series' earlier rounds, oldest first, as the room keeps them.
    virtual Record result_rounds() const = 0;
    // The views of the round of `mode` this phone plays, as the app attaches them; none where
    // nothing watches (the round plays the same).
    virtual std::unique_ptr<ModeRoundView> round_views(const std::string& mode, MatchCore& match,
                                                       const ModeRoundHooks& hooks) = 0;
    // A round packet to member `pid` (MatchTransport::SERVER: the host) over the room's link, and
    // the flush of the realtime ones.
    virtual void send_mode_packet(const std::string& pid, const Record& packet, bool reliable) = 0;
    virtual void flush_mode_packets() = 0;

    // The host asks for the next round of the series.
    virtual void request_next() = 0;
};

}  // namespace velkstra::game
