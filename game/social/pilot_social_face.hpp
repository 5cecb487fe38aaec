// PilotSocialFace: what the menu pages read of the pilot social node, the node named
// "PilotSocial" under the scene root that the social service adds. The home page shows its
// notice count; the statistics page checks a friend comparison against its binding (account,
// generation, pilot) and leaves the comparison when the binding changes. Until the social
// service exists no such node is in the tree: no notices, no comparison.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"

namespace velkstra::game {

class PilotSocialFace : public Node {
public:
    static constexpr const char* NODE_NAME = "PilotSocial";
    PilotSocialFace() : Node(NODE_NAME) {}

    // The account's user id, "" without a session.
    virtual std::string uid() const = 0;
    // Unread notices of the bound pilot (0 when refused, signed out or bound to another pilot).
    virtual int notification_count() const = 0;

    std::int64_t generation = 0;
    std::string profile_id;            // the local pilot the lists belong to
    std::string pilot_id;              // its cloud pilot id
    bool fresh = false;
    std::vector<std::string> friends;  // cloud pilot ids of the friends
    Signal<> changed;
};

// The node under the root of `tree`'s node, or null.
PilotSocialFace* pilot_social(const Node& any);

}  // namespace velkstra::game
