/*
 * Turns vehicle ids and driver numbers into ModelFactory::build_body calls, and reshapes colliders
 * and sticker panels. The builders differ in how they choose the id and the label and leave the
 * geometry to build_body. The vehicle_g1 functions pass their points and shapes to
 * vehicle_colliders and change their argument in place, so a second call reshapes the result of
 * the first.
 */
#include "game/vehicles/special_vehicles.hpp"

#include <algorithm>
#include <string>

#include "engine/physics/collision_shape3d.hpp"
#include "game/catalog/car_number.hpp"
#include "game/vehicles/model_factory.hpp"
#include "game/vehicles/vehicle_colliders.hpp"

namespace velkstra::game {

namespace {

float f(double v) { return static_cast<float>(v); }

// A racing number of 0 gives way to the driver value; a negative one goes on to label() unchanged.
std::string number_label(int driver, int racing_number) {
    return car_number::label(racing_number == 0 ? driver : racing_number);
}

}  // namespace

namespace special_vehicles {

// Row {1, 0.2, 0.8, -1.5} gives x = -1 and x = 1, both at heights 0.2 and 0.8, with z = -1.5. The
// lift is added after the turn, so it is not rotated.
CollisionShape3D* convex(Node& body, const std::vector<Row>& rows, const Basis& turn, const Vector3& lift) {
    std::vector<Vector3> points;
    for (const Row& r : rows) {
        for (const Vector3 p : {Vector3{f(-r.w), f(r.lower), f(r.z)}, Vector3{f(-r.w), f(r.upper), f(r.z)},
                                Vector3{f(r.w), f(r.lower), f(r.z)}, Vector3{f(r.w), f(r.upper), f(r.z)}})
            points.push_back(turn.xform(p) + lift);
    }
    return ModelFactory::convex(body, std::move(points), "Rows");
}

VehicleParts build_trial(Node3D& body, int model, int driver, int racing_number) {
    // Ids outside 5 to 8 become the nearest trial car.
    return ModelFactory::build_body(body, std::clamp(model, 5, 8), number_label(driver, racing_number));
}

VehicleParts build_pumpkin(Node3D& body, int driver, int racing_number) {
    return ModelFactory::build_body(body, 9, number_label(driver, racing_number));
}

VehicleParts build_titan(Node3D& body, int driver, int racing_number) {
    // TITAN's label is plain digits without a leading zero.
    const int number = racing_number > 0 ? car_number::clean(racing_number) : driver;
    return ModelFactory::build_body(body, 10, std::to_string(number));
}

VehicleParts build_turbo_manta(Node3D& body, int model, int driver, int racing_number) {
    // Any id but MANTA builds TURBO.
    return ModelFactory::build_body(body, model == vehicle_g1::MANTA ? vehicle_g1::MANTA : vehicle_g1::TURBO,
                                    number_label(driver, racing_number));
}

VehicleParts build_neon(Node3D& body, int driver, int racing_number) {
    return ModelFactory::build_body(body, vehicle_g1::NEON, number_label(driver, racing_number));
}

}  // namespace special_vehicles

namespace vehicle_g1 {

double width_scale(int model) { return vehicle_colliders::width_scale(model); }

Vector3 point(const Vector3& p, int model) { return vehicle_colliders::reshape(p, model); }

// Copies the shape's sizes into a Collider record, lets conform() change them and gives the
// collider a new shape made from the result. The old shape object is replaced and not edited, so
// another holder of it sees no change.
void conform_shape(CollisionShape3D& collider, int model) {
    const std::shared_ptr<Shape3D>& shape = collider.shape();
    if (!shape) return;
    using vehicle_colliders::ShapeKind;
    vehicle_colliders::Collider c;
    c.transform = collider.transform();
    // The axis stays outside the record, so conform() cannot alter it and the cylinder is rebuilt
    // on the axis it had.
    Axis axis = Axis::X;
    switch (shape->type()) {
        case ShapeType::Cylinder: {
            const auto* cylinder = static_cast<const CylinderShape3D*>(shape.get());
            c.kind = ShapeKind::Cylinder;
            c.radius = cylinder->radius();
            c.height = cylinder->height();
            axis = cylinder->axis();
            break;
        }
        case ShapeType::Capsule: {
            const auto* capsule = static_cast<const CapsuleShape3D*>(shape.get());
            c.kind = ShapeKind::Capsule;
            c.radius = capsule->radius();
            c.height = capsule->height();
            break;
        }
        case ShapeType::Box:
            c.kind = ShapeKind::Box;
            c.size = static_cast<const BoxShape3D*>(shape.get())->size();
            break;
        case ShapeType::ConvexPolygon:
            c.kind = ShapeKind::Convex;
            c.points = static_cast<const ConvexPolygonShape3D*>(shape.get())->points();
            break;
        default:
            // Other kinds leave with shape and transform untouched.
            return;
    }
    vehicle_colliders::conform(c, model);
    switch (c.kind) {
        case ShapeKind::Cylinder: collider.set_shape(CylinderShape3D::make(c.radius, c.height, axis)); break;
        case ShapeKind::Capsule: collider.set_shape(CapsuleShape3D::make(c.radius, c.height)); break;
        case ShapeKind::Box: collider.set_shape(BoxShape3D::make(c.size)); break;
        case ShapeKind::Convex: collider.set_shape(ConvexPolygonShape3D::make(std::move(c.points))); break;
    }
    collider.set_transform(c.transform);
}

// Looks at direct children; a collider nested deeper is not reached.
void conform_colliders(Node& body, int model) {
    for (const auto& child : body.children())
        if (auto* collider = dynamic_cast<CollisionShape3D*>(child.get())) conform_shape(*collider, model);
}

StickerPanel& conform_panel(StickerPanel& panel, int model) {
    // The ink ends and box corners are mapped from the old fields, so these lines have to come
    // before the assignments below.
    const Vector3 end_a = point(panel.ink_center - panel.v * (panel.ink.y / 2.0f), model);
    const Vector3 end_b = point(panel.ink_center + panel.v * (panel.ink.y / 2.0f), model);
    const Vector3 center = point(panel.center, model);
    const Vector3 low = center - point(panel.center - panel.box / 2.0f, model);
    const Vector3 high = point(panel.center + panel.box / 2.0f, model) - center;
    // The mapping may move the two corners by unequal amounts. Doubling the larger half extent
    // lets a box around the new centre span both: 0.2 and 0.3 give 0.6.
    panel.box = Vector3{std::max(low.x, high.x), std::max(low.y, high.y), std::max(low.z, high.z)} * 2.0f;
    panel.center = center;
    panel.ink = Vector2(f(panel.ink.x * width_scale(model)), end_a.distance_to(end_b));
    panel.ink_center = point(panel.ink_center, model);
    return panel;
}

}  // namespace vehicle_g1
}  // namespace velkstra::game
