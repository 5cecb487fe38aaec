// RelayMatchLink: the instance's MatchLink over the game server's realtime relay, the realtime
// match link joined as the match's worker (device authentication with "QZ_WORKER_DEVICE_ID",
// the join with the job's `worker_token`, "worker_ready" as its first frame). What the relay
// negotiates (batching, the codec and state peers, the snapshot source) stays in the link: the
// host sees player ids, whole messages, the transport's reports and `snapshot_interval`.
#pragma once

#include <string>
#include <vector>

#include "game/online/realtime_match_link.hpp"
#include "game/server/match_link.hpp"

namespace velkstra::game {

class RelayMatchLink : public MatchLink {
public:
    RelayMatchLink();

    /// Starts the authentication and join; without a device identity it is refused at once.
    Result<bool> open(const WorkerJob& job) override;
    void close() override;
    void send_many(const std::vector<std::string>& pids, const Record& message, bool reliable) override;
    void flush_realtime() override;
    double snapshot_interval(const std::vector<std::string>& pids) const override;

    RealtimeMatchLink& realtime() { return *link_; }

private:
    RealtimeMatchLink* link_ = nullptr;
};

}  // namespace velkstra::game
