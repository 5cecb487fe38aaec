// DuelLink: what the Fugitif duel's session (session/duel_session) needs of a transport, so the
// duel runs over any of them (network/duel_room_link's secure LAN link, a loopback pair in
// tests). The session installs the four callbacks.
#pragma once

#include <functional>
#include <string>

#include "engine/core/record.hpp"

namespace velkstra::game {

class DuelLink {
public:
    virtual ~DuelLink() = default;
    virtual void send_to(const std::string& peer, const Record& message, bool reliable) = 0;
    virtual void flush_realtime() {}
    virtual void disconnect_peer(const std::string& peer) = 0;
    virtual void close() {}

    std::function<void(const std::string& sender, const Record& message)> on_received;
    std::function<void(const std::string& host)> on_connected;  // guest: the link reached the host
    std::function<void(const std::string& reason)> on_failed;
    std::function<void(const std::string& peer)> on_peer_left;
};

}  // namespace velkstra::game
