// MatchLink: what a match-server instance speaks to its clients through. The instance opens it
// with its job, takes the seats' inputs from it and hands it snapshots and results; the link
// owns everything of the transport (the game server's realtime relay, its authentication and
// join), the instance none of it.
//
// Contract: `open` is called once, before the match starts; on a refusal the instance reports
// the reason and ends. After that, inputs arrive through `input_received` (the seat's pid and
// the input, already checked by SlotInput::from_record) in the frame they were heard, and a
// link that loses its transport emits `failed` once with a reason word; the instance then ends
// without a result. `close` is called once at the end, whatever happened; nothing is sent after.
#pragma once

#include <string>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/record.hpp"
#include "engine/core/result.hpp"
#include "engine/core/signal.hpp"
#include "game/match/slot_input.hpp"
#include "game/session/match_transport.hpp"

namespace velkstra::game {

struct WorkerJob;

class MatchLink : public Node {
public:
    explicit MatchLink(std::string name) : Node(std::move(name)) {}

    /// Joins the job's match; a refusal carries its reason word.
    virtual Result<bool> open(const WorkerJob& job) = 0;
    virtual void close() = 0;
    /// A snapshot of the match for every client (realtime: a newer one replaces it).
    virtual void send_snapshot(const Record& snapshot) = 0;
    /// The match's final result (reliable).
    virtual void send_result(const Record& result) = 0;

    /// A seat's input: the seat's pid, then the input.
    Signal<std::string, SlotInput> input_received;
    /// The transport is lost for good: the reason word.
    Signal<std::string> failed;

    // A Coliseum or Fugitif match speaks the mode session's messages through the link's
    // message channel instead: the seats address the instance as MatchTransport::SERVER, the
    // instance addresses each seat by its pid. Null from a link that carries King matches only.
    virtual MatchTransport* mode_transport() { return nullptr; }
    /// The spacing of snapshots the relay asked for these seats (1/30 s unless it negotiated less).
    virtual double snapshot_interval(const std::vector<std::string>& /*pids*/) const { return 1.0 / 30.0; }
    /// A seat's client left the match: its pid.
    Signal<std::string> peer_left;
};

}  // namespace velkstra::game
