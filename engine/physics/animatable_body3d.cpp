/*
 * Reads the velocities Bullet holds for the body and converts them to engine vectors, answering
 * zero while there is no state, no body or it is outside the world.
 */
#include "engine/physics/animatable_body3d.hpp"

#include "engine/physics/detail/bullet_state.hpp"

namespace velkstra {

using namespace physics_detail;

Vector3 AnimatableBody3D::linear_velocity() const {
    const BodyState* s = state();
    return s && s->body && s->in_world ? from_bt(s->body->getLinearVelocity()) : Vector3{};
}

Vector3 AnimatableBody3D::angular_velocity() const {
    const BodyState* s = state();
    return s && s->body && s->in_world ? from_bt(s->body->getAngularVelocity()) : Vector3{};
}

}  // namespace velkstra
