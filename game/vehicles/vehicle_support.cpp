/*
 * Shares a car's driving forces with the cars it stands on and pushes wheels up another car's
 * flank. The functions keep no state: each works from the contacts and competitors passed in.
 * Reactions go only to carriers that are not frozen, at the contact point for a force and as a
 * plain torque otherwise.
 */
#include "game/vehicles/vehicle_support.hpp"

#include <algorithm>
#include <set>

#include "engine/physics/rigid_body3d.hpp"
#include "game/vehicles/vehicle_body.hpp"
#include "game/catalog/vehicle_metas.hpp"

namespace velkstra::game::vehicle_support {

namespace {

constexpr double ENGINE_ACCELERATION = 11.5;
constexpr double REVERSE_ACCELERATION = 16.0;
constexpr double SHARE = 0.25;

bool movable(const RigidBody3D* carrier) { return carrier && !carrier->is_freeze_enabled(); }

// The force is applied with an offset from the body's origin, so the world point is converted
// first.
void push_at(RigidBody3D& body, const Vector3& force, const Vector3& at) {
    body.apply_force(force, at - body.global_position());
}

}  // namespace

// Membership is tested by pointer identity, so a car outside the list is refused even if it
// carries the key.
bool accepts(const CollisionObject3D* collider, const std::vector<RigidBody3D*>& competitors) {
    const auto* body = dynamic_cast<const RigidBody3D*>(collider);
    if (!body || !vehicle_metas::is_car(*body)) return false;
    return std::find(competitors.begin(), competitors.end(), body) != competitors.end();
}

// The spin term uses the lever arm from the centre of mass, not from the body's origin.
Vector3 velocity(const RigidBody3D& body, const Vector3& at) {
    return body.linear_velocity() + body.angular_velocity().cross(at - body.center_of_mass_world());
}

// With count 4, one support and a force of 400, 300 act centrally, 100 act at the contact and the
// carrier receives -100 there. A count below 1 is taken as 1, which avoids dividing by zero.
void force(RigidBody3D& body, const Vector3& f, const std::vector<CarrierContact>& supports, int count) {
    const int n = std::max(1, count);
    const int s = static_cast<int>(supports.size());
    const int own = std::max(0, n - s);
    if (own > 0) body.apply_central_force(f * (static_cast<float>(own) / static_cast<float>(n)));
    const Vector3 share = f / static_cast<float>(n);
    for (const CarrierContact& c : supports) {
        push_at(body, share, c.point);
        RigidBody3D* carrier = c.body.get();
        if (movable(carrier) && carrier != &body) push_at(*carrier, -share, c.point);
    }
}

// The body receives the whole torque; each movable carrier receives the opposite of one wheel's
// share.
void torque(RigidBody3D& body, const Vector3& t, const std::vector<CarrierContact>& supports, int count) {
    body.apply_torque(t);
    const Vector3 share = t / static_cast<float>(std::max(1, count));
    for (const CarrierContact& c : supports) {
        RigidBody3D* carrier = c.body.get();
        if (movable(carrier) && carrier != &body) carrier->apply_torque(-share);
    }
}

void climb(VehicleBody& body, const std::vector<RigidBody3D*>& competitors, bool gas, bool brake, double dt,
           double reverse_power) {
    const bool titan = vehicle_metas::integer(body.meta(), vehicle_metas::MODEL, -1) == 10;
    const bool reversing = titan && brake && reverse_power > 0.0;
    // Brake cancels the assistance, except for model 10 backing up with some reverse power.
    if (!reversing && (!gas || brake)) return;
    if (vehicle_metas::real(body.meta(), vehicle_metas::WHEEL_RADIUS, 0.0) < CLIMB_MIN_WHEEL_RADIUS) return;
    const Basis basis = body.global_transform().basis;
    const Vector3 up = basis.y().normalized();
    if (up.y < 0.35f) return;
    if (body.contact_samples.empty()) return;

    const float direction = reversing ? -1.0f : 1.0f;
    const Vector3 travel = -basis.z().normalized() * direction;
    const Vector3 right = basis.x().normalized();
    const double floor_limit = titan ? 0.95 : 0.55;
    const double mass = body.mass();
    const double motor = reversing
                             ? mass * REVERSE_ACCELERATION * reverse_power * SHARE
                             : mass * ENGINE_ACCELERATION * vehicle_metas::real(body.meta(), vehicle_metas::ENGINE, 1.0) * SHARE;
    const double step = std::max(dt, 0.001);
    // A wheel shape is pushed at most once per call. It is recorded only after passing every test,
    // so a rejected contact does not block a later one of the same shape.
    std::set<int> used;
    for (const ContactSample& row : body.contact_samples) {
        if (!row.wheel || used.count(row.shape)) continue;
        CollisionObject3D* other = row.other.get();
        if (!accepts(other, competitors)) continue;
        if (row.normal.y > floor_limit) continue;
        if (row.normal.dot(travel) > -0.15f) continue;
        // For a car facing -z against a wall with normal +z, normal cross right gives +y. In
        // reverse the normal flips, and the direction factor turns the result upwards again.
        const Vector3 tangent = row.normal.cross(right).normalized() * direction;
        if (tangent.dot(up) < 0.15f) continue;
        used.insert(row.shape);
        const double normal_force = std::abs(row.impulse.dot(row.normal)) / step;
        // The push is limited by the motor share and by 1.2 times the contact force, so a light
        // touch gives little lift.
        const float magnitude = static_cast<float>(std::min(motor, 1.2 * normal_force));
        push_at(body, tangent * magnitude, row.self_point);
        auto* carrier = static_cast<RigidBody3D*>(other);
        if (movable(carrier)) push_at(*carrier, -tangent * magnitude, row.point);
    }
}

}  // namespace velkstra::game::vehicle_support
