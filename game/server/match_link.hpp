// MatchLink: what a match-server instance speaks to its clients through: the game server's
// realtime relay, its authentication with the worker's device identity, the join with the job's
// worker token and the ready announcement all live below it. It is the instance's
// MatchTransport (session/match_transport.hpp): the host sees player ids, whole room messages
// and the transport's reports; its own id is SERVER, as its clients call it.
//
// Contract: `open` is called once with the job. A refusal known at once (no device identity)
// comes back as its French sentence; otherwise `on_joined` follows once the relay has admitted
// the worker, then `deliver` carries each client frame (the sender's player id, the message as
// sent; the host checks it) and `on_peer_left` a client the relay saw leave. A link that loses
// its transport, or whose authentication or join is refused, reports `on_failed` once with a
// French sentence and sends nothing more. `close` is called once at the end, whatever happened.
// Unreliable frames wait in the link until `flush_realtime` (once per frame), the newest of a
// type replacing an older one.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/record.hpp"
#include "engine/core/record_members.hpp"
#include "engine/core/result.hpp"
#include "game/session/match_transport.hpp"

namespace velkstra::game {

struct WorkerJob;

class MatchLink : public Node, public MatchTransport {
public:
    explicit MatchLink(std::string name) : Node(std::move(name)) {}

    virtual Result<bool> open(const WorkerJob& job) = 0;
    virtual void close() = 0;

    std::string local_id() const override { return SERVER; }

    /// Set by the host, optional: a client's payload offered as the members of its plain text
    /// before it is parsed (`type` its type); true when the host took it, and then `deliver`
    /// does not carry it. A link that reads no texts never calls it.
    std::function<bool(const std::string& sender, std::string_view type, const records::PlainMembers& payload)> on_plain;
    /// One message for several players: encoded once, sent to each.
    void send_many(const std::vector<std::string>& pids, const Record& message, bool reliable) override = 0;
    void send_to(const std::string& pid, const Record& message, bool reliable = true) override {
        send_many(std::vector<std::string>{pid}, message, reliable);
    }
};

}  // namespace velkstra::game
