// MatchLink: what a match-server instance speaks to its clients through: the game server's
// realtime relay, its authentication with the worker's device identity, the join with the job's
// worker token and the ready announcement all live below it; the host sees player ids, whole
// room messages and four signals.
//
// Contract: `open` is called once with the job. A refusal known at once (no device identity)
// comes back as its French sentence; otherwise `joined` follows once the relay has admitted the
// worker, then `received` carries each client frame (the sender's player id, the message as
// sent; the host checks it) and `peer_left` a client the relay saw leave. A link that loses its
// transport, or whose authentication or join is refused, emits `failed` once with a French
// sentence and sends nothing more. `close` is called once at the end, whatever happened.
// Unreliable frames wait in the link until `flush_realtime` (once per frame), the newest of a
// type replacing an older one.
#pragma once

#include <string>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/record.hpp"
#include "engine/core/result.hpp"
#include "engine/core/signal.hpp"

namespace velkstra::game {

struct WorkerJob;

class MatchLink : public Node {
public:
    static constexpr double SNAPSHOT_SECONDS = 1.0 / 30.0;

    explicit MatchLink(std::string name) : Node(std::move(name)) {}

    virtual Result<bool> open(const WorkerJob& job) = 0;
    virtual void close() = 0;
    /// One message for several players: encoded once, sent to each.
    virtual void send_many(const std::vector<std::string>& pids, const Record& message, bool reliable) = 0;
    void send_to(const std::string& pid, const Record& message, bool reliable = true) {
        send_many(std::vector<std::string>{pid}, message, reliable);
    }
    virtual void flush_realtime() {}
    /// Seconds between two snapshots to these players (a slower link may negotiate a longer one).
    virtual double snapshot_interval(const std::vector<std::string>& /*pids*/) const { return SNAPSHOT_SECONDS; }

    Signal<> joined;
    Signal<std::string, Record> received;
    Signal<std::string> peer_left;
    Signal<std::string> failed;
};

}  // namespace velkstra::game
