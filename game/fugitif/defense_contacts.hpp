// Whether a body took a push that something other than its own truck could explain: the contact
// test behind a defence sample's `foreign_contact` (a pursuer hit by anything but this rig and the
// ground) and `rig_contact` (this rig hit by the other truck or a course obstacle). Only pushes
// that matter count: |impulse| / max(650 kg, the body's mass) above 0.12 m/s.
//
// A contact counts when its other body still exists, is not among the allowed ones, and is a
// rigid body or a course piece (meta `fugitif_obstacle`); with `trucks_only`, rigid bodies
// without the meta `rig_slot` (the pursuers) are ignored too.
#pragma once

#include <vector>

#include "engine/math/vector3.hpp"
#include "game/vehicles/vehicle_body.hpp"

namespace velkstra {
class CollisionObject3D;
}

namespace velkstra::game::defense_contacts {

// What the test needs to know of one contact's other body.
struct Contact {
    bool exists = true;
    bool allowed = false;
    bool rigid = false;
    bool obstacle = false;  // carries `fugitif_obstacle`
    bool rig = false;       // carries `rig_slot`
    Vector3 impulse;
};

bool external(const std::vector<Contact>& contacts, double mass, bool trucks_only);

// The same over a body's contact rows of this physics step.
bool external(const std::vector<ContactSample>& rows, double mass, const std::vector<const CollisionObject3D*>& allowed,
              bool trucks_only);

}  // namespace velkstra::game::defense_contacts
