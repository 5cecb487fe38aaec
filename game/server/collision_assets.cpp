#include "game/server/collision_assets.hpp"

#include "engine/physics/collision_shape3d.hpp"
#include "game/server/vehicle_colliders.hpp"
#include "engine/core/node3d.hpp"

namespace velkstra::game::collision_assets {
namespace {

using vehicle_colliders::Collider;
using vehicle_colliders::ShapeKind;

std::shared_ptr<Shape3D> shape_of(const Collider& c) {
    switch (c.kind) {
        case ShapeKind::Box: return BoxShape3D::make(c.size);
        case ShapeKind::Convex: return ConvexPolygonShape3D::make(c.points);
        case ShapeKind::Capsule: return CapsuleShape3D::make(c.radius, c.height);
        case ShapeKind::Cylinder: return CylinderShape3D::make(c.radius, c.height, Axis::X);
    }
    return nullptr;
}

void add_colliders(Node3D& body, const std::vector<Collider>& colliders) {
    int index = 0;
    for (const Collider& c : colliders) {
        std::string name = c.name.empty() ? "Collision" + std::to_string(index) : c.name;
        body.add(std::make_unique<CollisionShape3D>(shape_of(c), c.transform, std::move(name)));
        ++index;
    }
}

VehicleParts add_pivots(Node3D& body, const std::array<vehicle_colliders::Wheel, 4>& wheels) {
    VehicleParts out;
    for (std::size_t i = 0; i < wheels.size(); ++i) {
        auto* pivot = body.emplace_child<Node3D>(vehicle_colliders::WHEEL_NAMES[i]);
        pivot->set_position(wheels[i].center);
        pivot->emplace_child<Node3D>("Roll");
        out.wheels.push_back(pivot);
        // Front left and front right are slots 0 and 2.
        if (i == 0 || i == 2) out.fronts.push_back(pivot);
    }
    return out;
}

}  // namespace

VehicleParts car(Node3D& body, int model_id) {
    const auto& shape = vehicle_colliders::vehicle(model_id);
    add_colliders(body, shape.colliders);
    for (const auto& [key, value] : shape.metas.items()) body.set_meta(key, value);
    return add_pivots(body, shape.wheels);
}

VehicleParts truck(Node3D& tractor) {
    const auto& shape = vehicle_colliders::truck();
    add_colliders(tractor, shape.colliders);
    return add_pivots(tractor, shape.wheels);
}

}  // namespace velkstra::game::collision_assets
