// RelayStandInLink: a stand-in for the worker's realtime link to the game server's relay, for
// runs without one and for tests. Like the real link it needs a worker identity in
// "QZ_WORKER_DEVICE_ID" (never logged), and refuses to open without one; it then counts as
// joined at once. Nobody can reach the instance through it: what the host sends is kept
// (`sent`), and `deliver`, `drop` and `fail` play a client's frame, a client leaving and a lost
// transport as the relay would.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "game/server/match_link.hpp"

namespace velkstra::game {

class RelayStandInLink : public MatchLink {
public:
    static constexpr const char* DEVICE_VARIABLE = "QZ_WORKER_DEVICE_ID";

    RelayStandInLink() : MatchLink("RelayStandInLink") {}

    Result<bool> open(const WorkerJob& job) override;
    void close() override { closed = true; }
    void send_many(const std::vector<std::string>& pids, const Record& message, bool reliable) override;
    void flush_realtime() override { ++flushes; }

    void drop(const std::string& pid) { report_peer_left(pid); }
    void fail(const std::string& reason) { report_failed(reason); }

    struct Sent {
        std::vector<std::string> to;
        Record message;
        bool reliable = true;
    };
    std::vector<Sent> sent;
    /// Where the worker identity is read (the environment unless a test gives its own).
    std::function<std::string()> device_id;
    bool opened = false;
    bool closed = false;
    int flushes = 0;
};

}  // namespace velkstra::game
