// The online room link of the room transport, backed by the private online room transport over
// the game server's route for private rooms. Installed by `install()` (the room session does it),
// so the room transport makes one at each online open.
#pragma once

#include "game/room/online_room_link.hpp"

namespace velkstra::game {

class PrivateRoomTransport;

class PrivateRoomLink : public OnlineRoomLink {
public:
    explicit PrivateRoomLink(std::shared_ptr<TrafficMetrics> traffic);
    static void install();

    void open(std::string_view endpoint, bool create, std::string_view key) override;
    bool send_to(const std::string& recipient, const Record& message, bool reliable, Record& encoded) override;
    bool send_many(const std::vector<std::string>& recipients, const Record& message, bool reliable, Record& encoded) override;
    void disconnect_peer(const std::string& peer) override;
    void close() override;
    std::string invitation_endpoint() const override;

    PrivateRoomTransport* backend = nullptr;
};

}  // namespace velkstra::game
