// Generic6DOFJoint3D: ties body A to body B (or to the world when B is unset) at this node's
// global transform. Each of the three linear and three angular axes (of the joint's frame) is
// limited to [lower, upper] when its limit is on (lower > upper or limit off frees the axis);
// by default every axis is locked at 0. Springs pull an axis towards its equilibrium.
// The joint is made once both bodies are in the world, keeping the relative placement they had
// then; by default the two bodies no longer collide with each other.
#pragma once

#include <array>

#include "engine/core/node3d.hpp"
#include "engine/physics/shape3d.hpp"

namespace velkstra {

class CollisionObject3D;
class PhysicsWorld;

namespace physics_detail {
struct JointState;
struct WorldAccess;
}

class Generic6DOFJoint3D : public Node3D {
public:
    explicit Generic6DOFJoint3D(std::string name = "Generic6DOFJoint3D");
    ~Generic6DOFJoint3D() override;

    void set_body_a(CollisionObject3D* body);
    void set_body_b(CollisionObject3D* body);
    ObjectId body_a() const { return body_a_; }
    ObjectId body_b() const { return body_b_; }

    struct AxisSettings {
        bool limit_enabled = true;
        float lower = 0.0f;
        float upper = 0.0f;
        bool spring_enabled = false;
        float stiffness = 0.0f;
        float damping = 0.0f;
        float equilibrium = 0.0f;
    };
    const AxisSettings& linear_axis(Axis axis) const { return linear_[index(axis)]; }
    const AxisSettings& angular_axis(Axis axis) const { return angular_[index(axis)]; }
    void set_linear_axis(Axis axis, const AxisSettings& settings);
    void set_angular_axis(Axis axis, const AxisSettings& settings);
    void set_linear_limit(Axis axis, float lower, float upper);
    void set_angular_limit(Axis axis, float lower, float upper);

    bool exclude_nodes_from_collision() const { return exclude_collision_; }
    void set_exclude_nodes_from_collision(bool exclude);

    // True once the joint acts in the world.
    bool is_active() const;

protected:
    void engine_enter_tree() override;
    void engine_exit_tree() override;

private:
    friend struct physics_detail::WorldAccess;
    static int index(Axis axis) { return static_cast<int>(axis); }
    void changed();

    ObjectId body_a_;
    ObjectId body_b_;
    std::array<AxisSettings, 3> linear_{};
    std::array<AxisSettings, 3> angular_{};
    bool exclude_collision_ = true;
    PhysicsWorld* world_ = nullptr;
    std::unique_ptr<physics_detail::JointState> state_;
};

}  // namespace velkstra
