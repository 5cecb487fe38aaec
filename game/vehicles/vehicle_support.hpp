// Cars as ground for other cars. A car standing on another one (a carrier) has every tyre force
// and torque split between itself and the carrier, so driving on a car pushes it back instead of
// drawing force from nowhere. Big-wheeled cars (wheel radius of at least 0.5 m) also get a
// climbing assistance: a wheel pressed against another car's flank is pushed up that flank.
//
// Stateless functions, called only from the driving model's step.
#pragma once

#include <vector>

#include "engine/core/object.hpp"
#include "engine/math/vector3.hpp"

namespace velkstra {
class CollisionObject3D;
class RigidBody3D;
}  // namespace velkstra

namespace velkstra::game {

class VehicleBody;

struct CarrierContact {
    Handle<RigidBody3D> body;
    Vector3 point;  // world point where the wheel touches it
};

namespace vehicle_support {

inline constexpr double CLIMB_MIN_WHEEL_RADIUS = 0.5;

// A rigid body among the competitors that carries the `model` key.
bool accepts(const CollisionObject3D* collider, const std::vector<RigidBody3D*>& competitors);
// Velocity of the body's material at a world point.
Vector3 velocity(const RigidBody3D& body, const Vector3& at);
void force(RigidBody3D& body, const Vector3& force, const std::vector<CarrierContact>& supports, int count);
void torque(RigidBody3D& body, const Vector3& torque, const std::vector<CarrierContact>& supports, int count);
void climb(VehicleBody& body, const std::vector<RigidBody3D*>& competitors, bool gas, bool brake, double dt,
           double reverse_power = 0.0);

}  // namespace vehicle_support
}  // namespace velkstra::game
