/*
 * Assembles vehicle bodies from the shape tables: colliders go straight onto the body, wheels
 * become pivot nodes with a rolling child, and metas carry the geometry. car_model checks the id,
 * picks a builder and passes its parts through finish, where an optional callback may replace
 * them; truck_model follows the same path with its own callback. New nodes are handed to their
 * parent as unique pointers, so the raw pointers returned here are for use, not for deletion.
 */
#include "game/vehicles/model_factory.hpp"

#include <cmath>
#include <string>

#include "engine/core/log.hpp"
#include "engine/math/mathf.hpp"
#include "engine/physics/collision_object3d.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "game/catalog/car_number.hpp"
#include "game/vehicles/special_vehicles.hpp"
#include "game/catalog/vehicle_catalog.hpp"
#include "game/vehicles/vehicle_colliders.hpp"
#include "game/catalog/vehicle_metas.hpp"

namespace velkstra::game {

namespace {

float f(double v) { return static_cast<float>(v); }

// A basis whose y axis runs along `dir` (capsules lie along their local y).
Basis along_y(const Vector3& dir) {
    const Vector3 y = dir.normalized();
    // Crossing y with a nearly parallel helper would give a vector close to zero and an unstable
    // basis, so the helper changes once y leans 0.9 or more along x.
    const Vector3 helper = std::abs(y.x) < 0.9f ? Vector3::right() : Vector3::forward();
    const Vector3 z = helper.cross(y).normalized();
    const Vector3 x = y.cross(z).normalized();
    return Basis::from_columns(x, y, z);
}

}  // namespace

// Returns an id that is within 0 to COUNT - 1, so the result can index the vehicle tables; -1 and
// COUNT both become 0.
int checked_model_id(int model_id) {
    if (model_id >= 0 && model_id < vehicle_catalog::COUNT) return model_id;
    log::warning("vehicle id " + std::to_string(model_id) + " is unknown; building model 0");
    return 0;
}

CollisionShape3D* ModelFactory::solid_box(Node& body, const Vector3& size, const Vector3& position) {
    return solid_box(body, size, Transform3D::from_origin(position));
}

CollisionShape3D* ModelFactory::solid_box(Node& body, const Vector3& size, const Transform3D& placement) {
    return body.add(std::make_unique<CollisionShape3D>(BoxShape3D::make(size), placement, "Box"));
}

CollisionShape3D* ModelFactory::convex(Node& body, std::vector<Vector3> points, std::string name) {
    return body.add(std::make_unique<CollisionShape3D>(ConvexPolygonShape3D::make(std::move(points)), Transform3D(),
                                                       std::move(name)));
}

CollisionShape3D* ModelFactory::tube(Node& body, const Vector3& a, const Vector3& b, double radius, std::string name) {
    const Vector3 d = b - a;
    // The capsule's height includes its two round caps, so a and b are the centres of the end
    // spheres, not the tips. Points 1.0 apart with radius 0.1 give a height of 1.2.
    const double height = d.length() + 2.0 * radius;
    const Transform3D placement(along_y(d), (a + b) * 0.5f);
    return body.add(std::make_unique<CollisionShape3D>(CapsuleShape3D::make(f(radius), f(height)), placement,
                                                       std::move(name)));
}

CollisionShape3D* ModelFactory::wheel_collider(Node& body, const Vector3& centre, double radius, double width) {
    return body.add(std::make_unique<CollisionShape3D>(CylinderShape3D::make(f(radius), f(width), Axis::X),
                                                       Transform3D::from_origin(centre), "WheelCollision"));
}

void ModelFactory::rod(Node& parent, const Vector3& a, const Vector3& b, double radius, bool collision) {
    // A parent that is not a collision body is passed over silently, as is a call with collision
    // false.
    if (collision && dynamic_cast<CollisionObject3D*>(&parent)) tube(parent, a, b, radius, "Rod");
}

std::vector<Vector3> ModelFactory::profile_ring(double w, double h, double l, double c) {
    std::vector<Vector3> ring;
    ring.reserve(32);
    // Corners counter-clockwise seen from above, each a quarter circle of 8 samples π/14 apart
    // running from the end of one straight side to the start of the next.
    const double sx[4] = {1, -1, -1, 1};
    const double sz[4] = {1, 1, -1, -1};
    for (int corner = 0; corner < 4; ++corner) {
        // The arc centres sit in from the corner by the chamfer, so the ring never reaches past w
        // and l. With w = 1 and c = 0.2 the first corner is centred on x = 0.8: its first sample
        // lies at x = 1.0, and its last, 7 * π/14 = π/2 further on, at x = 0.8 and z = l.
        const double cx = sx[corner] * (w - c);
        const double cz = sz[corner] * (l - c);
        const double start = corner * math::PI / 2.0;
        for (int i = 0; i < 8; ++i) {
            const double a = start + i * math::PI / 14.0;
            ring.emplace_back(f(cx + c * std::cos(a)), f(h), f(cz + c * std::sin(a)));
        }
    }
    return ring;
}

void ModelFactory::hull(Node& body, const std::vector<Vector3>& profiles, double chamfer) {
    std::vector<Vector3> points;
    // Each profile packs half width, height and half length into x, y and z, and adds 32 points;
    // two profiles make a hull of 64. One chamfer serves all of them.
    for (const Vector3& p : profiles) {
        const auto ring = profile_ring(p.x, p.y, p.z, chamfer);
        points.insert(points.end(), ring.begin(), ring.end());
    }
    convex(body, std::move(points), "Hull");
}

void ModelFactory::cabin(Node& body, const std::vector<Vector3>& lower, const std::vector<Vector3>& upper) {
    std::vector<Vector3> points = lower;
    points.insert(points.end(), upper.begin(), upper.end());
    convex(body, std::move(points), "Cabin");
}

Node3D* ModelFactory::wheel(Node& parent, const Vector3& position, double radius, double width) {
    auto pivot = std::make_unique<Node3D>("Wheel");
    pivot->set_position(position);
    pivot->set_meta(vehicle_metas::WHEEL_RADIUS, radius);
    // The name has to begin with "Roll", because drive_rules::roll_child finds this node by that
    // prefix among the pivot's direct children.
    pivot->emplace_child<Node3D>("Roll");
    (void)width;  // the tyre itself is drawn by the cartoon model
    return parent.add(std::move(pivot));
}

VehicleParts ModelFactory::build_body(Node3D& body, int model_id, const std::string& number_label) {
    // The id is used as given, so it should already have been through checked_model_id, as
    // car_model does.
    const vehicle_colliders::VehicleShape& shape = vehicle_colliders::vehicle(model_id);
    vehicle_colliders::add_colliders(body, shape.colliders);
    body.set_meta(vehicle_metas::RACE_NUMBER, number_label);
    VehicleParts parts;
    for (std::size_t i = 0; i < shape.wheels.size(); ++i) {
        const vehicle_colliders::Wheel& w = shape.wheels[i];
        Node3D* pivot = wheel(body, w.center, w.radius, w.width);
        parts.wheels.push_back(pivot);
        // Wheel order front left, rear left, front right, rear right: the fronts are slots 0 and 2.
        if (i == 0 || i == 2) parts.fronts.push_back(pivot);
    }
    for (const auto& [key, value] : shape.metas.items()) body.set_meta(key, value);
    return parts;
}

VehicleParts ModelFactory::build_base(Node3D& body, int model_id, int driver_id, int racing_number) {
    // Zero means no racing number was chosen, so the seat number is shown in its place.
    return build_body(body, model_id, car_number::label(racing_number == 0 ? driver_id : racing_number));
}

VehicleParts ModelFactory::finish(Node3D& body, const VehicleParts& procedural, int model_id, const Color& color) {
    // Without a callback the procedural pivots are the parts the caller animates.
    if (!cartoon_step) return procedural;
    return cartoon_step(body, procedural, model_id, color);
}

VehicleParts ModelFactory::car_model(Node3D& body, const Color& color, int model_id, int driver_id,
                                     int racing_number) {
    // From here on only the checked id is used, so the builder and the cartoon step agree on the
    // model even when the requested id was unknown.
    const int id = checked_model_id(model_id);
    VehicleParts parts;
    // The order of the tests matters: 9 to 13 are taken out first, so id >= 5 catches just 5 to 8
    // and the last branch gets 0 to 4. Moved up, that test would swallow the special models above
    // it.
    if (id == 13) parts = special_vehicles::build_neon(body, driver_id, racing_number);
    else if (id == 11 || id == 12) parts = special_vehicles::build_turbo_manta(body, id, driver_id, racing_number);
    else if (id == 10) parts = special_vehicles::build_titan(body, driver_id, racing_number);
    else if (id == 9) parts = special_vehicles::build_pumpkin(body, driver_id, racing_number);
    else if (id >= 5) parts = special_vehicles::build_trial(body, id, driver_id, racing_number);
    else parts = build_base(body, id, driver_id, racing_number);
    return finish(body, parts, id, color);
}

std::vector<Node3D*> ModelFactory::truck_model(Node3D& body, const Vector3& origin) {
    auto holder_node = std::make_unique<Node3D>("TowTruckVisual");
    holder_node->set_position(origin);
    Node3D* holder = body.add(std::move(holder_node));
    const vehicle_colliders::TruckShape& shape = vehicle_colliders::truck();
    // Colliders hang on the body itself, so they need the origin passed in; the wheels below hang
    // on the holder, which already stands at the origin, and keep their plain centres.
    vehicle_colliders::add_colliders(body, shape.colliders, origin);
    // The cab's lamps are drawn by the cartoon rig, which replaces this list.
    body.set_meta("brake_lights", Record::array());
    std::vector<Node3D*> wheels;
    for (const vehicle_colliders::Wheel& w : shape.wheels) wheels.push_back(wheel(*holder, w.center, w.radius, w.width));
    // The callback receives the finished wheels and its answer is returned instead of them, so it
    // has to run last.
    if (truck_cartoon_step) return truck_cartoon_step(body, wheels);
    return wheels;
}

}  // namespace velkstra::game
