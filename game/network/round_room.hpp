// RoundRoom: what a Coliseum or Fugitif round of a friends room asks of the room it belongs to
// while it plays; RoomSession implements it. What does not change during a round (the tree its
// scene goes under, the room's id, the pilot it credits, the seats' names) the room gives once,
// as the round's `RoundSeating`, when it starts the round. Live, the round reads who this phone is
// in the room, whether a member's link stands, the room's clock and the results of the series'
// earlier rounds; it asks for its views, sends its packets over the room's link and asks for the
// next round. Nothing else of the room reaches it; what the round tells the room (it races, it has
// its result, the player leaves it) goes through the hooks the room gives the round when it makes it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/record.hpp"
#include "game/session/mode_round_views.hpp"

namespace velkstra {
class SceneTree;
}

namespace velkstra::game {

// What the room gives a round at its start, fixed for the round.
struct RoundSeating {
    // The tree the round's scene goes under (none outside a tree: no round).
    SceneTree* tree = nullptr;
    // The room's session id, which seeds the round's bots and names its series.
    std::string room_id;
    // The local pilot the room credits for the round.
    std::string reward_profile;
    // The seats' names in slot order, the bots after the members.
    std::vector<std::string> names;
};

class RoundRoom {
public:
    virtual ~RoundRoom() = default;

    // This phone's member id in the room.
    virtual std::string local_member() const = 0;
    // Whether member `pid`'s link to the room stands.
    virtual bool connected(const std::string& pid) const = 0;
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
