/*
 * Converts between angles and orientations, derives spin from two poses, and searches for the
 * pitch that lifts a hitched trailer clear of the road. Both fits bisect: they turn the proposed
 * pose about the fixed hitch point, test the ground contacts, and keep the last candidate that
 * cleared. The banked fit measures along the road normal, while the lunar one measures plain
 * height. The only stored data are constant contact and hitch positions, so calls do not depend on
 * each other.
 */
#include "game/trailer/trailer_pose.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/math/quat.hpp"
#include "game/tracks/circuit.hpp"
#include "game/tracks/selene_route.hpp"

namespace velkstra::game::trailer_pose {

namespace {

// A sphere in trailer coordinates: wheels use their hub and radius, ramp corners are points of
// radius zero.
struct Contact {
    Vector3 local;
    double radius;
};

std::array<Contact, 6> make_banked_contacts() {
    std::array<Contact, 6> out{};
    int i = 0;
    for (int side : {-1, 1}) {
        const float s = static_cast<float>(side);
        out[i++] = {Vector3(s * WHEEL_X, WHEEL_RADIUS, -1.0f), WHEEL_RADIUS};
        out[i++] = {Vector3(s * WHEEL_X, WHEEL_RADIUS, 1.0f), WHEEL_RADIUS};
        out[i++] = {Vector3(s * RAMP_END_X, 0.035f, RAMP_END_Z), 0.0};
    }
    return out;
}

struct RoadPoint {
    Vector3 point;
    Vector3 normal;
};

// Returns a plane, not the exact spot below `world`. Callers measure the distance along the
// normal, so the point may lie to one side of the contact.
RoadPoint road_under(const Circuit& circuit, const Vector3& world) {
    const RouteProjection p = circuit.drive_nearest(world);
    const Transform3D sample = circuit.drive_sample(p.distance, 0.0, p.branch);
    const Vector3 normal = sample.basis.y().normalized();
    return {sample.origin + Vector3::up() * 0.013f, normal};
}

const Vector3 HITCH_LOCAL(0.0f, static_cast<float>(HITCH_HEIGHT), static_cast<float>(-HITCH_AHEAD));

const std::array<Contact, 6>& banked_contacts() {
    static const std::array<Contact, 6> contacts = make_banked_contacts();
    return contacts;
}

// pitched_about_hitch for a fit that tries many pitches about one axis: `unit` is the axis as
// Basis's axis-angle constructor normalises what pitched_about_hitch hands it, so the turn is
// built with that constructor's very sums.
Transform3D pitched_about_unit_axis(const Transform3D& proposed, const Vector3& unit, const Vector3& hitch,
                                    double pitch) {
    // Every contact is behind the hitch, so the minus sign makes a positive pitch raise them.
    const float angle = static_cast<float>(-pitch);
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    const float x = unit.x, y = unit.y, z = unit.z;
    Basis turn;
    turn.rows[0] = {t * x * x + c, t * x * y - s * z, t * x * z + s * y};
    turn.rows[1] = {t * x * y + s * z, t * y * y + c, t * y * z - s * x};
    turn.rows[2] = {t * x * z - s * y, t * y * z + s * x, t * z * z + c};
    const Basis basis = turn * proposed.basis;
    // Solving origin + basis * HITCH_LOCAL = hitch for the origin is what pins the hitch while the
    // basis turns.
    return Transform3D(basis, hitch - basis.xform(HITCH_LOCAL));
}

}  // namespace

// The rightmost factor acts on a vector first, so bank and pitch are taken in the already yawed
// frame; swapping factors gives a different pose.
Basis orientation(double yaw, double pitch, double bank) {
    return Basis(Vector3::up(), static_cast<float>(yaw)) * Basis(Vector3::right(), static_cast<float>(pitch)) *
           Basis(Vector3::back(), static_cast<float>(bank));
}

double yaw_from(const Basis& basis) { return yaw_of(-basis.z()); }

double pitch_from(const Basis& basis) {
    const Vector3 forward = -basis.z().normalized();
    // Rounding can leave a unit vector's component slightly beyond 1, where asin would return NaN.
    return std::asin(std::clamp(double(forward.y), -1.0, 1.0));
}

double wrap_angle(double angle) {
    if (!std::isfinite(angle)) return 0.0;
    constexpr double pi = std::numbers::pi;
    angle = std::fmod(angle + pi, 2.0 * pi);
    if (angle < 0.0) angle += 2.0 * pi;
    return angle - pi;
}

Vector3 angular_velocity(const Basis& before, const Basis& after, double delta) {
    if (!(delta > 0.0)) return {};
    // Orthonormal bases make the transpose the inverse, so this is the world-space turn from
    // `before` to `after`.
    const Basis turn = after.orthonormalized() * before.orthonormalized().transposed();
    Quat q = turn.get_quat().normalized();
    const double l = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z);
    // Too small a turn has no usable axis, and the division by l below would blow up.
    if (l <= 0.000001) return {};
    // q and -q are the same turn, so the raw angle may be the long way round. A 0.1 rad turn
    // stored with negative w reads 2 pi - 0.1, wraps to -0.1, and with its reversed axis gives the
    // short turn again.
    const double angle = wrap_angle(2.0 * std::atan2(l, double(q.w)));
    const double scale = angle / (l * delta);
    return Vector3(static_cast<float>(q.x * scale), static_cast<float>(q.y * scale), static_cast<float>(q.z * scale));
}

Transform3D pitched_about_hitch(const Transform3D& proposed, const Vector3& right, const Vector3& hitch, double pitch) {
    const Basis basis = Basis(right.normalized(), static_cast<float>(-pitch)) * proposed.basis;
    return Transform3D(basis, hitch - basis.xform(HITCH_LOCAL));
}

// Decides both the pitch range of the banked fit and whether the road is sampled again for each
// candidate.
bool undulating(const Circuit& circuit) {
    const int t = circuit.track_id;
    return t == Circuit::QUARRY || t == Circuit::MOON_BASE || t == Circuit::FOREST ||
           (t == Circuit::GLACIER && circuit.glacier_update);
}

Transform3D fit_banked_trailer(const Circuit& circuit, const Transform3D& proposed, const Basis& road_basis,
                               const Vector3& hitch) {
    if (circuit.selene_route) return fit_selene_trailer(circuit, proposed, road_basis, hitch);
    const auto& contacts = banked_contacts();
    const bool rolling_road = undulating(circuit);
    std::array<RoadPoint, 6> roads{};
    // Sampled once at the proposed pose; fixed planes serve all steps unless the road undulates,
    // where pitching moves contacts over different ground.
    for (std::size_t i = 0; i < contacts.size(); ++i) roads[i] = road_under(circuit, proposed.xform(contacts[i].local));
    // The first pitch tried is the middle: 0.07 on a merely banked road, 0.15 on an undulating
    // one. Twelve halvings leave about 0.00003 and 0.0003 rad. The end values themselves are not
    // tried.
    double low = rolling_road ? -0.4 : 0.0, high = rolling_road ? 0.7 : 0.14;
    Transform3D result = proposed;
    // One normalisation stands for pitched_about_hitch's, the other for the Basis constructor's;
    // dropping one could change the last bits.
    const Vector3 unit = road_basis.x().normalized().normalized();
    // Only whether some contact sinks below the road decides a step, so the test stops at the
    // first that does (a clearance that is no number never counts).
    for (int step = 0; step < 12; ++step) {
        const double pitch = (low + high) * 0.5;
        const Transform3D candidate = pitched_about_unit_axis(proposed, unit, hitch, pitch);
        bool sinks = false;
        for (std::size_t i = 0; i < contacts.size() && !sinks; ++i) {
            const Vector3 world = candidate.xform(contacts[i].local);
            const RoadPoint road = rolling_road ? road_under(circuit, world) : roads[i];
            sinks = double((world - road.point).dot(road.normal)) - contacts[i].radius < 0.0;
        }
        if (sinks) {
            low = pitch;
        } else {
            // A clear pose becomes the result and the search moves lower, so the trailer is raised
            // no more than needed.
            high = pitch;
            result = candidate;
        }
    }
    return result;
}

// These contacts sit at the wheels' undersides, so no radius is subtracted. Without a lunar route
// the ground is taken as height 0.
double selene_trailer_clearance(const Circuit& circuit, const Transform3D& pose) {
    double least = 100.0;
    for (const auto& c : SELENE_TRAILER_CONTACTS) {
        const Vector3 world = pose.xform(Vector3(float(c[0]), float(c[1]), float(c[2])));
        const RouteProjection p = circuit.nearest(world);
        double ground = 0.0;
        if (circuit.selene_route) ground = circuit.selene_route->point(p.distance, p.lateral).y;
        least = std::min(least, double(world.y) - ground - 0.028);
    }
    return least;
}

Transform3D fit_selene_trailer(const Circuit& circuit, const Transform3D& proposed, const Basis& road_basis,
                               const Vector3& hitch) {
    double low = -0.5, high = 1.3;
    Transform3D result = proposed;
    const Vector3 right = road_basis.x();
    for (int step = 0; step < 12; ++step) {
        const double pitch = (low + high) * 0.5;
        const Transform3D candidate = pitched_about_hitch(proposed, right, hitch, pitch);
        // With the 0.028 already taken off, each contact must stand at least 0.043 m above the
        // road.
        if (selene_trailer_clearance(circuit, candidate) >= 0.015) {
            high = pitch;
            result = candidate;
        } else {
            low = pitch;
        }
    }
    return result;
}

}  // namespace velkstra::game::trailer_pose
