#include "game/vehicles/special_vehicles.hpp"

#include <algorithm>
#include <cmath>

#include "engine/math/mathf.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "game/vehicles/car_number.hpp"
#include "game/vehicles/model_factory.hpp"
#include "game/vehicles/vehicle_metas.hpp"

namespace velkstra::game {

namespace {

float f(double v) { return static_cast<float>(v); }

Basis turn_x(double degrees) { return Basis(Vector3::right(), f(math::deg_to_rad(degrees))); }

Record points_record(const std::vector<Vector3>& points) {
    Record list = Record::array();
    for (const Vector3& p : points) list.push_back(vehicle_metas::vector_record(p));
    return list;
}

Record reals_record(const std::vector<double>& values) {
    Record list = Record::array();
    for (const double v : values) list.push_back(v);
    return list;
}

void number_label(Node& body, int driver, int racing_number) {
    ModelFactory::race_number(body, car_number::label(racing_number == 0 ? driver : racing_number));
}

void write_metas(Node& body, int model, double half_width, double half_length, double axle, double wheelbase,
                 double roof) {
    body.set_meta(vehicle_metas::HALF_WIDTH, half_width);
    body.set_meta(vehicle_metas::HALF_LENGTH, half_length);
    body.set_meta(vehicle_metas::AXLE, axle);
    body.set_meta(vehicle_metas::WHEELBASE, wheelbase);
    body.set_meta(vehicle_metas::MODEL_ID, model);
    body.set_meta(vehicle_metas::ROOF_HEIGHT, roof);
}

// Wheel pivots at the given centres, in the builder's wheel order (left front, left rear, right
// front, right rear); the fronts are those at negative z.
VehicleParts pivots(Node& body, const std::vector<Vector3>& centres, const std::vector<double>& radii) {
    VehicleParts parts;
    for (std::size_t i = 0; i < centres.size(); ++i) {
        Node3D* pivot = ModelFactory::wheel(body, centres[i], radii[i]);
        parts.wheels.push_back(pivot);
        if (centres[i].z < 0.0f) parts.fronts.push_back(pivot);
    }
    return parts;
}

}  // namespace

namespace special_vehicles {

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
    struct Layout {
        double hw, hl, radius, width, wheelbase, length, roof, roof_hw, foot_front, foot_back, roof_front, roof_back;
    };
    static const Layout layouts[4] = {
        {0.79, 1.42, 0.38, 0.32, 0.9, 1.57, 1.24, 0.55, -0.84, 1.08, -0.3, 0.53},
        {0.84, 1.64, 0.4, 0.34, 1.04, 1.9, 1.245, 0.7, -0.475, 1.335, -0.4, 1.25},
        {0.77, 1.43, 0.38, 0.32, 0.9, 1.55, 1.23, 0.57, -0.42, 0.9, -0.22, 0.7},
        {0.84, 1.64, 0.4, 0.34, 1.04, 1.81, 1.115, 0.65, -0.72, 0.97, -0.35, 0.58},
    };
    const Layout& s = layouts[std::clamp(model, 5, 8) - 5];
    std::vector<Vector3> shell;
    for (const double x : {-s.hw, s.hw})
        for (const double y : {-0.17, 0.53})
            for (const double z : {-s.hl, s.hl}) shell.emplace_back(f(x), f(y), f(z));
    ModelFactory::convex(body, std::move(shell), "Body");
    std::vector<Vector3> cab;
    for (const double side : {-1.0, 1.0}) {
        const double foot_x = side * 0.9 * s.hw;
        cab.emplace_back(f(foot_x), 0.49f, f(s.foot_front));
        cab.emplace_back(f(foot_x), 0.49f, f(s.foot_back));
        cab.emplace_back(f(side * s.roof_hw), f(s.roof), f(s.roof_front));
        cab.emplace_back(f(side * s.roof_hw), f(s.roof), f(s.roof_back));
    }
    ModelFactory::convex(body, std::move(cab), "Cabin");
    const Vector3 bumper{f(2.0 * s.hw), 0.16f, 0.16f};
    ModelFactory::solid_box(body, bumper, Vector3{0.0f, 0.02f, f(-(s.length - 0.08))});
    ModelFactory::solid_box(body, bumper, Vector3{0.0f, 0.02f, f(s.length - 0.08)});
    number_label(body, driver, racing_number);
    std::vector<Vector3> centres;
    for (const double x : {-0.88, 0.88})
        for (const double z : {-s.wheelbase, s.wheelbase}) centres.emplace_back(f(x), f(s.radius - 0.5), f(z));
    for (const Vector3& c : centres) ModelFactory::wheel_collider(body, c, s.radius, s.width);
    write_metas(body, model, 0.88 + s.width / 2.0, s.length, 0.88, s.wheelbase, s.roof);
    return pivots(body, centres, std::vector<double>(4, s.radius));
}

VehicleParts build_pumpkin(Node3D& body, int driver, int racing_number) {
    ModelFactory::solid_box(body, {1.48f, 0.3f, 2.48f}, Vector3{0.0f, 0.02f, 0.0f});
    const double rings[5][3] = {{0.48, -0.12, 0.65}, {0.76, 0.28, 1.0}, {0.79, 0.54, 1.04}, {0.65, 1.02, 0.85},
                                {0.32, 1.226, 0.36}};
    std::vector<Vector3> shell;
    for (const auto& r : rings)
        for (int i = 0; i < 12; ++i) {
            const double a = math::TAU * i / 12.0;
            shell.emplace_back(f(r[0] * std::cos(a)), f(r[1]), f(r[2] * std::sin(a) + 0.04));
        }
    ModelFactory::convex(body, std::move(shell), "Shell");
    ModelFactory::solid_box(body, {1.48f, 0.16f, 0.2f}, Vector3{0.0f, 0.02f, -1.35f});
    ModelFactory::solid_box(body, {1.48f, 0.16f, 0.2f}, Vector3{0.0f, 0.02f, 1.35f});
    number_label(body, driver, racing_number);
    std::vector<Vector3> centres;
    for (const double x : {-0.88, 0.88})
        for (const double z : {-0.94, 0.94}) centres.emplace_back(f(x), -0.1f, f(z));
    for (const Vector3& c : centres) ModelFactory::wheel_collider(body, c, 0.4, 0.32);
    write_metas(body, 9, 1.073, 1.458, 0.88, 0.94, 1.226);
    return pivots(body, centres, std::vector<double>(4, 0.4));
}

VehicleParts build_titan(Node3D& body, int driver, int racing_number) {
    constexpr double RADIUS = 0.69, WIDTH = 0.742, AXLE = 1.28, FRONT = -1.06, REAR = 1.08, HUB = 0.19;
    std::vector<Vector3> hood;
    for (const double x : {-1.02, 1.02})
        for (const double y : {1.17, 1.41})
            for (const double z : {-1.65, -0.79}) hood.emplace_back(f(x), f(y), f(z));
    hood.emplace_back(0.0f, 1.432f, -1.05f);
    ModelFactory::convex(body, std::move(hood), "HoodCollision");

    const double rings[3][4] = {{0.992, 1.28, -0.815, 0.385}, {0.884, 1.66, -0.65, 0.357}, {0.806, 1.76, -0.56, 0.295}};
    std::vector<Vector3> cab;
    const double e = 2.0 / 3.6;
    for (const auto& r : rings) {
        const double mid = (r[2] + r[3]) / 2.0, half = (r[3] - r[2]) / 2.0;
        for (int i = 0; i < 32; ++i) {
            const double t = math::TAU * i / 32.0;
            const double c = std::cos(t), s = std::sin(t);
            cab.emplace_back(f(r[0] * math::sign(c) * std::pow(std::abs(c), e)), f(r[1]),
                             f(mid + half * math::sign(s) * std::pow(std::abs(s), e)));
        }
    }
    cab.emplace_back(0.0f, 1.815f, -0.1325f);
    ModelFactory::convex(body, std::move(cab), "CabinCollision");

    for (const float x : {-1.05f, 1.05f}) {
        ModelFactory::solid_box(body, {0.13f, 0.42f, 0.72f}, Vector3{x, 1.0f, -0.16f});
        ModelFactory::solid_box(body, {0.115f, 0.285f, 1.28f}, Vector3{0.9f * x, 1.16f, 1.01f});
    }
    for (const float x : {-0.48f, 0.48f}) ModelFactory::solid_box(body, {0.132f, 0.13f, 2.76f}, Vector3{x, 0.72f, 0.0f});
    ModelFactory::solid_box(body, {1.86f, 0.065f, 1.16f}, Vector3{0.0f, 1.017f, 0.98f});
    ModelFactory::solid_box(body, {2.06f, 0.5f, 0.1f}, Vector3{0.0f, 1.062f, 1.64f});
    ModelFactory::solid_box(body, {1.46f, 0.17f, 0.2f}, Vector3{0.0f, 0.779f, -1.698f});
    ModelFactory::solid_box(body, {2.108f, 0.17f, 0.19f}, Vector3{0.0f, 0.78f, 1.68f});
    ModelFactory::solid_box(body, {0.905f, 0.214f, 0.063f}, Vector3{0.0f, 0.657f, -1.743f});

    for (const double z : {FRONT, REAR}) {
        ModelFactory::rod(body, {-1.2f, f(HUB), f(z)}, {1.2f, f(HUB), f(z)}, 0.077, true);
        std::vector<Vector3> diff;
        for (int v = 0; v <= 8; ++v) {
            const double phi = math::PI * v / 8.0;
            for (int u = 0; u < 16; ++u) {
                const double theta = math::TAU * u / 16.0;
                diff.emplace_back(f(0.216 * std::sin(phi) * std::cos(theta)), f(HUB + 0.146 * std::cos(phi)),
                                  f(z + 0.135 * std::sin(phi) * std::sin(theta)));
            }
        }
        ModelFactory::convex(body, std::move(diff), z < 0 ? "DifferentialFront" : "DifferentialRear");
        for (const double x : {-1.0, 1.0})
            ModelFactory::rod(body, {f(x * 0.48), 0.67f, f(0.16 * z)}, {f(x * 0.936), 0.195f, f(z)}, 0.031, true);
    }

    std::vector<Vector3> centres;
    for (const double x : {-AXLE, AXLE})
        for (const double z : {FRONT, REAR}) centres.emplace_back(f(x), f(HUB), f(z));
    for (const Vector3& c : centres) ModelFactory::wheel_collider(body, c, RADIUS, WIDTH);

    // TITAN's label is plain digits without a leading zero.
    const int number = racing_number > 0 ? car_number::clean(racing_number) : driver;
    ModelFactory::race_number(body, std::to_string(number));
    write_metas(body, 10, AXLE + WIDTH / 2.0, 1.817, AXLE, 1.07, 1.815);
    body.set_meta(vehicle_metas::WHEEL_RADIUS, RADIUS);
    body.set_meta(vehicle_metas::WHEEL_CONTACT_POSITIONS, points_record(centres));
    return pivots(body, centres, std::vector<double>(4, RADIUS));
}

VehicleParts build_turbo_manta(Node3D& body, int model, int driver, int racing_number) {
    const bool manta = model == vehicle_g1::MANTA;
    std::vector<Vector3> centres;
    std::vector<double> radii;
    for (const double side : {-1.0, 1.0}) {
        if (manta) {
            centres.emplace_back(f(side * 1.06), -0.03f, -0.94f);
            radii.push_back(0.47);
            centres.emplace_back(f(side * 1.085), 0.1f, 0.94f);
            radii.push_back(0.6);
        } else {
            centres.emplace_back(f(side * 0.99), -0.06f, -1.035f);
            centres.emplace_back(f(side * 0.99), -0.06f, 1.035f);
            radii.insert(radii.end(), {0.44, 0.44});
        }
    }
    for (std::size_t i = 0; i < centres.size(); ++i) {
        const double width = manta ? (centres[i].z < 0 ? 0.43 : 0.49) : 0.365;
        ModelFactory::wheel_collider(body, centres[i], radii[i], width);
    }

    if (manta) {
        const Basis pitch = turn_x(-7.0);
        const Vector3 lift{0.0f, 0.085f, 0.0f};
        auto pitched = [&](const Vector3& p) { return pitch.xform(p) + lift; };
        convex(body, {{0.65, -0.27, -0.13, -1.12}, {0.715, -0.27, -0.13, 1.1}}, pitch, lift);
        convex(body, {{0.49, -0.1, 0.2, -1.52}, {0.66, 0.0, 0.51, -1.22}, {0.65, 0.08, 0.61, -0.69},
                      {0.55, 0.1, 0.55, -0.48}},
               pitch, lift);
        convex(body, {{0.68, 0.2, 0.67, 0.57}, {0.78, 0.12, 0.62, 1.04}, {0.71, 0.12, 0.3, 1.54}}, pitch, lift);
        for (const float s : {-1.0f, 1.0f}) {
            ModelFactory::solid_box(body, {0.14f, 0.22f, 1.18f}, Transform3D(pitch, pitched({0.77f * s, -0.02f, 0.0f})));
            ModelFactory::solid_box(body, {0.39f, 0.64f, 0.22f}, Transform3D(pitch, pitched({0.335f * s, 0.56f, 0.47f})));
            const struct {
                Vector3 c;
                double r;
            } hoops[2] = {{{1.06f * s, -0.03f, -0.94f}, 0.58}, {{1.085f * s, 0.1f, 0.94f}, 0.69}};
            for (const auto& hoop : hoops) {
                for (int i = 0; i < 6; ++i) {
                    const double a0 = math::PI * i / 6.0, a1 = math::PI * (i + 1) / 6.0;
                    const Vector3 p0 = hoop.c + Vector3{0.0f, f(hoop.r * std::sin(a0)), f(hoop.r * std::cos(a0))};
                    const Vector3 p1 = hoop.c + Vector3{0.0f, f(hoop.r * std::sin(a1)), f(hoop.r * std::cos(a1))};
                    ModelFactory::tube(body, p0, p1, 0.045, "Fender");
                }
            }
        }
        const Vector3 hoop[8] = {{-0.71f, 0.12f, 0.61f}, {-0.69f, 0.6f, 0.72f}, {-0.56f, 1.04f, 0.86f},
                                 {-0.43f, 1.11f, 0.89f}, {0.43f, 1.11f, 0.89f},  {0.56f, 1.04f, 0.86f},
                                 {0.69f, 0.6f, 0.72f},   {0.71f, 0.12f, 0.61f}};
        for (int i = 0; i < 7; ++i) ModelFactory::tube(body, pitched(hoop[i]), pitched(hoop[i + 1]), 0.047, "RollHoop");
        for (const float s : {-1.0f, 1.0f})
            ModelFactory::tube(body, pitched({0.59f * s, 0.96f, 0.84f}), pitched({0.7f * s, 0.37f, 1.2f}), 0.03, "Brace");
    } else {
        convex(body, {{0.7, -0.3, 0.35, -1.62}, {0.87, -0.3, 0.57, -1.25}, {0.89, -0.3, 0.63, -0.53},
                      {0.88, -0.3, 0.56, 1.45}});
        convex(body, {{0.74, 0.56, 0.82, -0.51}, {0.65, 0.56, 1.17, -0.12}, {0.66, 0.56, 1.17, 0.71},
                      {0.74, 0.56, 0.77, 1.05}});
        ModelFactory::solid_box(body, {1.96f, 0.09f, 0.32f}, Vector3{0.0f, 1.19f, 1.35f});
        ModelFactory::solid_box(body, {0.47f, 0.18f, 0.46f}, Vector3{0.0f, 1.27f, 0.24f});
    }
    ModelFactory::solid_box(body, {1.24f, 0.13f, 0.12f}, Vector3{0.0f, -0.03f, -1.52f});
    ModelFactory::solid_box(body, {1.24f, 0.13f, 0.12f}, Vector3{0.0f, -0.03f, 1.51f});
    vehicle_g1::conform_colliders(body, model);
    for (Vector3& c : centres) c = vehicle_g1::point(c, model);
    number_label(body, driver, racing_number);

    const double scale = vehicle_g1::width_scale(model);
    if (manta) {
        write_metas(body, model, 1.21, 1.5919859, 1.085 * scale, 0.94, vehicle_g1::point({0.0f, 1.26f, 0.0f}, model).y);
        body.set_meta(vehicle_metas::WHEEL_RADIUS, 0.6);
    } else {
        write_metas(body, model, 1.14, 1.72925, 0.99 * scale, 1.035, vehicle_g1::point({0.0f, 1.17f, 0.0f}, model).y);
        body.set_meta(vehicle_metas::WHEEL_RADIUS, 0.44);
    }
    body.set_meta(vehicle_metas::WHEEL_CONTACT_POSITIONS, points_record(centres));
    body.set_meta(vehicle_metas::WHEEL_CONTACT_RADII, reals_record(radii));
    return pivots(body, centres, radii);
}

VehicleParts build_neon(Node3D& body, int driver, int racing_number) {
    constexpr int MODEL = vehicle_g1::NEON;
    std::vector<Vector3> centres;
    for (const double x : {-1.012, 1.012})
        for (const double z : {-1.35, 1.35}) centres.emplace_back(f(x), -0.07f, f(z));
    for (const Vector3& c : centres) ModelFactory::wheel_collider(body, c, 0.43, 0.37);
    ModelFactory::solid_box(body, {1.7f, 0.075f, 3.76f}, Vector3{0.0f, -0.323f, 0.0f});
    convex(body, {{0.82, -0.3, 0.34, -2.02}, {0.85, -0.3, 0.46, -1.75}, {0.9, -0.3, 0.51, -0.73}});
    convex(body, {{1.045, -0.3, 0.5, -0.73}, {1.045, -0.3, 0.5, 0.73}});
    convex(body, {{0.9, -0.3, 0.5, 0.73}, {0.88, -0.3, 0.46, 1.75}, {0.82, -0.3, 0.42, 2.02}});
    convex(body, {{0.9, 0.45, 0.5, -0.72}, {0.66, 0.45, 0.81, -0.26}, {0.745, 0.45, 0.85, 0.27},
                  {0.66, 0.45, 0.81, 0.8}, {0.9, 0.45, 0.49, 1.37}});
    for (const double z : {-1.35, 1.35})
        for (const double s : {-1.0, 1.0}) {
            std::vector<Vector3> arch;
            for (const double x : {0.9, 1.225}) {
                arch.emplace_back(f(s * x), 0.35f, f(z - 0.39));
                arch.emplace_back(f(s * x), 0.46f, f(z));
                arch.emplace_back(f(s * x), 0.35f, f(z + 0.39));
                arch.emplace_back(f(s * x), 0.39f, f(z));
            }
            ModelFactory::convex(body, std::move(arch), "Arch");
        }
    ModelFactory::solid_box(body, {1.93f, 0.2f, 0.1f}, Vector3{0.0f, -0.04f, -2.01f});
    ModelFactory::solid_box(body, {1.93f, 0.2f, 0.1f}, Vector3{0.0f, -0.04f, 1.99f});
    ModelFactory::solid_box(body, {2.15f, 0.075f, 0.39f}, Vector3{0.0f, 0.74f, 1.78f});
    vehicle_g1::conform_colliders(body, MODEL);
    for (Vector3& c : centres) c = vehicle_g1::point(c, MODEL);
    number_label(body, driver, racing_number);
    // Right front is index 2, right rear index 3 in the wheel order.
    write_metas(body, MODEL, 1.16, 1.96, centres[2].x, centres[3].z, 0.85);
    body.set_meta(vehicle_metas::WHEEL_RADIUS, 0.43);
    body.set_meta(vehicle_metas::WHEEL_CONTACT_POSITIONS, points_record(centres));
    body.set_meta(vehicle_metas::WHEEL_CONTACT_RADII, reals_record(std::vector<double>(4, 0.43)));
    return pivots(body, centres, std::vector<double>(4, 0.43));
}

}  // namespace special_vehicles

namespace vehicle_g1 {

double width_scale(int model) {
    switch (model) {
        case TURBO: return 2.28 / 2.417;
        case MANTA: return 2.42 / 2.7188;
        case NEON: return 2.32 / 2.45;
        default: return 1.0;
    }
}

Vector3 point(const Vector3& p, int model) {
    double x = p.x, y = p.y, z = p.z;
    x *= width_scale(model);
    if (model == TURBO) {
        y -= 0.18 * math::smoothstep(0.45, 1.36, y);
    } else if (model == MANTA) {
        y -= 0.1218772173 * math::smoothstep(0.75, 1.3718772173, y);
    } else if (model == NEON) {
        const double a = std::abs(z);
        z -= math::sign(z) * (0.1 * math::smoothstep(0.0, 0.86, a) + 0.04 * math::smoothstep(1.84, 2.1, a));
    }
    return {f(x), f(y), f(z)};
}

namespace {

bool turned(const Basis& b) { return !b.is_equal_approx(Basis(), 1e-6f); }

Transform3D capsule_between(const Vector3& a, const Vector3& b) {
    const Vector3 y = (b - a).normalized();
    const Vector3 helper = std::abs(y.x) < 0.9f ? Vector3::right() : Vector3::forward();
    const Vector3 z = helper.cross(y).normalized();
    const Vector3 x = y.cross(z).normalized();
    return Transform3D(Basis::from_columns(x, y, z), (a + b) * 0.5f);
}

}  // namespace

void conform_shape(CollisionShape3D& collider, int model) {
    const std::shared_ptr<Shape3D>& shape = collider.shape();
    if (!shape) return;
    const Transform3D t = collider.transform();
    const double scale = width_scale(model);
    switch (shape->type()) {
        case ShapeType::Cylinder: {
            const auto* c = static_cast<const CylinderShape3D*>(shape.get());
            collider.set_shape(CylinderShape3D::make(c->radius(), f(c->height() * scale), c->axis()));
            collider.set_transform(Transform3D(t.basis, point(t.origin, model)));
            return;
        }
        case ShapeType::Capsule: {
            const auto* c = static_cast<const CapsuleShape3D*>(shape.get());
            const Vector3 axis = t.basis.y().normalized();
            const float reach = c->height() / 2.0f - c->radius();
            const Vector3 a = point(t.origin - axis * reach, model);
            const Vector3 b = point(t.origin + axis * reach, model);
            const double radius = c->radius() * scale;
            collider.set_shape(CapsuleShape3D::make(f(radius), f(a.distance_to(b) + 2.0 * radius)));
            collider.set_transform(capsule_between(a, b));
            return;
        }
        case ShapeType::Box: {
            const Vector3 half = static_cast<const BoxShape3D*>(shape.get())->size() * 0.5f;
            if (!turned(t.basis)) {
                const Vector3 low = point(t.origin - half, model);
                const Vector3 high = point(t.origin + half, model);
                collider.set_shape(BoxShape3D::make(high - low));
                collider.set_transform(Transform3D::from_origin((low + high) * 0.5f));
                return;
            }
            std::vector<Vector3> corners;
            for (const float sx : {-1.0f, 1.0f})
                for (const float sy : {-1.0f, 1.0f})
                    for (const float sz : {-1.0f, 1.0f})
                        corners.push_back(point(t.xform({half.x * sx, half.y * sy, half.z * sz}), model));
            collider.set_shape(ConvexPolygonShape3D::make(std::move(corners)));
            collider.set_transform(Transform3D());
            return;
        }
        case ShapeType::ConvexPolygon: {
            std::vector<Vector3> points;
            for (const Vector3& p : static_cast<const ConvexPolygonShape3D*>(shape.get())->points())
                points.push_back(point(t.xform(p), model));
            collider.set_shape(ConvexPolygonShape3D::make(std::move(points)));
            collider.set_transform(Transform3D());
            return;
        }
        default:
            return;
    }
}

void conform_colliders(Node& body, int model) {
    for (const auto& child : body.children())
        if (auto* collider = dynamic_cast<CollisionShape3D*>(child.get())) conform_shape(*collider, model);
}

StickerPanel& conform_panel(StickerPanel& panel, int model) {
    const Vector3 end_a = point(panel.ink_center - panel.v * (panel.ink.y / 2.0f), model);
    const Vector3 end_b = point(panel.ink_center + panel.v * (panel.ink.y / 2.0f), model);
    const Vector3 center = point(panel.center, model);
    const Vector3 low = center - point(panel.center - panel.box / 2.0f, model);
    const Vector3 high = point(panel.center + panel.box / 2.0f, model) - center;
    panel.box = Vector3{std::max(low.x, high.x), std::max(low.y, high.y), std::max(low.z, high.z)} * 2.0f;
    panel.center = center;
    panel.ink = Vector2(f(panel.ink.x * width_scale(model)), end_a.distance_to(end_b));
    panel.ink_center = point(panel.ink_center, model);
    return panel;
}

}  // namespace vehicle_g1
}  // namespace velkstra::game
