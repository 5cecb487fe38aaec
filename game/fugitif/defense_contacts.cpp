#include "game/fugitif/defense_contacts.hpp"

#include <algorithm>

#include "engine/physics/collision_object3d.hpp"
#include "engine/physics/rigid_body3d.hpp"

namespace velkstra::game::defense_contacts {
namespace {
// Light bodies are judged as if they weighed this much, so a small car is not pushed over the line
// by a nudge.
constexpr double MIN_MASS = 650.0;
constexpr double MIN_VELOCITY_CHANGE = 0.12;
}  // namespace

bool external(const std::vector<Contact>& contacts, double mass, bool trucks_only) {
    const double scale = std::max(MIN_MASS, mass);
    for (const Contact& c : contacts) {
        if (!c.exists || c.allowed || !(c.rigid || c.obstacle)) continue;
        if (trucks_only && c.rigid && !c.rig) continue;
        if (double(c.impulse.length()) / scale > MIN_VELOCITY_CHANGE) return true;
    }
    return false;
}

bool external(const std::vector<ContactSample>& rows, double mass, const std::vector<const CollisionObject3D*>& allowed,
              bool trucks_only) {
    std::vector<Contact> contacts;
    contacts.reserve(rows.size());
    for (const ContactSample& row : rows) {
        const CollisionObject3D* other = row.other.get();
        Contact c;
        c.exists = other != nullptr;
        if (other) {
            c.allowed = std::find(allowed.begin(), allowed.end(), other) != allowed.end();
            c.rigid = dynamic_cast<const RigidBody3D*>(other) != nullptr;
            c.obstacle = other->has_meta("fugitif_obstacle");
            c.rig = other->has_meta("rig_slot");
        }
        c.impulse = row.impulse;
        contacts.push_back(c);
    }
    return external(contacts, mass, trucks_only);
}

}  // namespace velkstra::game::defense_contacts
