// Putting a match's cars back on the road, for any mode driven on a route: remembering where a
// car last drove on the road, the free pose behind that station a fallen or escaped car goes back
// to, the lift of a car sunk into the road surface, and the settling of a car just placed.
#pragma once

#include <optional>
#include <vector>

#include "engine/math/transform3d.hpp"
#include "game/match/match_cars.hpp"
#include "game/tracks/circuit.hpp"

namespace velkstra {
class PhysicsWorld;
class RigidBody3D;
}  // namespace velkstra

namespace velkstra::game::road_rescue {

// Stops a car just placed: no speed, no spin, awake, and no contacts of where it was.
void settle(RigidBody3D& body);

// Remembers the car's road station when it drives upright on the road (not on a trailer),
// within half a metre of the road's edge.
void remember(MatchCar& car, const Circuit& route, bool road_contact, bool on_trailer);

// A free pose on the road behind `station` (the car's remembered one, else the nearest to it):
// ten steps of 4.5 m back, centre then either side, each checked against the world with the
// car's box. Without a world the first candidate; nothing when every candidate is taken.
std::optional<Transform3D> pose_behind(const Circuit& route, PhysicsWorld* world, const RigidBody3D& body,
                                       std::optional<double> station);

// Lifts a car sunk more than 15 cm into the road back onto it, keeping no downward speed; true
// when it moved the car.
bool lift_from_road(const Circuit& route, RigidBody3D& body);

// Moves a grid candidate back along `rearward` while another car stands nearer than `radius`.
Vector3 clear_of_others(const std::vector<RigidBody3D*>& cars, const RigidBody3D* self, Vector3 position,
                        const Vector3& rearward, float radius, float shift);

}  // namespace velkstra::game::road_rescue
