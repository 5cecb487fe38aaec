// VehicleBody: the rigid body of every car. Each physics step, while the engine integrates it, it
// rebuilds `contact_samples` from the contacts of the step before (only those whose impulse
// reaches 1 N·s) and hands them to its impact cue. The driving model reads the rows in the next
// simulation step, so everything built on them (the tyre-contact fallback, deck impacts, the
// climbing assistance) works one step behind the wheel rays.
//
// A wheel contact is one on a cylinder collider: the model builders give a car cylinders for its
// wheels and for nothing else.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/physics/rigid_body3d.hpp"
#include "game/vehicles/contact_impact.hpp"

namespace velkstra::game {

struct ContactSample {
    Handle<CollisionObject3D> other;  // may be freed later: resolve before use
    Vector3 impulse;                  // N·s received during the step
    Vector3 point;                    // on the other collider, world
    Vector3 self_point;               // on this body, world
    Vector3 normal;                   // from the other collider into this body
    Vector3 angular_velocity;         // this body's, during the step
    bool wheel = false;
    int shape = -1;
    int other_shape = -1;
};

// The pedals a car's surface effects read (dust, spray, tyre marks).
struct CarPedals {
    bool gas = false;
    bool brake = false;
};

// What the parts of one car tell one another while it plays: each member is written by the part
// named beside it and read by the others in the same step or the next.
struct CarPlay {
    // Written by whoever drives the car (the driving model, the truck rig, a pursuer's drive);
    // none before its first step, after a reset, and on a guest, where pedals are not replicated.
    std::optional<CarPedals> pedals;
    // Counted up at each reset (a rescue, a restart): the surface effects break their trails.
    std::int64_t resets = 0;
    // 0..1, from ContactImpact: how hard the last impact shook the car; softens its grip.
    double impact_reaction = 0.0;
    // The serial of the last impact already shown (sparked, or a guest's baseline).
    std::int64_t impact_seen = 0;
    // From the car's Slipstream: others may draft behind it, its draft boost seconds left and
    // its charge 0..1.
    bool draft_road = false;
    double slipstream_boost = 0.0;
    double slipstream_charge = 0.0;
};

class VehicleBody : public RigidBody3D {
public:
    static constexpr double MIN_IMPULSE_SQUARED = 1.0;

    explicit VehicleBody(std::string name = "VehicleBody") : RigidBody3D(std::move(name)) {}

    std::vector<ContactSample> contact_samples;
    ContactImpact impact_state;
    CarPlay play;

    // What integrate_forces does each step; public so tools and tests can run it on demand.
    void sample_contacts(double step);
    // The rows `contact_samples` would hold, built now from the contacts the engine reported at
    // the end of its last step. Read after a step, they are that step's own contacts, where
    // `contact_samples` still holds the step before: the Coliseum's referee pairs them with the
    // velocities from before the step.
    std::vector<ContactSample> samples_of_last_step() const;
    // The same rows written over `rows` (emptied first), keeping its storage.
    void samples_of_last_step(std::vector<ContactSample>& rows) const;
    // The collider with this shape index is a wheel (a cylinder).
    bool is_wheel_shape(int shape) const;
    // The body's colliders in shape-index order (shape_nodes()), walked again only after the
    // body's subtree changed: the contacts of every step are matched against it.
    const std::vector<CollisionShape3D*>& colliders() const;

protected:
    void integrate_forces(double step) override;

private:
    mutable std::vector<CollisionShape3D*> colliders_;
    mutable std::uint64_t colliders_version_ = 0;
    mutable bool colliders_known_ = false;
};

}  // namespace velkstra::game
