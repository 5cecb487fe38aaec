// Creating a car body: the first steps of building a car in every mode. The body comes out
// configured for its model (mass, centre of mass, catalogue metas) with the physics settings the
// driving model is tuned for: friction 0.08 without bounce, linear damping 0.08, angular damping
// 1.6, contact reporting of at most 12 contacts, no continuous collision detection, and no sleep
// (a kinematic deck does not wake what rests on it). The caller
// adds it to the scene and then decorates it with ModelFactory::car_model.
#pragma once

#include <memory>
#include <string>

#include "game/vehicles/vehicle_body.hpp"

namespace velkstra::game::vehicle_factory {

inline constexpr double FRICTION = 0.08;
inline constexpr double LINEAR_DAMP = 0.08;
inline constexpr double ANGULAR_DAMP = 1.6;
inline constexpr int MAX_CONTACTS = 12;

// An unknown model id builds PUCE (0) and is logged.
std::unique_ptr<VehicleBody> create_vehicle_body(int model_id, std::string name = "VehicleBody");

}  // namespace velkstra::game::vehicle_factory
