// Which rival on the deck a bot attacks. The best-scored rival (its deck hold, weighted by level,
// against its distance) must stay best for the level's reaction time before it is selected; a
// selected rival stays selected while it is on the deck until another has been best that long.
// References are non-owning handles: a removed car simply lapses.
#pragma once

#include "engine/core/object.hpp"

namespace velkstra {
class RigidBody3D;
}

namespace velkstra::game {

class GameScene;

class BotAwareness {
public:
    Handle<RigidBody3D> candidate;
    Handle<RigidBody3D> selected;
    double noticed = 0.0;

    void reset();
    void update(const GameScene& scene, const RigidBody3D& body, int level, double dt);
    // The selected rival, null when none (or it is gone).
    RigidBody3D* threat() const;
};

}  // namespace velkstra::game
