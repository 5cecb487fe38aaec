/*
 * Builds a car body that is not yet in a scene: the catalogue configures the new body, the mass
 * and centre of mass it returns are written to that body, and the fixed physics settings follow.
 * Ownership passes to the caller.
 */
#include "game/vehicles/vehicle_factory.hpp"

#include "engine/physics/physics_material.hpp"
#include "game/vehicles/model_factory.hpp"
#include "game/catalog/vehicle_catalog.hpp"

namespace velkstra::game::vehicle_factory {

std::unique_ptr<VehicleBody> create_vehicle_body(int model_id, std::string name) {
    // The catalogue receives the checked id, never the raw argument.
    const int id = checked_model_id(model_id);
    auto body = std::make_unique<VehicleBody>(std::move(name));
    const vehicle_catalog::BodyMass mass = vehicle_catalog::configure(*body, id);
    body->set_mass(static_cast<float>(mass.mass));
    body->set_center_of_mass(mass.center_of_mass);
    body->set_contact_monitor(true);
    body->set_max_contacts_reported(MAX_CONTACTS);
    body->set_linear_damp(static_cast<float>(LINEAR_DAMP));
    body->set_angular_damp(static_cast<float>(ANGULAR_DAMP));
    body->set_continuous_collision_detection(false);
    // A sleeping car would stay behind while the deck under it moves on: cars never sleep.
    body->set_can_sleep(false);
    body->set_physics_material_override(PhysicsMaterial::make(static_cast<float>(FRICTION), 0.0f));
    return body;
}

}  // namespace velkstra::game::vehicle_factory
