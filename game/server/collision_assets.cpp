/*
 * Gives a vehicle body its colliders and four bare wheel pivots from the shared shape tables.
 * `car` also copies the model's metas onto the body, while `truck` adds only colliders and pivots;
 * both finish in `add_pivots`.
 */
#include "game/server/collision_assets.hpp"

#include "engine/core/node3d.hpp"
#include "game/vehicles/vehicle_colliders.hpp"

namespace velkstra::game::collision_assets {
namespace {

VehicleParts add_pivots(Node3D& body, const std::array<vehicle_colliders::Wheel, 4>& wheels) {
    VehicleParts out;
    for (std::size_t i = 0; i < wheels.size(); ++i) {
        auto* pivot = body.emplace_child<Node3D>(vehicle_colliders::WHEEL_NAMES[i]);
        pivot->set_position(wheels[i].center);
        pivot->emplace_child<Node3D>("Roll");
        // The body owns the pivot and the result holds a plain pointer, so it is good only while
        // the body keeps that child.
        out.wheels.push_back(pivot);
        // Front left and front right are slots 0 and 2.
        if (i == 0 || i == 2) out.fronts.push_back(pivot);
    }
    return out;
}

}  // namespace

VehicleParts car(Node3D& body, int model_id) {
    const auto& shape = vehicle_colliders::vehicle(model_id);
    vehicle_colliders::add_colliders(body, shape.colliders);
    for (const auto& [key, value] : shape.metas.items()) body.set_meta(key, value);
    return add_pivots(body, shape.wheels);
}

VehicleParts truck(Node3D& tractor) {
    const auto& shape = vehicle_colliders::truck();
    vehicle_colliders::add_colliders(tractor, shape.colliders);
    return add_pivots(tractor, shape.wheels);
}

}  // namespace velkstra::game::collision_assets
