// RelayStandInLink: a stand-in for the realtime link to the game server's relay, which is not
// built yet. It opens at once and says so in one log line; nobody can reach the instance
// through it, so every seat is driven by its bot. What the instance sends is only counted (the
// last snapshot and the result kept), and `deliver` hands the instance a seat's input as the
// relay would: tests script the players through it.
//
// The real link needs: device authentication with "QZ_WORKER_DEVICE_ID", the join of the job's
// `match_id` with the metadata `worker_token`, the "worker_ready" announcement, the relay's
// frames read into seat inputs (each checked by SlotInput::from_record) and `failed` emitted with
// the relay's reason words.
#pragma once

#include <cstdint>
#include <string>

#include "game/server/match_link.hpp"

namespace velkstra::game {

class RelayStandInLink : public MatchLink {
public:
    RelayStandInLink() : MatchLink("RelayStandInLink") {}

    Result<bool> open(const WorkerJob& job) override;
    void close() override { closed = true; }
    void send_snapshot(const Record& snapshot) override;
    void send_result(const Record& result) override;

    /// A seat's input as the relay would deliver it (tests and scripted runs).
    void deliver(const std::string& pid, const SlotInput& input) { input_received.emit(pid, input); }

    std::uint64_t snapshots_sent = 0;
    Record last_snapshot = Record::object();
    Record result = Record::object();
    bool opened = false;
    bool closed = false;
};

}  // namespace velkstra::game
