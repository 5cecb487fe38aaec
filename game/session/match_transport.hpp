// MatchTransport: what a mode round's host authority and guest mirrors need of a link, and all
// they know of it. The LAN room implements it today (network/room_match_transport), the game
// server's relay next; tests use an in-memory pair.
//
// Ids: every peer has a text id (`local_id`); SERVER names the round's host, whatever its own
// id, so a guest addresses its host without knowing it. A packet is a record; `reliable` asks for
// ordered delivery, otherwise it may be lost or arrive out of order (realtime: snapshots and
// inputs, which carry their own serials). The transport delivers arriving packets through
// `deliver`, which calls the round's `on_received` with the sender's id (SERVER for the host);
// it says nothing of their contents, which the round checks itself.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/record.hpp"

namespace velkstra::game {

class MatchTransport {
public:
    static constexpr const char* SERVER = "server";

    virtual ~MatchTransport() = default;
    virtual std::string local_id() const = 0;
    virtual void send_to(const std::string& id, const Record& packet, bool reliable = true) = 0;
    // Sends what realtime packets wait in the link now rather than at its next poll.
    virtual void flush_realtime() {}

    // The same packet to every id but this peer's own.
    void send_many(const std::vector<std::string>& ids, const Record& packet, bool reliable) {
        const std::string self = local_id();
        for (const std::string& id : ids)
            if (id != self) send_to(id, packet, reliable);
    }

    /// Set by the round: a packet arrived from `sender`.
    std::function<void(const std::string& sender, const Record& packet)> on_received;
    void deliver(const std::string& sender, const Record& packet) {
        if (on_received) on_received(sender, packet);
    }
};

}  // namespace velkstra::game
