// One contact row of a rigid body's last physics step, as seen from that body ("self").
#pragma once

#include "engine/core/object.hpp"
#include "engine/math/vector3.hpp"

namespace velkstra {

class CollisionObject3D;

struct BodyContact {
    // The collider touched; may be freed later, so resolve it before use.
    Handle<CollisionObject3D> other;
    // Impulse this body received at the contact during the step (N·s): normal and friction parts.
    Vector3 impulse;
    // Contact position on the other collider, world space.
    Vector3 point;
    // Contact position on this body, world space.
    Vector3 self_point;
    // Contact normal from the other collider into this body (up for a body resting on the ground).
    Vector3 normal;
    // Signed separation at the contact (negative when penetrating), metres.
    float distance = 0.0f;
    // The other collider's velocities after the step (its own velocity at `point` is
    // other_linear_velocity + other_angular_velocity × (point − its centre of mass)).
    Vector3 other_linear_velocity;
    Vector3 other_angular_velocity;
    // Shape indices (see CollisionShape3D) of this body's and the other collider's shapes.
    int shape = -1;
    int other_shape = -1;
};

}  // namespace velkstra
