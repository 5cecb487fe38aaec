// ArenaCar: one car of a Coliseum round as the rule modules read it in a fixed step — its pose,
// mass, velocities and the contacts of the last physics step, with each contact's other object
// already resolved by the arena into what the rules need to know about it.
//
// The rules (combat, walls, Titan roll-overs, falls, the shield's risk test) are pure functions
// of these values, so they are tested with hand-made cars and run the same on every device.
// Vectors are world-space unless named local.
#pragma once

#include <vector>

#include "engine/math/basis.hpp"
#include "engine/math/vector3.hpp"

namespace velkstra::game {

// What the other object of a contact is, as far as the rules care.
enum class ContactOther {
    none,             // freed, unknown, or a body no rule reads
    car,              // a car of this round (`other_slot`)
    vehicle,          // a car body that is not in this round's list
    boundary,         // the arena's continuous wall (the body marked coliseum_boundary)
    promontoire_wall, // a plateau or ramp shape of the ground while the promontoire stands
    ground,           // any other shape of the arena's ground body
};

struct ArenaContact {
    ContactOther other = ContactOther::none;
    int other_slot = -1;
    Vector3 impulse;     // N·s received by this car
    Vector3 point;       // on the other object
    Vector3 self_point;  // on this car
    Vector3 normal;      // from the other object into this car
    bool has_normal = true;
    bool wheel = false;  // this car's own shape in the contact is a wheel
    int shape = -1;      // this car's own shape index
};

struct ArenaCar {
    int slot = 0;
    int model = 0;
    double roof_height = 1.0;
    double mass = 1000.0;
    Basis basis;              // orientation
    Vector3 position;         // body origin
    Vector3 center_of_mass;   // world space
    Vector3 velocity;         // linear, now
    Vector3 angular_velocity; // now
    Vector3 combat_angular;   // angular velocity at the end of the previous fixed step
    std::vector<ArenaContact> contacts;

    Vector3 up() const { return basis.y(); }
    Vector3 forward() const { return -basis.z(); }
    // A world direction in the car's own frame (the basis is a rotation).
    Vector3 to_local_direction(const Vector3& v) const { return basis.xform_inv(v); }
    Vector3 to_local_point(const Vector3& p) const { return basis.xform_inv(p - position); }
};

}  // namespace velkstra::game
