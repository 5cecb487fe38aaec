// Reaches a room session's host part where a test fixture sets its join requests without a real
// guest asking (the lobby's request rows drawn from them).
#pragma once

#include <string>
#include <vector>

#include "game/network/room_session.hpp"

namespace velkstra::game {

struct RoomSessionAccess {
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
