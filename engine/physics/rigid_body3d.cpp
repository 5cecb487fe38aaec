/*
 * Holds a rigid body's settings, velocities and contact rows, and passes them to its Bullet body
 * while that body is in a world. Mass, centre of mass and freezing change how the body is built,
 * so their setters mark it for a rebuild, whereas gravity scale, velocity and sleep reach Bullet
 * directly. The stored velocities answer while no simulated body does, and the world saves
 * Bullet's values into them when the body leaves. Forces and impulses go through force_target; the
 * contact rows are filled by PhysicsWorld::physics_step.
 */
#include "engine/physics/rigid_body3d.hpp"

#include <algorithm>
#include <cmath>

#include "engine/physics/detail/bullet_state.hpp"
#include "engine/physics/physics_world.hpp"

namespace velkstra {

using namespace physics_detail;

namespace {

float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

// The Bullet body while the node is in a world (it may be waiting for a rebuild).
btRigidBody* live_body(const RigidBody3D& body) {
    const auto& s = WorldAccess::state(const_cast<RigidBody3D&>(body));
    return s && s->body && s->in_world ? s->body.get() : nullptr;
}

// Forces and impulses act only on a simulated body, and wake it; non-finite input is dropped
// so that one bad value cannot poison the world.
btRigidBody* force_target(const RigidBody3D& body, bool input_finite) {
    // With no simulated body the call is dropped, not queued: a force applied before the body is
    // built has no later effect.
    btRigidBody* b = live_body(body);
    if (!b || !input_finite || body.physics_mode() != CollisionObject3D::Mode::Rigid) return nullptr;
    b->activate(true);
    return b;
}

}  // namespace


CollisionObject3D::Mode RigidBody3D::physics_mode() const {
    if (!freeze_) return Mode::Rigid;
    return freeze_mode_ == FreezeMode::Static ? Mode::Static : Mode::Kinematic;
}

void RigidBody3D::set_mass(float mass) {
    // The finite check comes first because std::max would let infinity through. NaN gives 1, while
    // 0 or a negative mass gives 0.001, so the mass is never zero, which Bullet takes to mean
    // static.
    mass_ = std::max(0.001f, finite_or(mass, 1.0f));
    mark_rebuild();
}

void RigidBody3D::set_center_of_mass_mode(CenterOfMassMode mode) {
    com_mode_ = mode;
    mark_rebuild();
}

void RigidBody3D::set_center_of_mass(const Vector3& local) {
    if (!local.is_finite()) return;
    com_ = local;
    com_mode_ = CenterOfMassMode::Custom;
    mark_rebuild();
}

// Until the body has a state this answers with the inertia of a solid unit cube, mass / 6 about
// each axis: a mass of 3 gives 0.5.
Vector3 RigidBody3D::inertia() const { return state() ? state()->inertia : Vector3(1, 1, 1) * (mass_ / 6.0f); }

// No rebuild is needed, since the world reads the damping at each step and scales the velocity by
// max(0, 1 - dt * damp). A damp of 6 at 1/60 s keeps 0.9 of it; a negative damp would speed the
// body up, hence the clamp.
void RigidBody3D::set_linear_damp(float damp) { linear_damp_ = std::max(0.0f, finite_or(damp, 0.0f)); }
void RigidBody3D::set_angular_damp(float damp) { angular_damp_ = std::max(0.0f, finite_or(damp, 0.0f)); }

void RigidBody3D::set_gravity_scale(float scale) {
    gravity_scale_ = finite_or(scale, 1.0f);
    if (btRigidBody* b = live_body(*this); b && world()) {
        b->setGravity(to_bt(world()->gravity() * gravity_scale_));
        b->activate(true);
    }
}

void RigidBody3D::set_freeze_enabled(bool freeze) {
    if (freeze == freeze_) return;
    freeze_ = freeze;
    mark_rebuild();
}

void RigidBody3D::set_freeze_mode(FreezeMode mode) {
    if (mode == freeze_mode_) return;
    freeze_mode_ = mode;
    // The mode matters only while frozen; otherwise it is just stored for the next freeze.
    if (freeze_) mark_rebuild();
}

bool RigidBody3D::is_sleeping() const {
    if (btRigidBody* b = live_body(*this)) return b->getActivationState() == ISLAND_SLEEPING;
    return sleeping_;
}

void RigidBody3D::set_sleeping(bool sleeping) {
    // A body that may not sleep turns the request into a wake-up. Without a live body the flag
    // stays set as a pending request, which WorldAccess::take_sleep_request reads and clears.
    sleeping_ = sleeping && can_sleep_;
    btRigidBody* b = live_body(*this);
    if (!b || physics_mode() != Mode::Rigid) return;
    if (sleeping_) {
        // The velocities are zeroed first, so a later wake-up does not resume the old motion.
        b->setLinearVelocity(btVector3(0, 0, 0));
        b->setAngularVelocity(btVector3(0, 0, 0));
        b->forceActivationState(ISLAND_SLEEPING);
    } else {
        b->activate(true);
    }
}

void RigidBody3D::set_can_sleep(bool can_sleep) {
    if (can_sleep == can_sleep_) return;
    can_sleep_ = can_sleep;
    if (!can_sleep) sleeping_ = false;
    mark_rebuild();
}

void RigidBody3D::set_continuous_collision_detection(bool on) {
    if (on == ccd_) return;
    ccd_ = on;
    mark_rebuild();
}

// A frozen body does not move under the solver: it reads back the velocity it was last given
// (a replica told where its original goes), as one out of the world does.
Vector3 RigidBody3D::linear_velocity() const {
    if (btRigidBody* b = live_body(*this); b && physics_mode() == Mode::Rigid) return from_bt(b->getLinearVelocity());
    return linear_velocity_;
}

void RigidBody3D::set_linear_velocity(const Vector3& v) {
    if (!v.is_finite()) return;
    linear_velocity_ = v;
    if (btRigidBody* b = live_body(*this); b && physics_mode() == Mode::Rigid) {
        b->setLinearVelocity(to_bt(v));
        // Setting a zero velocity does not wake a sleeping body.
        if (v.length_squared() > 0.0f) b->activate(true);
    }
}

Vector3 RigidBody3D::angular_velocity() const {
    if (btRigidBody* b = live_body(*this); b && physics_mode() == Mode::Rigid) return from_bt(b->getAngularVelocity());
    return angular_velocity_;
}

void RigidBody3D::set_angular_velocity(const Vector3& w) {
    if (!w.is_finite()) return;
    angular_velocity_ = w;
    if (btRigidBody* b = live_body(*this); b && physics_mode() == Mode::Rigid) {
        b->setAngularVelocity(to_bt(w));
        if (w.length_squared() > 0.0f) b->activate(true);
    }
}

Vector3 RigidBody3D::velocity_at(const Vector3& world_point) const {
    // Spin adds angular velocity × arm, the arm starting at the centre of mass: turning at (0, 2,
    // 0), a point 3 along +x gains (0, 0, -6).
    return linear_velocity() + angular_velocity().cross(world_point - center_of_mass_world());
}


void RigidBody3D::apply_central_force(const Vector3& force) {
    btRigidBody* b = force_target(*this, force.is_finite());
    if (!b) return;
    b->applyCentralForce(to_bt(force));
}

void RigidBody3D::apply_force(const Vector3& force, const Vector3& offset) {
    btRigidBody* b = force_target(*this, force.is_finite() && offset.is_finite());
    if (!b) return;
    // The offset starts at the node's origin in world axes, but Bullet wants it from the centre of
    // mass. In an unrotated body with its centre at (0, -0.5, 0), a zero offset becomes (0, 0.5,
    // 0). The basis is orthonormalized so that node scale does not stretch the arm.
    const Vector3 from_com = offset - global_transform().basis.orthonormalized().xform(center_of_mass());
    b->applyForce(to_bt(force), to_bt(from_com));
}

void RigidBody3D::apply_torque(const Vector3& torque) {
    btRigidBody* b = force_target(*this, torque.is_finite());
    if (!b) return;
    b->applyTorque(to_bt(torque));
}

void RigidBody3D::apply_central_impulse(const Vector3& impulse) {
    btRigidBody* b = force_target(*this, impulse.is_finite());
    if (!b) return;
    b->applyCentralImpulse(to_bt(impulse));
}

void RigidBody3D::apply_impulse(const Vector3& impulse, const Vector3& offset) {
    btRigidBody* b = force_target(*this, impulse.is_finite() && offset.is_finite());
    if (!b) return;
    const Vector3 from_com = offset - global_transform().basis.orthonormalized().xform(center_of_mass());
    b->applyImpulse(to_bt(impulse), to_bt(from_com));
}

void RigidBody3D::apply_torque_impulse(const Vector3& impulse) {
    btRigidBody* b = force_target(*this, impulse.is_finite());
    if (!b) return;
    b->applyTorqueImpulse(to_bt(impulse));
}

void RigidBody3D::set_contact_monitor(bool on) {
    contact_monitor_ = on;
    // The step clears rows only for monitoring bodies, so old ones would otherwise linger.
    if (!on) contacts_.clear();
}

void RigidBody3D::set_max_contacts_reported(int count) {
    max_contacts_ = std::max(0, count);
    if (static_cast<int>(contacts_.size()) > max_contacts_) contacts_.resize(static_cast<std::size_t>(max_contacts_));
}

std::vector<CollisionObject3D*> RigidBody3D::colliding_bodies() const {
    std::vector<CollisionObject3D*> out;
    for (const BodyContact& c : contacts_) {
        CollisionObject3D* other = c.other.get();
        // A body touching at several points has several rows but is listed once, in order of first
        // contact; handles that yield null are skipped.
        if (other && std::find(out.begin(), out.end(), other) == out.end()) out.push_back(other);
    }
    return out;
}

}  // namespace velkstra
