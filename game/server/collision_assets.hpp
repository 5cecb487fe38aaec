// Vehicles without anything drawn: what Coliseum and Fugitif give their bodies when a match runs
// with rendering switched off (a dedicated server instance, "--fugitif-no-ui"). A car gets the
// colliders and geometry metas of its model and four bare wheel pivots, each with a child "Roll",
// which the driving model turns as it would a cartoon model's; the tow truck gets its two boxes.
// The shapes come from vehicle_colliders, the table the vehicle builders and the cartoon models
// are built from, so a headless car is the drawn car without its drawing.
#pragma once

#include "engine/core/node3d.hpp"
#include "game/vehicles/vehicle_parts.hpp"

namespace velkstra::game::collision_assets {

// `body` is a catalogue-configured car body (its `model` meta already written); an id outside
// 0-13 builds vehicle 0. Returns the pivots in wheel order (front left, rear left, front right,
// rear right) and the two front pivots.
VehicleParts car(Node3D& body, int model_id);

// The tractor's two box colliders and four bare pivots; callers ignore the pivots.
VehicleParts truck(Node3D& tractor);

}  // namespace velkstra::game::collision_assets
