// MatchTransport: what a mode round's host authority and guest mirrors need of a link, and all
// they know of it. The LAN room implements it (network/room_match_transport), the phone's online
// link (scene/mode_online_play) and the match server's links to its clients (server/match_link:
// the relay's and its stand-in) too; tests use an in-memory pair.
//
// Ids: every peer has a text id (`local_id`); SERVER names the round's host, whatever its own
// id, so a guest addresses its host without knowing it. A packet is a record; `reliable` asks for
// ordered delivery, otherwise it may be lost or arrive out of order (realtime: snapshots and
// inputs, which carry their own serials). The transport delivers arriving packets through
// `deliver`, which calls the round's `on_received` with the sender's id (SERVER for the host);
// it says nothing of their contents, which the round checks itself.
//
// Besides packets a link reports, through the hooks its owner sets: `on_joined` once the link
// is admitted (again after each rejoin), `on_peer_left` a peer the link saw go, and `on_failed`
// once a lost or refused link, with a French sentence; a failed link sends nothing more. A link
// that cannot tell one of these never reports it. `snapshot_interval` is the spacing the link
// asks of snapshots to some peers (a slower link may negotiate a longer one).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/record.hpp"

namespace velkstra::game {

class MatchTransport {
public:
    static constexpr const char* SERVER = "server";
    static constexpr double SNAPSHOT_SECONDS = 1.0 / 30.0;

    virtual ~MatchTransport() = default;
    virtual std::string local_id() const = 0;
    virtual void send_to(const std::string& id, const Record& packet, bool reliable = true) = 0;
    // The same packet to every id but this peer's own (a link may encode it once for all).
    virtual void send_many(const std::vector<std::string>& ids, const Record& packet, bool reliable) {
        const std::string self = local_id();
        for (const std::string& id : ids)
            if (id != self) send_to(id, packet, reliable);
    }
    // Sends what realtime packets wait in the link now rather than at its next poll.
    virtual void flush_realtime() {}
    virtual double snapshot_interval(const std::vector<std::string>& /*ids*/) const { return SNAPSHOT_SECONDS; }

    /// Set by the round: a packet arrived from `sender`.
    std::function<void(const std::string& sender, const Record& packet)> on_received;
    /// Set by the link's owner.
    std::function<void()> on_joined;
    std::function<void(const std::string& id)> on_peer_left;
    std::function<void(const std::string& reason)> on_failed;

    // Before the hooks' owner goes: nothing it set is called after.
    void clear_hooks() {
        on_received = nullptr;
        on_joined = nullptr;
        on_peer_left = nullptr;
        on_failed = nullptr;
    }

    void deliver(const std::string& sender, const Record& packet) {
        if (on_received) on_received(sender, packet);
    }
    void report_joined() {
        if (on_joined) on_joined();
    }
    void report_peer_left(const std::string& id) {
        if (on_peer_left) on_peer_left(id);
    }
    void report_failed(const std::string& reason) {
        if (on_failed) on_failed(reason);
    }
};

}  // namespace velkstra::game
