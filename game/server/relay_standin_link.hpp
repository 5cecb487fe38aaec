// RelayStandInLink: a stand-in for the realtime link to the game server's relay, which is not
// built yet. It opens at once and says so in one log line; nobody can reach the instance
// through it, so every seat is driven by its bot. What the instance sends is only counted (the
// last snapshot and the result kept), and `deliver` hands the instance a seat's input as the
// relay would: tests script the players through it. A Coliseum or Fugitif match speaks through
// `transport`, which keeps what the host sends in `sent`; tests deliver the seats' messages to it.
//
// The real link needs: device authentication with "QZ_WORKER_DEVICE_ID", the join of the job's
// `match_id` with the metadata `worker_token`, the "worker_ready" announcement, the relay's
// frames read into seat inputs (each checked by SlotInput::from_record) and `failed` emitted with
// the relay's reason words.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/server/match_link.hpp"

namespace velkstra::game {

class RelayStandInLink : public MatchLink {
public:
    class Transport : public MatchTransport {
    public:
        struct Sent {
            std::string to;
            Record message;
            bool reliable = true;
        };
        std::string local_id() const override { return SERVER; }
        void send_to(const std::string& id, const Record& message, bool reliable = true) override {
            sent.push_back({id, message, reliable});
        }
        std::vector<Sent> sent;
    };

    RelayStandInLink() : MatchLink("RelayStandInLink") {}

    Result<bool> open(const WorkerJob& job) override;
    void close() override { closed = true; }
    void send_snapshot(const Record& snapshot) override;
    void send_result(const Record& result) override;
    MatchTransport* mode_transport() override { return &transport; }

    /// A seat's input as the relay would deliver it (tests and scripted runs).
    void deliver(const std::string& pid, const SlotInput& input) { input_received.emit(pid, input); }

    std::uint64_t snapshots_sent = 0;
    Record last_snapshot = Record::object();
    Record result = Record::object();
    bool opened = false;
    bool closed = false;
    Transport transport;
};

}  // namespace velkstra::game
