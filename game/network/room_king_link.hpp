// RoomKingLink: the room's host as the MatchTransport of its King rounds. A King round's texts
// are room messages themselves (a Coliseum or Fugitif round's travel wrapped, see
// room_match_transport): ids are member pids, each reached through its member's link; a pid
// without one is skipped. One text for several members goes as one batch, as the room's own
// broadcasts do, so it is encoded once.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/record.hpp"
#include "game/session/match_transport.hpp"

namespace velkstra::game {

class RoomKingLink : public MatchTransport {
public:
    std::function<std::string()> local;                       ///< this phone's pid
    std::function<std::string(const std::string& pid)> link_of;  ///< the member's link; "" for none
    // What the room's transport does with the texts.
    std::function<void(const std::string& link, const Record& message, bool reliable)> send_one;
    std::function<void(const std::vector<std::string>& links, const Record& message, bool reliable)> send_batch;
    std::function<void()> flush;

    std::string local_id() const override { return local ? local() : std::string(); }
    void send_to(const std::string& pid, const Record& message, bool reliable = true) override {
        const std::string link = link_of ? link_of(pid) : std::string();
        if (!link.empty() && send_one) send_one(link, message, reliable);
    }
    void send_many(const std::vector<std::string>& pids, const Record& message, bool reliable) override {
        std::vector<std::string> links;
        const std::string self = local_id();
        for (const std::string& pid : pids) {
            const std::string link = pid == self || !link_of ? std::string() : link_of(pid);
            if (!link.empty()) links.push_back(link);
        }
        if (!links.empty() && send_batch) send_batch(links, message, reliable);
    }
    void flush_realtime() override {
        if (flush) flush();
    }
};

}  // namespace velkstra::game
