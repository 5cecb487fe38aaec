// RigidBody3D: a body the physics engine moves. Each fixed step the world, in the order bodies
// joined it: calls integrate_forces(step) of every awake, unfrozen body (its state and the
// contact rows of the previous step are readable there, and forces applied there or earlier in
// the step count for this step only), applies damping, steps Bullet once, then writes each
// simulated pose into the node's global transform and rebuilds the contact rows.
//
// Damping is linear in the step, v *= max(0, 1 − step × damp), so values above 1 (an angular
// damping of 1.6) mean what they say. Forces and impulses wake a sleeping body. Setting the
// node's transform teleports the body. Inertia comes from the shapes: the mass is shared among
// them by the volume of their bounds, and each shape's principal moments are moved to the
// centre of mass (the diagonal of the resulting tensor is used). Triangle-soup shapes take no
// mass and do not collide with other triangle soups; give moving bodies convex shapes.
#pragma once

#include <vector>

#include "engine/physics/body_contact.hpp"
#include "engine/physics/collision_object3d.hpp"

namespace velkstra {

class RigidBody3D : public CollisionObject3D {
public:
    enum class FreezeMode { Static, Kinematic };
    enum class CenterOfMassMode { Auto, Custom };

    explicit RigidBody3D(std::string name = "RigidBody3D") : CollisionObject3D(std::move(name)) {}

    Mode physics_mode() const override;

    // --- mass ---
    float mass() const { return mass_; }
    void set_mass(float mass);  // clamped to at least 0.001 kg
    // Auto puts the centre of mass at the body's origin.
    CenterOfMassMode center_of_mass_mode() const { return com_mode_; }
    void set_center_of_mass_mode(CenterOfMassMode mode);
    // In the body's frame; setting it switches the mode to Custom.
    Vector3 center_of_mass() const { return com_mode_ == CenterOfMassMode::Custom ? com_ : Vector3{}; }
    void set_center_of_mass(const Vector3& local);
    Vector3 center_of_mass_world() const { return to_global(center_of_mass()); }
    // Principal moments of inertia about the centre of mass (body axes), as computed from the shapes.
    Vector3 inertia() const;

    // --- damping and gravity ---
    float linear_damp() const { return linear_damp_; }
    void set_linear_damp(float damp);
    float angular_damp() const { return angular_damp_; }
    void set_angular_damp(float damp);
    float gravity_scale() const { return gravity_scale_; }
    void set_gravity_scale(float scale);

    // --- freeze and sleep ---
    bool is_freeze_enabled() const { return freeze_; }
    void set_freeze_enabled(bool freeze);
    FreezeMode freeze_mode() const { return freeze_mode_; }
    void set_freeze_mode(FreezeMode mode);
    bool is_sleeping() const;
    void set_sleeping(bool sleeping);
    bool can_sleep() const { return can_sleep_; }
    void set_can_sleep(bool can_sleep);
    bool is_continuous_collision_detection() const { return ccd_; }
    void set_continuous_collision_detection(bool on);

    // --- velocity ---
    Vector3 linear_velocity() const;
    void set_linear_velocity(const Vector3& v);
    Vector3 angular_velocity() const;
    void set_angular_velocity(const Vector3& w);
    // Velocity of the body's material at a world point.
    Vector3 velocity_at(const Vector3& world_point) const;

    // --- forces (this step only) and impulses ---
    void apply_central_force(const Vector3& force);
    // `offset` is the point of application minus the body's origin, in world axes.
    void apply_force(const Vector3& force, const Vector3& offset);
    void apply_torque(const Vector3& torque);
    void apply_central_impulse(const Vector3& impulse);
    void apply_impulse(const Vector3& impulse, const Vector3& offset);
    void apply_torque_impulse(const Vector3& impulse);

    // --- contacts ---
    bool is_contact_monitor_enabled() const { return contact_monitor_; }
    void set_contact_monitor(bool on);
    int max_contacts_reported() const { return max_contacts_; }
    void set_max_contacts_reported(int count);
    // The contact rows of the last step, in the engine's order, at most max_contacts_reported.
    const std::vector<BodyContact>& contacts() const { return contacts_; }
    int contact_count() const { return static_cast<int>(contacts_.size()); }
    // The distinct colliders of contacts(), in first-contact order (still-live ones only).
    std::vector<CollisionObject3D*> colliding_bodies() const;

protected:
    // Called once per fixed step before the engine steps, for an awake, unfrozen body in the tree.
    virtual void integrate_forces(double step) {}

private:
    friend struct physics_detail::WorldAccess;

    float mass_ = 1.0f;
    CenterOfMassMode com_mode_ = CenterOfMassMode::Auto;
    Vector3 com_;
    float linear_damp_ = 0.0f;
    float angular_damp_ = 0.0f;
    float gravity_scale_ = 1.0f;
    bool freeze_ = false;
    FreezeMode freeze_mode_ = FreezeMode::Static;
    bool sleeping_ = false;
    bool can_sleep_ = true;
    bool ccd_ = false;
    bool contact_monitor_ = false;
    int max_contacts_ = 0;
    // Held here while the body is out of the world.
    Vector3 linear_velocity_;
    Vector3 angular_velocity_;
    std::vector<BodyContact> contacts_;
};

}  // namespace velkstra
