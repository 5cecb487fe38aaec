/*
 * Builds the collision shapes of the cars and the tow truck from numeric tables and hand-placed
 * parts, once, on the first request. A per-family function fills a Builder with colliders and
 * wheel records, then derives the metas from the same figures. Ids 11 to 13 take one more step
 * between the two: the parts are reshaped in place, so metas that depend on wheel positions have
 * to be written after it. Callers get const references into static storage, and the helpers at the
 * end turn that data into physics nodes, corner points or bounds.
 */
#include "game/vehicles/vehicle_colliders.hpp"

#include <algorithm>
#include <cmath>

#include "engine/math/basis.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "game/vehicles/model_factory.hpp"
#include "game/catalog/vehicle_metas.hpp"

namespace velkstra::game::vehicle_colliders {
namespace {

constexpr double PI = 3.14159265358979323846;

// Tables and trigonometry stay in double and are narrowed to float only here, when a point is
// finished.
Vector3 v(double x, double y, double z) { return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)}; }

// Collects one vehicle. Colliders keep the order in which they are pushed, and add_colliders
// creates the nodes in that same order, so moving a call below changes the order of a body's
// shapes.
struct Builder {
    VehicleShape shape;

    void box(Part part, Vector3 size, Vector3 center, std::string name = "Box") {
        Collider c;
        c.kind = ShapeKind::Box;
        c.part = part;
        c.size = size;
        c.transform = Transform3D::from_origin(center);
        c.name = std::move(name);
        shape.colliders.push_back(std::move(c));
    }
    // Unlike box(), this takes a full transform, so the box may be rotated; conform_impl later
    // treats the two cases differently.
    void turned_box(Part part, Vector3 size, const Transform3D& t) {
        Collider c;
        c.kind = ShapeKind::Box;
        c.part = part;
        c.size = size;
        c.transform = t;
        c.name = "Box";
        shape.colliders.push_back(std::move(c));
    }
    void convex(Part part, std::vector<Vector3> points, std::string name) {
        Collider c;
        c.kind = ShapeKind::Convex;
        c.part = part;
        c.points = std::move(points);
        c.name = std::move(name);
        shape.colliders.push_back(std::move(c));
    }
    // A capsule whose axis runs from a to b: height |b - a| + 2 r, centred between them.
    void tube(Part part, Vector3 a, Vector3 b, double radius, std::string name) {
        Collider c;
        c.name = std::move(name);
        c.kind = ShapeKind::Capsule;
        c.part = part;
        c.radius = static_cast<float>(radius);
        // The points a and b are the centres of the end caps, so they must differ: a zero length
        // would divide by zero below. The capsule reaches one radius past each. TITAN's axle from
        // x = -1.2 to 1.2 with radius 0.077 has length 2.4 and height 2.554.
        const Vector3 axis = b - a;
        const float length = axis.length();
        c.height = length + 2.0f * c.radius;
        c.transform = Transform3D(turn_y_to(axis / length), (a + b) * 0.5f);
        shape.colliders.push_back(std::move(c));
    }
    // Stores the wheel twice: as a collider for physics and as a Wheel record for pivots and
    // metas. Whatever moves or narrows one must do the same to the other, as conform_all does. The
    // slot must be 0 to 3, since the array access is unchecked.
    void wheel(int slot, Vector3 center, double radius, double width) {
        Collider c;
        c.kind = ShapeKind::Cylinder;
        c.part = Part::Wheel;
        c.name = "WheelCollision";
        c.radius = static_cast<float>(radius);
        c.height = static_cast<float>(width);
        // No rotation is stored. The cylinder lies along x because make_shape asks for that axis.
        c.transform = Transform3D::from_origin(center);
        shape.colliders.push_back(std::move(c));
        shape.wheels[static_cast<std::size_t>(slot)] = {center, c.radius, c.height};
    }

    // The rotation taking +y onto a unit direction (the shortest turn).
    static Basis turn_y_to(const Vector3& dir) {
        const Vector3 up = Vector3::up();
        const float d = up.dot(dir);
        // For a direction almost parallel to +y the cross product below is close to zero and gives
        // no usable axis, so directions within about 0.08 degrees count as straight up.
        if (d > 0.999999f) return Basis();
        // Straight down has the same problem, but there any axis perpendicular to y gives a valid
        // half turn, and x is used.
        if (d < -0.999999f) return Basis(Vector3(1, 0, 0), static_cast<float>(PI));
        const Vector3 axis = up.cross(dir).normalized();
        return Basis(axis, std::acos(std::clamp(d, -1.0f, 1.0f)));
    }
};

// ---- base vehicles 0-4 --------------------------------------------------------------------

struct Profile {
    // One level of the hull: half extents in x and z at body height y.
    double half_width, height, half_length;
};

// A cabin tapering from a lower rectangle to an upper one. z0 is the front edge and z1 the rear,
// so z0 is the smaller value.
struct CabinBox {
    double lower_half_width, lower_height, lower_z0, lower_z1;
    double upper_half_width, upper_height, upper_z0, upper_z1;
};

// Gives the eight corners, four for each side. Their order carries no meaning, because they only
// feed a convex hull.
std::vector<Vector3> cabin_points(const CabinBox& c) {
    std::vector<Vector3> pts;
    for (const double s : {-1.0, 1.0}) {
        pts.push_back(v(s * c.lower_half_width, c.lower_height, c.lower_z0));
        pts.push_back(v(s * c.lower_half_width, c.lower_height, c.lower_z1));
        pts.push_back(v(s * c.upper_half_width, c.upper_height, c.upper_z0));
        pts.push_back(v(s * c.upper_half_width, c.upper_height, c.upper_z1));
    }
    return pts;
}

struct BaseRow {
    // axle and wheelbase are distances from the body's centre, not full spans: a wheelbase of 0.9
    // puts the axles at z = -0.9 and 0.9, 1.8 apart.
    double axle, wheelbase, radius, width, length, roof;
    std::array<Profile, 3> profiles;
    double chamfer;
    // When false, cabin stays zeroed and is not read; base_vehicle builds the tube cage instead.
    bool has_cabin;
    CabinBox cabin;
    // half_width is the outer face of the tyres, axle + width / 2: the first row has 0.88 + 0.32 /
    // 2 = 1.04. It is typed in by hand, so a change of axle or width has to be carried over to it.
    double half_width, half_length;
};

// Indexed directly by model id, so the row order is fixed.
const std::array<BaseRow, 5> BASE = {{
    {0.88, 0.9, 0.38, 0.32, 1.48, 1.04, {{{0.72, -0.13, 1.27}, {0.85, 0.13, 1.44}, {0.77, 0.43, 1.3}}}, 0.24, true,
     {0.74, 0.43, -0.67, 0.99, 0.59, 1.04, -0.42, 0.72}, 1.04, 1.56},
    {0.88, 1.04, 0.4, 0.32, 1.72, 0.86, {{{0.76, -0.14, 1.58}, {0.89, 0.15, 1.69}, {0.83, 0.42, 1.6}}}, 0.1, true,
     {0.76, 0.42, -0.5, 1.1, 0.6, 0.86, -0.07, 0.85}, 1.04, 1.8},
    {0.94, 1.05, 0.43, 0.36, 1.56, 1.04, {{{0.52, -0.12, 1.35}, {0.65, 0.13, 1.5}, {0.56, 0.34, 1.19}}}, 0.2, false,
     {}, 1.12, 1.64},
    {0.86, 1.03, 0.36, 0.32, 1.7, 0.71, {{{0.72, -0.16, 1.53}, {0.88, 0.08, 1.66}, {0.79, 0.31, 1.53}}}, 0.09, true,
     {0.73, 0.31, -0.7, 1.05, 0.57, 0.71, -0.18, 0.68}, 1.02, 1.78},
    // BISON's half length is set long on purpose: its front bar reaches past the body.
    {0.95, 1.2, 0.44, 0.35, 1.9, 1.12, {{{0.8, -0.13, 1.74}, {0.91, 0.17, 1.87}, {0.87, 0.48, 1.8}}}, 0.08, true,
     {0.8, 0.48, -1.17, 0.13, 0.71, 1.12, -0.93, 0.07}, 1.125, 2.04},
}};

// Four wheels at (+-x, centre y, +-z) in wheel order.
void four_wheels(Builder& b, double x, double y, double z_front, double z_rear, double radius, double width) {
    // The slots follow WHEEL_NAMES: left is -x and front is -z, so z_front has to be the negative
    // value.
    b.wheel(0, v(-x, y, z_front), radius, width);
    b.wheel(1, v(-x, y, z_rear), radius, width);
    b.wheel(2, v(x, y, z_front), radius, width);
    b.wheel(3, v(x, y, z_rear), radius, width);
}

// Stores the figures exactly as passed. Values that went through float should be rounded with tidy
// first, or the metas show float noise.
void set_metas(Builder& b, int id, double half_width, double half_length, double axle, double wheelbase, double roof) {
    Record& m = b.shape.metas;
    m[std::string(vehicle_metas::MODEL_ID)] = id;
    m[std::string(vehicle_metas::HALF_WIDTH)] = half_width;
    m[std::string(vehicle_metas::HALF_LENGTH)] = half_length;
    m[std::string(vehicle_metas::AXLE)] = axle;
    m[std::string(vehicle_metas::WHEELBASE)] = wheelbase;
    m[std::string(vehicle_metas::ROOF_HEIGHT)] = roof;
}

// Metas are doubles; wheel figures held as floats are rounded back to the 7 digits they carry.
double tidy(float value) { return std::round(static_cast<double>(value) * 1e7) / 1e7; }

// Widening the float 0.44 gives roughly 0.43999999762; tidy brings it back to 0.44.
Record point_record(const Vector3& p) { return Record::array({tidy(p.x), tidy(p.y), tidy(p.z)}); }

// Reads the wheel records as they are now, so wheels must be placed, and reshaped where that
// applies, before the call. wheel_radius is a single figure for the car; the optional list holds
// one radius per wheel in slot order, which MANTA needs because its front and rear wheels differ.
void set_contacts(Builder& b, double wheel_radius, bool with_radii) {
    Record& m = b.shape.metas;
    m[std::string(vehicle_metas::WHEEL_RADIUS)] = wheel_radius;
    Record positions = Record::array();
    Record radii = Record::array();
    for (const Wheel& w : b.shape.wheels) {
        positions.push_back(point_record(w.center));
        radii.push_back(tidy(w.radius));
    }
    m[std::string(vehicle_metas::WHEEL_CONTACT_POSITIONS)] = std::move(positions);
    if (with_radii) m[std::string(vehicle_metas::WHEEL_CONTACT_RADII)] = std::move(radii);
}

VehicleShape base_vehicle(int id) {
    // Unchecked: the id must be 0 to 4, which build_vehicle ensures.
    const BaseRow& r = BASE[static_cast<std::size_t>(id)];
    Builder b;
    std::vector<Vector3> hull;
    // The three levels are merged into one point set, so the hull is convex overall and bridges
    // straight from level to level.
    for (const Profile& p : r.profiles) {
        const std::vector<Vector3> ring = ModelFactory::profile_ring(p.half_width, p.height, p.half_length, r.chamfer);
        hull.insert(hull.end(), ring.begin(), ring.end());
    }
    b.convex(Part::Body, std::move(hull), "Hull");
    if (r.has_cabin) {
        b.convex(Part::Cabin, cabin_points(r.cabin), "Cabin");
    } else {
        // GECKO's open roll cage and its roof panel.
        for (const double x : {-0.59, 0.59}) {
            // Front post, roof rail and rear post share their end points, so the round caps
            // overlap at the joints and leave no gap.
            b.tube(Part::Tube, v(x, 0.2, -0.71), v(x, 1.0, -0.4), 0.07, "Rod");
            b.tube(Part::Tube, v(x, 1.0, -0.4), v(x, 1.0, 0.68), 0.07, "Rod");
            b.tube(Part::Tube, v(x, 1.0, 0.68), v(x, 0.2, 1.06), 0.07, "Rod");
        }
        b.tube(Part::Tube, v(-0.59, 1.0, -0.4), v(0.59, 1.0, -0.4), 0.065, "Rod");
        b.tube(Part::Tube, v(-0.59, 1.0, 0.68), v(0.59, 1.0, 0.68), 0.065, "Rod");
        b.box(Part::Cabin, v(1.05, 0.08, 0.83), v(0, 1.04, 0.22));
    }
    if (id == 3) b.box(Part::Wing, v(1.72, 0.08, 0.27), v(0, 0.56, 1.35));
    if (id == 4) {
        // Two side walls and a tailgate are separate boxes because a convex shape cannot be
        // hollow; one hull would fill the space between them.
        b.box(Part::Body, v(0.16, 0.3, 1.53), v(-0.8, 0.63, 1.0));
        b.box(Part::Body, v(0.16, 0.3, 1.53), v(0.8, 0.63, 1.0));
        b.box(Part::Body, v(1.6, 0.3, 0.13), v(0, 0.63, 1.77));
        b.box(Part::Bumper, v(1.82, 0.18, 0.2), v(0, -0.05, -1.92));
    }
    // The bumper is 0.16 deep, so its outer face lies at length + 0.06: for the first row the
    // centre is at z = -1.46 and the face at -1.54.
    b.box(Part::Bumper, v(1.56, 0.16, 0.16), v(0, -0.01, -(r.length - 0.02)));
    b.box(Part::Bumper, v(1.56, 0.16, 0.16), v(0, -0.01, r.length - 0.02));
    // The centre height radius - 0.5 puts the bottom of the tyre at y = -0.5 whatever its size:
    // 0.38 gives a centre at -0.12.
    four_wheels(b, r.axle, r.radius - 0.5, -r.wheelbase, r.wheelbase, r.radius, r.width);
    set_metas(b, id, r.half_width, r.half_length, r.axle, r.wheelbase, r.roof);
    return b.shape;
}

// ---- trial vehicles 5-8 -------------------------------------------------------------------

struct TrialRow {
    double body_half_width, body_half_length, radius, width, wheelbase, length, roof, roof_half_width;
    // These are z positions, with front towards -z: foot_* bound the cabin's base and roof_* its
    // top.
    double foot_front, foot_back, roof_front, roof_back;
};

const std::array<TrialRow, 4> TRIALS = {{
    {0.79, 1.42, 0.38, 0.32, 0.9, 1.57, 1.24, 0.55, -0.84, 1.08, -0.3, 0.53},
    {0.84, 1.64, 0.4, 0.34, 1.04, 1.9, 1.245, 0.7, -0.475, 1.335, -0.4, 1.25},
    {0.77, 1.43, 0.38, 0.32, 0.9, 1.55, 1.23, 0.57, -0.42, 0.9, -0.22, 0.7},
    {0.84, 1.64, 0.4, 0.34, 1.04, 1.81, 1.115, 0.65, -0.72, 0.97, -0.35, 0.58},
}};

VehicleShape trial_vehicle(int id) {
    // The first row belongs to id 5, hence the offset; ids outside 5 to 8 would read past the
    // table.
    const TrialRow& r = TRIALS[static_cast<std::size_t>(id - 5)];
    Builder b;
    std::vector<Vector3> body;
    for (const double x : {-r.body_half_width, r.body_half_width})
        for (const double y : {-0.17, 0.53})
            for (const double z : {-r.body_half_length, r.body_half_length}) body.push_back(v(x, y, z));
    b.convex(Part::Body, std::move(body), "Body");
    std::vector<Vector3> cabin;
    for (const double s : {-1.0, 1.0}) {
        // The base sits at y = 0.49, below the body's top at 0.53, so the two hulls overlap by
        // 0.04 and no seam opens between them.
        cabin.push_back(v(s * 0.9 * r.body_half_width, 0.49, r.foot_front));
        cabin.push_back(v(s * 0.9 * r.body_half_width, 0.49, r.foot_back));
        cabin.push_back(v(s * r.roof_half_width, r.roof, r.roof_front));
        cabin.push_back(v(s * r.roof_half_width, r.roof, r.roof_back));
    }
    b.convex(Part::Cabin, std::move(cabin), "Cabin");
    // Here length already includes the bumper: with half a depth of 0.08 the outer face lands
    // exactly on it. For id 5 the centre is at z = -1.49 and the face at -1.57, which is why
    // length also serves as the half_length meta.
    b.box(Part::Bumper, v(2 * r.body_half_width, 0.16, 0.16), v(0, 0.02, -(r.length - 0.08)));
    b.box(Part::Bumper, v(2 * r.body_half_width, 0.16, 0.16), v(0, 0.02, r.length - 0.08));
    four_wheels(b, 0.88, r.radius - 0.5, -r.wheelbase, r.wheelbase, r.radius, r.width);
    set_metas(b, id, 0.88 + r.width / 2, r.length, 0.88, r.wheelbase, r.roof);
    return b.shape;
}

// ---- CARROSSE 9 ---------------------------------------------------------------------------

VehicleShape pumpkin() {
    Builder b;
    b.box(Part::Frame, v(1.48, 0.3, 2.48), v(0, 0.02, 0));
    std::vector<Vector3> shell;
    // Each ring is {x radius, height, z radius}, from bottom to top. The last height, 1.226, is
    // repeated as the roof meta below.
    const std::array<std::array<double, 3>, 5> rings = {
        {{0.48, -0.12, 0.65}, {0.76, 0.28, 1.0}, {0.79, 0.54, 1.04}, {0.65, 1.02, 0.85}, {0.32, 1.226, 0.36}}};
    for (const auto& ring : rings)
        for (int i = 0; i < 12; ++i) {
            // Twelve points at 30 degree steps, with the shell's centre moved 0.04 to the rear: at
            // i = 3 the middle ring gives x = 0 and z = 1.04 + 0.04 = 1.08.
            const double a = 2 * PI * i / 12;
            shell.push_back(v(ring[0] * std::cos(a), ring[1], ring[2] * std::sin(a) + 0.04));
        }
    b.convex(Part::Body, std::move(shell), "Shell");
    b.box(Part::Bumper, v(1.48, 0.16, 0.2), v(0, 0.02, -1.35));
    b.box(Part::Bumper, v(1.48, 0.16, 0.2), v(0, 0.02, 1.35));
    four_wheels(b, 0.88, -0.1, -0.94, 0.94, 0.4, 0.32);
    set_metas(b, 9, 1.073, 1.458, 0.88, 0.94, 1.226);
    return b.shape;
}

// ---- TITAN 10 -----------------------------------------------------------------------------

double signed_power(double value, double exponent) {
    // std::pow gives NaN for a negative base with a fractional exponent, so the power is taken of
    // the magnitude and the sign put back. Zero stays zero.
    return (value < 0 ? -1.0 : value > 0 ? 1.0 : 0.0) * std::pow(std::abs(value), exponent);
}

VehicleShape titan() {
    Builder b;
    std::vector<Vector3> hood;
    for (const double x : {-1.02, 1.02})
        for (const double y : {1.17, 1.41})
            for (const double z : {-1.65, -0.79}) hood.push_back(v(x, y, z));
    // One raised point in the middle crowns the flat top by 0.022.
    hood.push_back(v(0, 1.432, -1.05));
    b.convex(Part::Body, std::move(hood), "HoodCollision");

    std::vector<Vector3> cabin;
    // Each ring is {half width, height, front z, rear z}.
    const std::array<std::array<double, 4>, 3> rings = {
        {{0.992, 1.28, -0.815, 0.385}, {0.884, 1.66, -0.65, 0.357}, {0.806, 1.76, -0.56, 0.295}}};
    for (const auto& ring : rings)
        for (int i = 0; i < 32; ++i) {
            const double t = 2 * PI * i / 32;
            // The exponent 2 / 3.6 turns the ellipse into a rounded rectangle. At 45 degrees the
            // cosine 0.707 becomes about 0.825, so the corners are fuller while the extremes stay
            // at the ring's own half width.
            const double x = ring[0] * signed_power(std::cos(t), 2 / 3.6);
            // Midpoint plus half length times the curve: the first ring has midpoint -0.215 and
            // half length 0.6, so z runs from -0.815 to 0.385.
            const double z = (ring[2] + ring[3]) / 2 + (ring[3] - ring[2]) / 2 * signed_power(std::sin(t), 2 / 3.6);
            cabin.push_back(v(x, ring[1], z));
        }
    // The apex lies over the middle of the top ring, (-0.56 + 0.295) / 2 = -0.1325, and its height
    // is the roof meta.
    cabin.push_back(v(0, 1.815, -0.1325));
    b.convex(Part::Cabin, std::move(cabin), "CabinCollision");

    for (const double x : {-1.05, 1.05}) {
        b.box(Part::Body, v(0.13, 0.42, 0.72), v(x, 1.0, -0.16));
        b.box(Part::Body, v(0.115, 0.285, 1.28), v(0.9 * x, 1.16, 1.01));
    }
    b.box(Part::Frame, v(0.132, 0.13, 2.76), v(-0.48, 0.72, 0));
    b.box(Part::Frame, v(0.132, 0.13, 2.76), v(0.48, 0.72, 0));
    b.box(Part::Frame, v(1.86, 0.065, 1.16), v(0, 1.017, 0.98));
    b.box(Part::Body, v(2.06, 0.5, 0.1), v(0, 1.062, 1.64));
    b.box(Part::Bumper, v(1.46, 0.17, 0.2), v(0, 0.779, -1.698));
    b.box(Part::Bumper, v(2.108, 0.17, 0.19), v(0, 0.78, 1.68));
    b.box(Part::Bumper, v(0.905, 0.214, 0.063), v(0, 0.657, -1.743));

    // These repeat the z values given to four_wheels below. Change both together, or the axle
    // tubes and differentials leave the wheels.
    const std::array<double, 2> axles = {-1.06, 1.08};
    for (std::size_t i = 0; i < axles.size(); ++i) {
        const double z = axles[i];
        b.tube(Part::Tube, v(-1.2, 0.19, z), v(1.2, 0.19, z), 0.077, "Rod");
        std::vector<Vector3> diff;
        for (int vi = 0; vi <= 8; ++vi)
            for (int u = 0; u < 16; ++u) {
                // Samples an ellipsoid in nine rows of sixteen points, 144 in total. In the first
                // and last rows the sine is practically zero, so their points coincide at the top
                // and bottom.
                const double phi = PI * vi / 8;
                const double theta = 2 * PI * u / 16;
                diff.push_back(v(0.216 * std::sin(phi) * std::cos(theta), 0.19 + 0.146 * std::cos(phi),
                                 z + 0.135 * std::sin(phi) * std::sin(theta)));
            }
        b.convex(Part::Frame, std::move(diff), i == 0 ? "DifferentialFront" : "DifferentialRear");
        // Each rod starts inside the frame rail at x = 0.48 and ends close to the axle tube;
        // scaling z by 0.16 brings the inner end towards the middle of the car.
        for (const double s : {-1.0, 1.0}) b.tube(Part::Tube, v(s * 0.48, 0.67, 0.16 * z), v(s * 0.936, 0.195, z), 0.031, "Rod");
    }
    four_wheels(b, 1.28, 0.19, -1.06, 1.08, 0.69, 0.742);
    // The axles are not symmetric, so the wheelbase meta is their mean: (1.06 + 1.08) / 2 = 1.07.
    // The half width is 1.28 + 0.742 / 2 = 1.651.
    set_metas(b, 10, 1.651, 1.817, 1.28, 1.07, 1.815);
    set_contacts(b, 0.69, false);
    return b.shape;
}

// ---- reshaping of TURBO, MANTA, NÉON ------------------------------------------------------

double scale_of(int model) {
    switch (model) {
        // Final full width over laid-out width, about 0.943 here. The half_width metas are half of
        // the numerators: 1.14, 1.21 and 1.16. Changing a numerator means changing its meta too.
        case 11: return 2.28 / 2.417;
        case 12: return 2.42 / 2.7188;
        case 13: return 2.32 / 2.45;
        default: return 1.0;
    }
}

double smoothstep(double e0, double e1, double x) {
    // Needs e0 < e1. Outside the range the result is held at 0 or 1, and the curve is flat at both
    // ends, so reshaped surfaces get no crease where the shift starts or stops.
    if (x <= e0) return 0.0;
    if (x >= e1) return 1.0;
    const double t = (x - e0) / (e1 - e0);
    return t * t * (3 - 2 * t);
}

Vector3 reshape_impl(const Vector3& p, int model) {
    // Each output axis depends only on its own input axis, and rising inputs stay in rising order.
    // conform_impl relies on both to keep an unturned box a box.
    double x = p.x, y = p.y, z = p.z;
    x *= scale_of(model);
    // Points below 0.45 keep their height, so the wheels stay on the ground, and from 1.36 up the
    // full 0.18 comes off. The cabin top at 1.17 has t of about 0.791, drops by about 0.160 and
    // ends near 1.010.
    if (model == 11) y -= 0.18 * smoothstep(0.45, 1.36, y);
    else if (model == 12) y -= 0.1218772173 * smoothstep(0.75, 1.3718772173, y);
    else if (model == 13) {
        const double sign = z < 0 ? -1.0 : z > 0 ? 1.0 : 0.0;
        // The first term pulls both halves inwards by up to 0.1, reached at 0.86; the second takes
        // up to 0.04 more near the ends. A wheel at z = 1.35 moves to 1.25, and a nose point at
        // -2.02 to about -1.889.
        z -= sign * (0.1 * smoothstep(0, 0.86, std::abs(z)) + 0.04 * smoothstep(1.84, 2.1, std::abs(z)));
    }
    return v(x, y, z);
}

void conform_impl(Collider& c, int model) {
    const auto scale = static_cast<float>(scale_of(model));
    switch (c.kind) {
        case ShapeKind::Cylinder:
            // Only the tyre's width shrinks. The radius stays, so the wheel remains round and
            // still reaches the ground.
            c.height *= scale;
            c.transform.origin = reshape_impl(c.transform.origin, model);
            break;
        case ShapeKind::Capsule: {
            // The end centres must be read before the radius is scaled, because capsule_ends works
            // them out from height and radius together.
            const auto ends = capsule_ends(c);
            const Vector3 a = reshape_impl(ends[0], model), b = reshape_impl(ends[1], model);
            c.radius *= scale;
            const Vector3 axis = b - a;
            const float length = axis.length();
            c.height = length + 2.0f * c.radius;
            c.transform = Transform3D(Builder::turn_y_to(axis / length), (a + b) * 0.5f);
            break;
        }
        case ShapeKind::Box:
            if (c.transform.basis == Basis()) {
                // Two opposite corners are enough, because reshaping treats the axes separately
                // and keeps their order, so the size stays positive.
                const Vector3 low = reshape_impl(c.transform.origin - c.size * 0.5f, model);
                const Vector3 high = reshape_impl(c.transform.origin + c.size * 0.5f, model);
                c.size = high - low;
                c.transform = Transform3D::from_origin((low + high) * 0.5f);
            } else {
                // A tilted box has corners at many heights, which are lowered by different
                // amounts, so it does not stay rectangular. The corners are collected before size
                // and transform are cleared, since box_corners needs both.
                std::vector<Vector3> pts;
                for (const Vector3& p : box_corners(c)) pts.push_back(reshape_impl(p, model));
                c.kind = ShapeKind::Convex;
                c.points = std::move(pts);
                c.size = {};
                c.transform = Transform3D();
            }
            break;
        case ShapeKind::Convex:
            // The placement is folded into the points and then reset to identity; leaving it would
            // apply it twice.
            for (Vector3& p : c.points) p = reshape_impl(c.transform.xform(p), model);
            c.transform = Transform3D();
            break;
    }
}

// Run this once per build: a second pass would narrow and lower the parts again. Wheel records are
// reshaped alongside their cylinders, again with the radius kept.
void conform_all(Builder& b, int model) {
    for (Collider& c : b.shape.colliders) conform_impl(c, model);
    for (std::size_t i = 0; i < 4; ++i) {
        Wheel& w = b.shape.wheels[i];
        w.center = reshape_impl(w.center, model);
        w.width *= static_cast<float>(scale_of(model));
    }
}

struct Row {
    // A rectangular cross-section at z, reaching from lower to upper in y and to half_width on
    // both sides.
    double half_width, lower, upper, z;
};

// Four points per row; every point turned, then lifted.
std::vector<Vector3> row_points(std::initializer_list<Row> rows, const Basis& turn = Basis(), Vector3 lift = {}) {
    // The points of consecutive rows end up in one convex hull, so an outline that steps inwards
    // has to be split over several calls, as neon does for its body.
    std::vector<Vector3> pts;
    for (const Row& r : rows) {
        for (const Vector3& p : {v(-r.half_width, r.lower, r.z), v(-r.half_width, r.upper, r.z), v(r.half_width, r.lower, r.z),
                                 v(r.half_width, r.upper, r.z)})
            pts.push_back(turn.xform(p) + lift);
    }
    return pts;
}

// Parts are laid out in the wide frame first, then reshaped together, and only then are the metas
// written. A collider added after conform_all would keep its wide size.
VehicleShape turbo_manta(int id) {
    Builder b;
    if (id == 11) {
        four_wheels(b, 0.99, -0.06, -1.035, 1.035, 0.44, 0.365);
        b.convex(Part::Body, row_points({{0.7, -0.3, 0.35, -1.62}, {0.87, -0.3, 0.57, -1.25}, {0.89, -0.3, 0.63, -0.53},
                                         {0.88, -0.3, 0.56, 1.45}}), "Rows");
        b.convex(Part::Cabin, row_points({{0.74, 0.56, 0.82, -0.51}, {0.65, 0.56, 1.17, -0.12}, {0.66, 0.56, 1.17, 0.71},
                                          {0.74, 0.56, 0.77, 1.05}}), "Rows");
        b.box(Part::Wing, v(1.96, 0.09, 0.32), v(0, 1.19, 1.35));
        b.box(Part::Wing, v(0.47, 0.18, 0.46), v(0, 1.27, 0.24));
    } else {
        // The front and rear wheels differ in radius, so their centres do too: 0.47 - 0.5 = -0.03
        // and 0.6 - 0.5 = 0.1. All four bottoms are level.
        b.wheel(0, v(-1.06, -0.03, -0.94), 0.47, 0.43);
        b.wheel(1, v(-1.085, 0.1, 0.94), 0.6, 0.49);
        b.wheel(2, v(1.06, -0.03, -0.94), 0.47, 0.43);
        b.wheel(3, v(1.085, 0.1, 0.94), 0.6, 0.49);
        // A negative turn about x lowers the nose and raises the tail: a point at z = 1 rises by
        // about 0.12. The lift is added after the turn.
        const Basis pitch(Vector3(1, 0, 0), static_cast<float>(-7.0 * PI / 180.0));
        const Vector3 lift = v(0, 0.085, 0);
        // Places a point as row_points does with the same pitch and lift, so boxes and tubes line
        // up with the tilted hulls. Wheels and fenders are not tilted.
        const auto pitched = [&](double x, double y, double z) { return pitch.xform(v(x, y, z)) + lift; };
        b.convex(Part::Body, row_points({{0.65, -0.27, -0.13, -1.12}, {0.715, -0.27, -0.13, 1.1}}, pitch, lift), "Rows");
        b.convex(Part::Body, row_points({{0.49, -0.1, 0.2, -1.52}, {0.66, 0.0, 0.51, -1.22}, {0.65, 0.08, 0.61, -0.69},
                                         {0.55, 0.1, 0.55, -0.48}},
                                        pitch, lift),
                 "Rows");
        b.convex(Part::Body, row_points({{0.68, 0.2, 0.67, 0.57}, {0.78, 0.12, 0.62, 1.04}, {0.71, 0.12, 0.3, 1.54}}, pitch, lift), "Rows");
        for (const double s : {-1.0, 1.0}) {
            b.turned_box(Part::Body, v(0.14, 0.22, 1.18), Transform3D(pitch, pitched(0.77 * s, -0.02, 0)));
            b.turned_box(Part::Cabin, v(0.39, 0.64, 0.22), Transform3D(pitch, pitched(0.335 * s, 0.56, 0.47)));
            // Each entry is a wheel centre followed by the fender's arc radius, and the centres
            // repeat the wheel calls above.
            const std::array<std::array<double, 4>, 2> hoops = {{{1.06, -0.03, -0.94, 0.58}, {1.085, 0.1, 0.94, 0.69}}};
            for (const auto& h : hoops) {
                const Vector3 c = v(h[0] * s, h[1], h[2]);
                for (int k = 0; k < 6; ++k) {
                    // Six straight chords of 30 degrees cover the upper half circle from rear to
                    // front. A chord is closest to the wheel at its middle: 0.58 * cos(15 degrees)
                    // is about 0.560, and less the tube's 0.045 that leaves 0.515, outside the
                    // 0.47 tyre.
                    const double a0 = k * PI / 6, a1 = (k + 1) * PI / 6;
                    b.tube(Part::Arch, c + v(0, h[3] * std::sin(a0), h[3] * std::cos(a0)),
                           c + v(0, h[3] * std::sin(a1), h[3] * std::cos(a1)), 0.045, "Fender");
                }
            }
        }
        const std::array<Vector3, 8> hoop = {pitched(-0.71, 0.12, 0.61), pitched(-0.69, 0.6, 0.72), pitched(-0.56, 1.04, 0.86),
                                             pitched(-0.43, 1.11, 0.89), pitched(0.43, 1.11, 0.89),   pitched(0.56, 1.04, 0.86),
                                             pitched(0.69, 0.6, 0.72),   pitched(0.71, 0.12, 0.61)};
        // Eight points give seven tubes, each starting where the last one ended.
        for (std::size_t k = 0; k + 1 < hoop.size(); ++k) b.tube(Part::Tube, hoop[k], hoop[k + 1], 0.047, "RollHoop");
        for (const double s : {-1.0, 1.0}) b.tube(Part::Tube, pitched(0.59 * s, 0.96, 0.84), pitched(0.7 * s, 0.37, 1.2), 0.03, "Brace");
    }
    b.box(Part::Bumper, v(1.24, 0.13, 0.12), v(0, -0.03, -1.52));
    b.box(Part::Bumper, v(1.24, 0.13, 0.12), v(0, -0.03, 1.51));
    conform_all(b, id);
    const double scale = scale_of(id);
    if (id == 11) {
        // The roof is the cabin top sent through the same reshaping, not the higher wing boxes.
        // The wheelbase needs no scaling, because this model's z is left alone.
        set_metas(b, 11, 1.14, 1.72925, 0.99 * scale, 1.035, tidy(reshape_impl(v(0, 1.17, 0), 11).y));
        set_contacts(b, 0.44, true);
    } else {
        // The axle and the single wheel radius come from the rear pair, the wider and larger one.
        set_metas(b, 12, 1.21, 1.5919859, 1.085 * scale, 0.94, tidy(reshape_impl(v(0, 1.26, 0), 12).y));
        set_contacts(b, 0.6, true);
    }
    return b.shape;
}

VehicleShape neon() {
    Builder b;
    four_wheels(b, 1.012, -0.07, -1.35, 1.35, 0.43, 0.37);
    b.box(Part::Frame, v(1.7, 0.075, 3.76), v(0, -0.323, 0));
    // The body is three hulls because its sides step from 0.9 out to 1.045 between the axles; one
    // hull would slope across that step towards the wheels.
    b.convex(Part::Body, row_points({{0.82, -0.3, 0.34, -2.02}, {0.85, -0.3, 0.46, -1.75}, {0.9, -0.3, 0.51, -0.73}}), "Rows");
    b.convex(Part::Body, row_points({{1.045, -0.3, 0.5, -0.73}, {1.045, -0.3, 0.5, 0.73}}), "Rows");
    b.convex(Part::Body, row_points({{0.9, -0.3, 0.5, 0.73}, {0.88, -0.3, 0.46, 1.75}, {0.82, -0.3, 0.42, 2.02}}), "Rows");
    b.convex(Part::Cabin, row_points({{0.9, 0.45, 0.5, -0.72}, {0.66, 0.45, 0.81, -0.26}, {0.745, 0.45, 0.85, 0.27},
                                      {0.66, 0.45, 0.81, 0.8}, {0.9, 0.45, 0.49, 1.37}}), "Rows");
    for (const double z : {-1.35, 1.35})
        for (const double s : {-1.0, 1.0}) {
            std::vector<Vector3> arch;
            // The outer face at 1.225 is the car's widest point: times 2.32 / 2.45 it gives 1.16,
            // the half_width meta.
            for (const double x : {0.9, 1.225}) {
                arch.push_back(v(s * x, 0.35, z - 0.39));
                arch.push_back(v(s * x, 0.46, z));
                arch.push_back(v(s * x, 0.35, z + 0.39));
                arch.push_back(v(s * x, 0.39, z));
            }
            b.convex(Part::Arch, std::move(arch), "Arch");
        }
    b.box(Part::Bumper, v(1.93, 0.2, 0.1), v(0, -0.04, -2.01));
    b.box(Part::Bumper, v(1.93, 0.2, 0.1), v(0, -0.04, 1.99));
    b.box(Part::Wing, v(2.15, 0.075, 0.39), v(0, 0.74, 1.78));
    conform_all(b, 13);
    // Read from the reshaped wheels, so this must follow conform_all. Slots 2 and 3 are on the
    // right, and slot 3 is at the rear, so both values are positive: about 0.958 and 1.25.
    set_metas(b, 13, 1.16, 1.96, tidy(b.shape.wheels[2].center.x), tidy(b.shape.wheels[3].center.z), 0.85);
    set_contacts(b, 0.43, true);
    return b.shape;
}

VehicleShape build_vehicle(int id) {
    VehicleShape s;
    // Does no range check: any id above 12 ends up as neon. The only caller passes 0 to COUNT - 1.
    if (id <= 4) s = base_vehicle(id);
    else if (id <= 8) s = trial_vehicle(id);
    else if (id == 9) s = pumpkin();
    else if (id == 10) s = titan();
    else if (id <= 12) s = turbo_manta(id);
    else s = neon();
    s.model_id = id;
    return s;
}

TruckShape build_truck() {
    Builder b;
    b.box(Part::Body, v(2.46, 0.95, 4.35), v(0, 0.93, 0));
    b.box(Part::Cabin, v(2.35, 1.1, 1.65), v(0, 2.02, -0.55));
    TruckShape t;
    // Only the colliders are taken from the builder. The wheels are written out directly, because
    // Builder::wheel would also add a cylinder for each; their centre height equals the radius,
    // with the ground at y = 0.
    t.colliders = std::move(b.shape.colliders);
    t.wheels = {{{v(-1.15, 0.46, -1.34), 0.46f, 0.32f},
                 {v(-1.15, 0.46, 1.36), 0.46f, 0.32f},
                 {v(1.15, 0.46, -1.34), 0.46f, 0.32f},
                 {v(1.15, 0.46, 1.36), 0.46f, 0.32f}}};
    return t;
}

}  // namespace

const VehicleShape& vehicle(int model_id) {
    // The first call builds all the shapes, and C++ guarantees that this happens once even with
    // concurrent callers. The returned references stay valid until the program's static objects
    // are destroyed.
    static const std::array<VehicleShape, COUNT> shapes = [] {
        std::array<VehicleShape, COUNT> all;
        for (int i = 0; i < COUNT; ++i) all[static_cast<std::size_t>(i)] = build_vehicle(i);
        return all;
    }();
    if (model_id < 0 || model_id >= COUNT) model_id = 0;
    return shapes[static_cast<std::size_t>(model_id)];
}

const TruckShape& truck() {
    static const TruckShape shape = build_truck();
    return shape;
}

Vector3 reshape(const Vector3& p, int model_id) {
    // Returns the point bit for bit for other ids, without the trip through double.
    if (model_id < 11 || model_id > 13) return p;
    return reshape_impl(p, model_id);
}

double width_scale(int model_id) { return scale_of(model_id); }

void conform(Collider& collider, int model_id) { conform_impl(collider, model_id); }

static std::shared_ptr<Shape3D> make_shape(const Collider& c) {
    switch (c.kind) {
        case ShapeKind::Box: return BoxShape3D::make(c.size);
        case ShapeKind::Convex: return ConvexPolygonShape3D::make(c.points);
        case ShapeKind::Capsule: return CapsuleShape3D::make(c.radius, c.height);
        case ShapeKind::Cylinder: return CylinderShape3D::make(c.radius, c.height, Axis::X);
    }
    // Reached only if kind holds a value outside the enum.
    return nullptr;
}

void add_colliders(Node& body, const std::vector<Collider>& colliders, const Vector3& offset) {
    for (const Collider& c : colliders) {
        Transform3D placement = c.transform;
        // The offset is added in body axes and is not turned by the collider's own rotation.
        placement.origin += offset;
        body.add(std::make_unique<CollisionShape3D>(make_shape(c), placement, c.name));
    }
}

std::array<Vector3, 8> box_corners(const Collider& box) {
    std::array<Vector3, 8> out;
    const Vector3 h = box.size * 0.5f;
    int i = 0;
    // x changes slowest and z fastest: index 0 is the corner with three minus signs, 1 differs
    // from it in z, and 7 has three plus signs.
    for (const float x : {-h.x, h.x})
        for (const float y : {-h.y, h.y})
            for (const float z : {-h.z, h.z}) out[static_cast<std::size_t>(i++)] = box.transform.xform(Vector3(x, y, z));
    return out;
}

std::array<Vector3, 2> capsule_ends(const Collider& capsule) {
    // The height includes both caps, so the radius comes off the half height: 2.554 / 2 - 0.077 =
    // 1.2 for TITAN's axle. The lower end in local y comes first, which for tube() is its point a.
    const Vector3 axis = capsule.transform.basis.y() * (capsule.height / 2 - capsule.radius);
    return {capsule.transform.origin - axis, capsule.transform.origin + axis};
}

// Grows the bounds passed in and does not reset them, so one pair can gather several colliders;
// the caller has to set its starting values.
void extend_bounds(const Collider& c, Vector3& low, Vector3& high) {
    const auto take = [&](const Vector3& p) {
        low = Vector3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = Vector3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    };
    switch (c.kind) {
        case ShapeKind::Box:
            for (const Vector3& p : box_corners(c)) take(p);
            break;
        case ShapeKind::Convex:
            for (const Vector3& p : c.points) take(c.transform.xform(p));
            break;
        case ShapeKind::Capsule:
            for (const Vector3& e : capsule_ends(c)) {
                // Widening each end centre by the radius on the three axes gives the exact box of
                // a capsule at any angle.
                take(e - Vector3(c.radius, c.radius, c.radius));
                take(e + Vector3(c.radius, c.radius, c.radius));
            }
            break;
        case ShapeKind::Cylinder: {
            // Uses only the origin and assumes an axle along x, which holds for the wheels built
            // here; a rotation in the transform would be ignored.
            const Vector3 o = c.transform.origin;
            take(o - Vector3(c.height / 2, c.radius, c.radius));
            take(o + Vector3(c.height / 2, c.radius, c.radius));
            break;
        }
    }
}

}  // namespace velkstra::game::vehicle_colliders
