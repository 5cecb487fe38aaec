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
    // The rule of the list form above, row by row and cheapest test first: most rows are light
    // touches, and the body lookups cost more than the impulse.
    const double scale = std::max(MIN_MASS, mass);
    for (const ContactSample& row : rows) {
        if (!(double(row.impulse.length()) / scale > MIN_VELOCITY_CHANGE)) continue;
        const CollisionObject3D* other = row.other.get();
        if (!other || std::find(allowed.begin(), allowed.end(), other) != allowed.end()) continue;
        const bool rigid = dynamic_cast<const RigidBody3D*>(other) != nullptr;
        if (!rigid && !other->has_meta("fugitif_obstacle")) continue;
        if (trucks_only && rigid && !other->has_meta("rig_slot")) continue;
        return true;
    }
    return false;
}

}  // namespace velkstra::game::defense_contacts
