// SurfaceEffects: the node a view attaches to a round for what the wheels throw up and leave
// behind (the drawn one is world_view/surface_effects). A round never makes one and reads
// nothing of it; a mirror whose cars stand frozen between snapshots steps it with the motion it
// was sent, so the sprays follow the cars as they move on the host.
#pragma once

#include <functional>
#include <string>

#include "engine/core/node3d.hpp"
#include "engine/core/object.hpp"
#include "engine/math/vector3.hpp"

namespace velkstra {
class RigidBody3D;
}  // namespace velkstra

namespace velkstra::game {

class GameScene;

class SurfaceEffects : public Node3D {
public:
    // A body's motion as `step` reads it; a replica's frozen bodies report none of their own and
    // pass the motion they were sent.
    struct BodyMotion {
        Vector3 linear, angular;
    };
    using MotionSource = std::function<BodyMotion(const RigidBody3D&)>;

    explicit SurfaceEffects(std::string name) : Node3D(std::move(name)) {}

    // One frame of the effects over the scene's cars (their own motion unless `motion_of` says).
    virtual void step(const GameScene& scene, double delta, const MotionSource& motion_of = {}) = 0;
};

}  // namespace velkstra::game
