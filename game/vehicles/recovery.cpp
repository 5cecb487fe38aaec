/*
 * Runs two timers against a car's pose and, when one is full, moves the car through place(). The
 * fall timer is tested first and returns early on a rescue; otherwise the overturned timer runs,
 * and a full one leads to a search over five spots, of which the first to pass the tests is taken.
 * A search that finds nothing leaves idle_time full, so the next step tries again while the car
 * still lies there.
 */
#include "game/vehicles/recovery.hpp"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_world.hpp"
#include "engine/physics/shape3d.hpp"
#include "game/vehicles/game_scene.hpp"
#include "game/vehicles/vehicle_body.hpp"
#include "game/catalog/vehicle_metas.hpp"

namespace velkstra::game {

namespace {

constexpr double UPRIGHT_LIMIT = 0.3;
constexpr double STILL_SPEED = 1.2;
constexpr double STILL_SPIN = 1.2;
constexpr double PROBE_HEIGHT = 3.0;
constexpr double PROBE_REACH = 7.0;
constexpr double MIN_FLOOR_NORMAL = 0.8;
constexpr double LIFT = 0.62;
constexpr double SIDE_STEP = 2.6;
constexpr double LENGTH_STEP = 4.0;

float f(double v) { return static_cast<float>(v); }

// The contact rows describe the old pose, so they are dropped with the move, and the body is woken
// so that it does not hang asleep above the floor.
void place(VehicleBody& body, const Transform3D& pose, const Vector3& velocity) {
    body.set_global_transform(pose);
    body.set_linear_velocity(velocity);
    body.set_angular_velocity({});
    body.contact_samples.clear();
    body.set_sleeping(false);
}

}  // namespace

bool Recovery::step(VehicleBody& body, const GameScene& scene, double delta) {
    if (!(delta >= 0.0) || !std::isfinite(delta)) return false;
    const Transform3D pose = body.global_transform();

    // 1. Canyon fall: the scene chooses where the car goes back on the road.
    if (scene.track_id() == static_cast<int>(CANYON_TRACK)) {
        outside_time = pose.origin.y < FALL_HEIGHT ? outside_time + delta : 0.0;
        // The small allowance covers rounding in the summed steps: 1.999995 s still counts as 2 s.
        // Without a usable pose the timer keeps its value and the scene is asked again next step.
        if (outside_time + 0.00001 >= OUTSIDE_SECONDS) {
            if (const auto rescue = scene.road_rescue_pose(body); rescue && rescue->is_finite()) {
                place(body, rescue->orthonormalized(), {});
                outside_time = 0.0;
                idle_time = 0.0;
                ++count;
                return true;
            }
        }
    } else {
        outside_time = 0.0;
    }

    // 2. Overturned and still (relative to what it lies on).
    const CollisionObject3D* ground = scene.ground();
    const CollisionObject3D* trailer = scene.trailer();
    // What it touches is only looked up for a car on its back.
    bool lying = false;
    if (pose.basis.y().normalized().y < UPRIGHT_LIMIT) {
        const std::vector<CollisionObject3D*> touching = body.colliding_bodies();
        const bool on_trailer = trailer && std::find(touching.begin(), touching.end(), trailer) != touching.end();
        const Vector3 support = on_trailer ? scene.support_velocity(pose.origin) : Vector3{};
        // Linear speed is taken relative to the deck, so a car on a moving trailer can count as
        // still.
        const bool still = (body.linear_velocity() - support).length() < STILL_SPEED &&
                           body.angular_velocity().length() < STILL_SPIN;
        lying = still && !touching.empty();
    }
    if (lying) idle_time += delta;
    else idle_time = 0.0;
    if (idle_time < IDLE_SECONDS) return false;

    // 3. Upright heading.
    Vector3 forward = -pose.basis.z();
    // A car standing on its nose or tail has almost no level heading left; below 0.1 a fixed
    // direction replaces it.
    forward.y = 0.0f;
    if (forward.length() < 0.1f) forward = Vector3::forward();
    forward = forward.normalized();
    const Basis upright = Basis::from_yaw(std::atan2(-forward.x, -forward.z));

    // 4. Clearance volume.
    const Record& meta = body.meta();
    const double half_width = vehicle_metas::real(meta, vehicle_metas::HALF_WIDTH, 1.01);
    const double half_length = vehicle_metas::real(meta, vehicle_metas::HALF_LENGTH, 1.67);
    const double roof = vehicle_metas::real(meta, vehicle_metas::ROOF_HEIGHT, 1.04);
    const auto clearance = BoxShape3D::make({f(2.0 * half_width + 0.06), f(roof + 0.56), f(2.0 * half_length + 0.06)});
    const deck_geometry::DeckDimensions deck = scene.deck();

    PhysicsWorld* world = scene.physics();
    if (!world) return false;
    const Vector3 right = upright.x(), ahead = -upright.z();
    const Vector3 candidates[5] = {pose.origin, pose.origin + right * f(SIDE_STEP), pose.origin - right * f(SIDE_STEP),
                                   pose.origin - ahead * f(LENGTH_STEP), pose.origin + ahead * f(LENGTH_STEP)};
    const std::vector<ObjectId> self = {body.instance_id()};
    for (const Vector3& spot : candidates) {
        const Vector3 from = spot + Vector3::up() * f(PROBE_HEIGHT);
        const RayResult hit = world->intersect_ray(from, from + Vector3::down() * f(PROBE_REACH), ALL_LAYERS, self);
        if (!hit || hit.normal.y < MIN_FLOOR_NORMAL) continue;
        const CollisionObject3D* floor = hit.collider.get();
        const bool on_deck = trailer && floor == trailer;
        if (!floor || (floor != ground && !on_deck)) continue;
        const Vector3 up = hit.normal.normalized();
        // Removing the part along the normal tilts the heading into the floor plane, so the
        // columns built from it are at right angles on a slope too.
        const Vector3 fwd = (upright.xform(Vector3::forward()) - up * upright.xform(Vector3::forward()).dot(up)).normalized();
        const Vector3 side = fwd.cross(up).normalized();
        const Basis basis = Basis::from_columns(side, up, -fwd);
        const Vector3 position = hit.position + up * f(LIFT);
        if (on_deck) {
            const Vector3 local = trailer->global_transform().affine_inverse().xform(position);
            // The centre must stay half a car inside the deck edges, measured in trailer space: a
            // deck 4 wide and a half width of 1.01 leave 0.99 to either side.
            if (std::abs(local.x) > deck.width / 2.0 - half_width || std::abs(local.z) > deck.length / 2.0 - half_length)
                continue;
        }
        ShapeQuery probe;
        probe.shape = clearance;
        // The box clears the floor by 0.09 whatever the roof height: with roof 1.04 its centre is
        // 0.62 + 0.27 = 0.89 up and half its height is 0.80. Set lower, the floor itself could
        // block the spot.
        probe.transform = Transform3D(basis, position + up * f((roof - 0.5) * 0.5));
        probe.exclude = self;
        if (!world->intersect_shape(probe, 1).empty()) continue;
        place(body, Transform3D(basis, position), on_deck ? scene.support_velocity(position) : Vector3{});
        idle_time = 0.0;
        ++count;
        return true;
    }
    return false;
}

}  // namespace velkstra::game
