// What the matchmaking queue needs of the friends-group service (the node "OnlineFriends" under
// the scene root, which implements this): whether the selected pilot is in a group, the group's
// launch record for that pilot, and the pilot and account the group runs under. The service
// lives in a higher layer, so the queue sees it only through this face.
#pragma once

#include <string>

#include "engine/core/record.hpp"

namespace velkstra::game {

class AccountService;

class SearchGroup {
public:
    static constexpr const char* NODE_NAME = "OnlineFriends";

    virtual ~SearchGroup() = default;
    virtual bool has_group() const = 0;
    /// A copy of the group's launch record (a PartyLaunch) meant for the bound pilot, else {}.
    virtual Record launch() const = 0;
    /// The cloud pilot bound to the group, and its local pilot.
    virtual std::string group_pilot() const = 0;
    virtual std::string group_profile() const = 0;
    /// The account service the group's requests go through (may be null before it is ready).
    virtual AccountService* group_account() const = 0;
};

}  // namespace velkstra::game
