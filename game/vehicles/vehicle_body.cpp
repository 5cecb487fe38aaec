/*
 * Turns the body's contacts into ContactSample rows and marks those made by a wheel.
 * integrate_forces() refills contact_samples and then hands them to impact_state, which is given
 * the new rows, so that order has to stay. The collider list behind the wheel test is cached by
 * structure version.
 */
#include "game/vehicles/vehicle_body.hpp"

#include "engine/physics/collision_shape3d.hpp"

namespace velkstra::game {

const std::vector<CollisionShape3D*>& VehicleBody::colliders() const {
    // The flag covers the first call, when the stored version could match by chance. The returned
    // reference is to the cache itself, which a later call refills once the structure has changed.
    if (!colliders_known_ || colliders_version_ != structure_version()) {
        colliders_ = shape_nodes();
        colliders_version_ = structure_version();
        colliders_known_ = true;
    }
    return colliders_;
}

bool VehicleBody::is_wheel_shape(int shape) const {
    const auto& shapes = colliders();
    const CollisionShape3D* node =
        shape >= 0 && shape < static_cast<int>(shapes.size()) ? shapes[static_cast<std::size_t>(shape)] : nullptr;
    // Any cylinder collider counts as a wheel; an index out of range or a node without a shape
    // does not.
    return node && node->shape() && node->shape()->type() == ShapeType::Cylinder;
}

std::vector<ContactSample> VehicleBody::samples_of_last_step() const {
    std::vector<ContactSample> rows;
    samples_of_last_step(rows);
    return rows;
}

void VehicleBody::samples_of_last_step(std::vector<ContactSample>& rows) const {
    rows.clear();
    const Vector3 spin = angular_velocity();
    // The collider list is looked up only when something was touched.
    const std::vector<CollisionShape3D*>* list = nullptr;
    for (const BodyContact& c : contacts()) {
        // Contacts with a tiny impulse leave no row, so the rows can be fewer than the contacts.
        if (c.impulse.length_squared() < MIN_IMPULSE_SQUARED) continue;
        if (!list) list = &colliders();
        const std::vector<CollisionShape3D*>& shapes = *list;
        ContactSample row;
        row.other = c.other;
        row.impulse = c.impulse;
        row.point = c.point;
        row.self_point = c.self_point;
        row.normal = c.normal;
        row.angular_velocity = spin;
        const CollisionShape3D* node =
            c.shape >= 0 && c.shape < static_cast<int>(shapes.size()) ? shapes[static_cast<std::size_t>(c.shape)] : nullptr;
        row.wheel = node && node->shape() && node->shape()->type() == ShapeType::Cylinder;
        row.shape = c.shape;
        row.other_shape = c.other_shape;
        rows.push_back(row);
    }
}

void VehicleBody::sample_contacts(double step) {
    // Refilled in place: the rows of a step are as many as the last one's, so this keeps its storage.
    samples_of_last_step(contact_samples);
    impact_state.capture(*this, contact_samples, step);
}

void VehicleBody::integrate_forces(double step) { sample_contacts(step); }

}  // namespace velkstra::game
