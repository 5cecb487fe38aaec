// OnlineMatchTransport: a phone's side of an online mode round, the realtime match link as the
// round's MatchTransport. The phone's own id is its game-server user id; its host is the worker,
// which the link calls "server" as MatchTransport does. Packets from anyone else never reach
// the round (the link keeps a client's frames to those of "server").
#pragma once

#include <string>

#include "game/online/realtime_match_link.hpp"
#include "game/session/match_transport.hpp"

namespace velkstra::game {

class OnlineMatchTransport : public MatchTransport {
public:
    explicit OnlineMatchTransport(RealtimeMatchLink& link);
    ~OnlineMatchTransport() override;
    OnlineMatchTransport(const OnlineMatchTransport&) = delete;
    OnlineMatchTransport& operator=(const OnlineMatchTransport&) = delete;

    std::string local_id() const override { return link_.local_id; }
    void send_to(const std::string& id, const Record& packet, bool reliable = true) override {
        link_.send_to(id, packet, reliable);
    }
    void flush_realtime() override { link_.flush_realtime(); }

private:
    RealtimeMatchLink& link_;
    ConnectionId connection_ = 0;
};

}  // namespace velkstra::game
