#include "game/vehicles/model_factory.hpp"

#include <cmath>
#include <string>

#include "engine/core/log.hpp"
#include "engine/math/mathf.hpp"
#include "engine/physics/collision_object3d.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/render/material.hpp"
#include "game/vehicles/car_number.hpp"
#include "game/vehicles/special_vehicles.hpp"
#include "game/vehicles/vehicle_catalog.hpp"
#include "game/vehicles/vehicle_metas.hpp"

namespace velkstra::game {

namespace {

float f(double v) { return static_cast<float>(v); }

// A basis whose y axis runs along `dir` (capsules lie along their local y).
Basis along_y(const Vector3& dir) {
    const Vector3 y = dir.normalized();
    const Vector3 helper = std::abs(y.x) < 0.9f ? Vector3::right() : Vector3::forward();
    const Vector3 z = helper.cross(y).normalized();
    const Vector3 x = y.cross(z).normalized();
    return Basis::from_columns(x, y, z);
}

struct BaseLayout {
    double axle, wheelbase, radius, width, length, roof;
    std::vector<Vector3> profiles;
    double chamfer;
    // Cabin: half width, height, z front, z back of the lower and the upper rectangle.
    bool has_cabin;
    double lw, lh, lz0, lz1, uw, uh, uz0, uz1;
    double half_length;
};

const BaseLayout& base_layout(int id) {
    static const BaseLayout layouts[5] = {
        {0.88, 0.9, 0.38, 0.32, 1.48, 1.04, {{0.72f, -0.13f, 1.27f}, {0.85f, 0.13f, 1.44f}, {0.77f, 0.43f, 1.3f}},
         0.24, true, 0.74, 0.43, -0.67, 0.99, 0.59, 1.04, -0.42, 0.72, 1.56},
        {0.88, 1.04, 0.4, 0.32, 1.72, 0.86, {{0.76f, -0.14f, 1.58f}, {0.89f, 0.15f, 1.69f}, {0.83f, 0.42f, 1.6f}},
         0.1, true, 0.76, 0.42, -0.5, 1.1, 0.6, 0.86, -0.07, 0.85, 1.8},
        {0.94, 1.05, 0.43, 0.36, 1.56, 1.04, {{0.52f, -0.12f, 1.35f}, {0.65f, 0.13f, 1.5f}, {0.56f, 0.34f, 1.19f}},
         0.2, false, 0, 0, 0, 0, 0, 0, 0, 0, 1.64},
        {0.86, 1.03, 0.36, 0.32, 1.7, 0.71, {{0.72f, -0.16f, 1.53f}, {0.88f, 0.08f, 1.66f}, {0.79f, 0.31f, 1.53f}},
         0.09, true, 0.73, 0.31, -0.7, 1.05, 0.57, 0.71, -0.18, 0.68, 1.78},
        // BISON's half length is set long on purpose: its front bar reaches past the body.
        {0.95, 1.2, 0.44, 0.35, 1.9, 1.12, {{0.8f, -0.13f, 1.74f}, {0.91f, 0.17f, 1.87f}, {0.87f, 0.48f, 1.8f}},
         0.08, true, 0.8, 0.48, -1.17, 0.13, 0.71, 1.12, -0.93, 0.07, 2.04},
    };
    return layouts[id];
}

}  // namespace

int checked_model_id(int model_id) {
    if (model_id >= 0 && model_id < vehicle_catalog::COUNT) return model_id;
    log::warning("vehicle id " + std::to_string(model_id) + " is unknown; building model 0");
    return 0;
}

std::shared_ptr<StandardMaterial3D> ModelFactory::mat(const Color& color, double metal, double roughness, bool glow) {
    const auto key = std::make_tuple(color.r, color.g, color.b, color.a, metal, roughness, glow);
    auto it = materials_.find(key);
    if (it != materials_.end()) return it->second;
    auto m = std::make_shared<StandardMaterial3D>(color);
    m->metallic = f(metal);
    m->roughness = f(roughness);
    if (glow) {
        m->emission_enabled = true;
        m->emission = color;
        m->emission_energy_multiplier = 0.6f;
    }
    materials_.emplace(key, m);
    return m;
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
    pivot->emplace_child<Node3D>("Roll");
    (void)width;  // the tyre itself is drawn by the cartoon model
    return parent.add(std::move(pivot));
}

void ModelFactory::race_number(Node& body, const std::string& text) {
    auto label = std::make_unique<Label3D>("RaceNumber");
    label->text = text;
    label->hide();
    body.add(std::move(label));
}

VehicleParts ModelFactory::build_base(Node3D& body, int model_id, int driver_id, int racing_number) {
    const BaseLayout& s = base_layout(model_id);
    hull(body, s.profiles, s.chamfer);
    if (s.has_cabin) {
        const std::vector<Vector3> lower = {{f(-s.lw), f(s.lh), f(s.lz0)}, {f(s.lw), f(s.lh), f(s.lz0)},
                                            {f(-s.lw), f(s.lh), f(s.lz1)}, {f(s.lw), f(s.lh), f(s.lz1)}};
        const std::vector<Vector3> upper = {{f(-s.uw), f(s.uh), f(s.uz0)}, {f(s.uw), f(s.uh), f(s.uz0)},
                                            {f(-s.uw), f(s.uh), f(s.uz1)}, {f(s.uw), f(s.uh), f(s.uz1)}};
        cabin(body, lower, upper);
    }
    if (model_id == 2) {
        // GECKO: an open roll cage and a roof panel instead of a cabin.
        for (const float x : {-0.59f, 0.59f}) {
            rod(body, {x, 0.2f, -0.71f}, {x, 1.0f, -0.4f}, 0.07, true);
            rod(body, {x, 1.0f, -0.4f}, {x, 1.0f, 0.68f}, 0.07, true);
            rod(body, {x, 1.0f, 0.68f}, {x, 0.2f, 1.06f}, 0.07, true);
        }
        rod(body, {-0.59f, 1.0f, -0.4f}, {0.59f, 1.0f, -0.4f}, 0.065, true);
        rod(body, {-0.59f, 1.0f, 0.68f}, {0.59f, 1.0f, 0.68f}, 0.065, true);
        solid_box(body, {1.05f, 0.08f, 0.83f}, Vector3{0.0f, 1.04f, 0.22f});
    } else if (model_id == 3) {
        solid_box(body, {1.72f, 0.08f, 0.27f}, Vector3{0.0f, 0.56f, 1.35f});
    } else if (model_id == 4) {
        for (const float x : {-0.8f, 0.8f}) solid_box(body, {0.16f, 0.3f, 1.53f}, Vector3{x, 0.63f, 1.0f});
        solid_box(body, {1.6f, 0.3f, 0.13f}, Vector3{0.0f, 0.63f, 1.77f});
        solid_box(body, {1.82f, 0.18f, 0.2f}, Vector3{0.0f, -0.05f, -1.92f});
    }
    const float bumper_z = f(s.length - 0.02);
    solid_box(body, {1.56f, 0.16f, 0.16f}, Vector3{0.0f, -0.01f, -bumper_z});
    solid_box(body, {1.56f, 0.16f, 0.16f}, Vector3{0.0f, -0.01f, bumper_z});
    race_number(body, car_number::label(racing_number == 0 ? driver_id : racing_number));

    VehicleParts parts;
    for (const double x : {-s.axle, s.axle}) {
        for (const double z : {-s.wheelbase, s.wheelbase}) {
            const Vector3 centre{f(x), f(s.radius - 0.5), f(z)};
            Node3D* pivot = wheel(body, centre, s.radius, s.width);
            wheel_collider(body, centre, s.radius, s.width);
            parts.wheels.push_back(pivot);
            if (z < 0) parts.fronts.push_back(pivot);
        }
    }
    body.set_meta(vehicle_metas::HALF_WIDTH, s.axle + s.width / 2.0);
    body.set_meta(vehicle_metas::HALF_LENGTH, s.half_length);
    body.set_meta(vehicle_metas::AXLE, s.axle);
    body.set_meta(vehicle_metas::WHEELBASE, s.wheelbase);
    body.set_meta(vehicle_metas::MODEL_ID, model_id);
    body.set_meta(vehicle_metas::ROOF_HEIGHT, s.roof);
    return parts;
}

VehicleParts ModelFactory::finish(Node3D& body, const VehicleParts& procedural, int model_id, const Color& color) {
    if (!cartoon_step) return procedural;
    return cartoon_step(body, procedural, model_id, color);
}

VehicleParts ModelFactory::car_model(Node3D& body, const Color& color, int model_id, int driver_id,
                                     int racing_number) {
    const int id = checked_model_id(model_id);
    VehicleParts parts;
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
    solid_box(body, {2.46f, 0.95f, 4.35f}, origin + Vector3{0.0f, 0.93f, 0.0f});
    solid_box(body, {2.35f, 1.1f, 1.65f}, origin + Vector3{0.0f, 2.02f, -0.55f});
    // The cab's lamps are drawn by the cartoon rig, which replaces this list.
    body.set_meta("brake_lights", Record::array());
    std::vector<Node3D*> wheels;
    const Vector3 centres[4] = {{-1.15f, 0.46f, -1.34f}, {-1.15f, 0.46f, 1.36f}, {1.15f, 0.46f, -1.34f},
                                {1.15f, 0.46f, 1.36f}};
    for (const Vector3& c : centres) wheels.push_back(wheel(*holder, c, 0.46, 0.32));
    if (truck_cartoon_step) return truck_cartoon_step(body, wheels);
    return wheels;
}

}  // namespace velkstra::game
