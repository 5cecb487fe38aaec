// Reaches a room session's roster and host part where a test fixture sets its members, options
// and join requests without real guests (the lobby's rows drawn from them).
#pragma once

#include <string>
#include <vector>

#include "game/network/room_session.hpp"

namespace velkstra::game {

struct RoomSessionAccess {
    // The roster a lobby screen draws, set as a fixture.
    static Record& members(RoomSession& session) { return session.lobby_.members_; }
    static Record& options(RoomSession& session) { return session.lobby_.options_; }
    static void request(RoomSession& session, const std::string& link, const Record& profile) {
        session.host_.request(link, profile, 0.0);
    }
    static void clear_requests(RoomSession& session) {
        std::vector<std::string> links;
        for (const auto& [link, request] : session.host_.requests()) links.push_back(link);
        for (const auto& link : links) session.host_.forget_request(link);
    }
};

}  // namespace velkstra::game
