// RelayMatchLink: the instance's MatchLink over the game server's realtime relay. It joins the
// job's match as its worker (device authentication with "QZ_WORKER_DEVICE_ID", the join with the
// job's `worker_token`, "worker_ready" as its first frame) and turns the relay's frames into what
// the instance hears: each human seat's "input" (checked by SlotInput::from_record) as
// `input_received`, a seat that left as `peer_left`, anything else as `received`.
//
// Snapshots go to every human seat unreliably, one shared frame per step; results reliably.
// The underlying link (`realtime()`) is the instance sessions' transport for everything else.
#pragma once

#include <string>
#include <vector>

#include "game/online/realtime_match_link.hpp"
#include "game/server/match_link.hpp"

namespace velkstra::game {

class RelayMatchLink : public MatchLink {
public:
    RelayMatchLink();

    /// Starts the authentication and join; a job the link cannot start from is refused at once
    /// ("no_identity"); later failures arrive through `failed` with the link's sentence.
    Result<bool> open(const WorkerJob& job) override;
    void close() override;
    void send_snapshot(const Record& snapshot) override;
    void send_result(const Record& result) override;

    RealtimeMatchLink& realtime() { return *link_; }
    /// The ids of the job's human seats, in seat order.
    const std::vector<std::string>& humans() const { return humans_; }

    Signal<std::string> peer_left;
    /// A message from a seat that is not its input (the sender's pid, the message).
    Signal<std::string, Record> received;
    /// The join completed.
    Signal<> joined;

private:
    RealtimeMatchLink* link_ = nullptr;
    std::vector<std::string> humans_;
};

}  // namespace velkstra::game
