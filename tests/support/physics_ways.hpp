// The two ways a world can step: on the physics fast path (every world's default, whose bits the
// seeded-round hash pins hold) and on Bullet's own code. A round run both ways must stay sound
// either way; only the fast path keeps the pinned hashes.
#pragma once

#include <gtest/gtest.h>

#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body3d.hpp"

namespace velkstra::test_support {

// The worlds made while it lives step the way asked; the setting before comes back with its end.
class PhysicsWay {
public:
    explicit PhysicsWay(bool fast_path) : before_(PhysicsWorld::fast_path_default()) {
        PhysicsWorld::set_fast_path_default(fast_path);
    }
    ~PhysicsWay() { PhysicsWorld::set_fast_path_default(before_); }
    PhysicsWay(const PhysicsWay&) = delete;
    PhysicsWay& operator=(const PhysicsWay&) = delete;

    static const char* name(bool fast_path) { return fast_path ? "on the fast path" : "on Bullet's own code"; }

private:
    bool before_;
};

// Far above any car's top speed, boosted or thrown: only a step gone wrong reaches it.
inline constexpr float SANE_SPEED = 90.0f;

// What any sound step leaves a body with: a finite pose and velocities, and a sane speed.
inline ::testing::AssertionResult physically_sound(const RigidBody3D& body) {
    if (!body.global_transform().is_finite()) return ::testing::AssertionFailure() << "pose not finite";
    const Vector3 linear = body.linear_velocity(), angular = body.angular_velocity();
    if (!linear.is_finite() || !angular.is_finite()) return ::testing::AssertionFailure() << "velocity not finite";
    if (linear.length() > SANE_SPEED) return ::testing::AssertionFailure() << "speed " << linear.length() << " m/s";
    return ::testing::AssertionSuccess();
}

}  // namespace velkstra::test_support
