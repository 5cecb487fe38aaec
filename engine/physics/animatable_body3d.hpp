// AnimatableBody3D: a kinematic body moved by code (set its global transform, typically once per
// fixed step before the world steps). The world turns each move into the velocity it implies
// over the step, and that velocity is what carries and pushes rigid bodies touching it: a car
// resting on a moving trailer travels with it through friction. Never sleeps.
#pragma once

#include "engine/physics/collision_object3d.hpp"

namespace velkstra {

class AnimatableBody3D : public CollisionObject3D {
public:
    explicit AnimatableBody3D(std::string name = "AnimatableBody3D") : CollisionObject3D(std::move(name)) {}
    Mode physics_mode() const override { return Mode::Kinematic; }

    // The velocity implied by the last step's move (zero before the first step or out of the tree).
    Vector3 linear_velocity() const;
    Vector3 angular_velocity() const;
};

}  // namespace velkstra
