#include "game/round/service_standins.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/hash.hpp"
#include "engine/math/mathf.hpp"
#include "engine/physics/animatable_body3d.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body3d.hpp"
#include "game/round/race_simulation.hpp"
#include "game/tracks/circuit.hpp"
#include "game/vehicles/car_paint.hpp"
#include "game/vehicles/vehicle_metas.hpp"

namespace velkstra::game::standin {

namespace {

constexpr double HALF_WIDTH = 0.9;
constexpr double HALF_LENGTH = 1.6;
constexpr double ROOF = 0.45;
constexpr double WHEEL_PLANE = -0.5;

double signed_yaw_angle(const Vector3& from, const Vector3& to) {
    const double a = std::atan2(-double(from.x), -double(from.z));
    const double b = std::atan2(-double(to.x), -double(to.z));
    return math::wrap_angle(b - a);
}

}  // namespace

std::unique_ptr<RigidBody3D> make_car_body(int model) {
    auto body = std::make_unique<RigidBody3D>("Car");
    const Vector3 size(float(2 * HALF_WIDTH), float(ROOF - WHEEL_PLANE), float(2 * HALF_LENGTH));
    const Transform3D at(Basis(), Vector3(0.0f, float((ROOF + WHEEL_PLANE) / 2), 0.0f));
    body->add(std::make_unique<CollisionShape3D>(BoxShape3D::make(size), at, "Body"));
    body->set_meta(vehicle_metas::MODEL_ID, model);
    body->set_meta(vehicle_metas::HALF_WIDTH, HALF_WIDTH);
    body->set_meta(vehicle_metas::HALF_LENGTH, HALF_LENGTH);
    body->set_meta(vehicle_metas::ROOF_HEIGHT, ROOF);
    body->set_meta(vehicle_metas::AXLE, 0.9);
    body->set_meta(vehicle_metas::WHEELBASE, 1.0);
    body->set_meta(vehicle_metas::WHEEL_RADIUS, 0.35);
    return body;
}

// --- round boost ---

bool RoundBoost::request(int serial, bool allowed) {
    if (!allowed || serial <= last_serial) return false;
    last_serial = serial;
    remaining = 1.2;
    return true;
}

void RoundBoost::step(double delta) { remaining = std::max(0.0, remaining - delta); }

// --- driving ---

void CarDrive::reset() {
    steering = 0.0;
    reverse_hold = false;
    reverse_engaged = false;
    speed = 0.0;
    grounded = false;
    road_contact = false;
    on_trailer = false;
}

void CarDrive::step(RigidBody3D& body, const GameScene& scene, bool gas, bool brake, double steer, double sensitivity,
                    double delta) {
    if (!(delta > 0.0) || body.is_freeze_enabled()) return;
    steer = std::isfinite(steer) ? std::clamp(steer, -1.0, 1.0) : 0.0;
    steering = steer;
    round_boost.step(delta);
    const Transform3D pose = body.global_transform().orthonormalized();
    const Vector3 up = pose.basis.y();
    grounded = road_contact = on_trailer = false;
    Vector3 support;
    if (PhysicsWorld* world = scene.physics()) {
        const Vector3 from = pose.origin + up * 0.1f;
        const RayResult hit = world->intersect_ray(from, from - up * 0.85f, ALL_LAYERS, {body.instance_id()});
        if (hit) {
            grounded = true;
            const CollisionObject3D* other = hit.collider.get();
            road_contact = other && other == scene.ground();
            on_trailer = other && other == scene.trailer();
            if (on_trailer) support = scene.support_velocity(hit.position);
        }
    }
    const Vector3 forward = -pose.basis.z();
    const Vector3 right = pose.basis.x();
    const Vector3 relative = body.linear_velocity() - support;
    speed = relative.dot(forward);
    if (!grounded) return;

    const Record& meta = body.meta();
    const double top = vehicle_metas::real(meta, vehicle_metas::TOP_SPEED, 17.0) + (round_boost.remaining > 0 ? 4.0 : 0.0);
    const double engine = vehicle_metas::real(meta, vehicle_metas::ENGINE, 1.0);
    const double grip = vehicle_metas::real(meta, vehicle_metas::GRIP, 1.0) * scene.surface_grip_at(pose.origin);
    double acceleration = 0.0;
    if (gas && speed < top) acceleration = 7.5 * engine * (round_boost.remaining > 0 ? 1.6 : 1.0);
    else if (brake && speed > 0.5) acceleration = -11.0;
    else if (brake && speed > -6.0) acceleration = -4.0;
    else acceleration = -std::clamp(speed, -1.0, 1.0) * 1.2;
    reverse_engaged = brake && speed <= 0.5;
    const float mass = body.mass();
    body.apply_central_force(forward * float(acceleration * mass));
    // Tyres hold the car against sliding sideways.
    const double slip = relative.dot(right);
    body.apply_central_impulse(right * float(-slip * mass * std::min(1.0, 10.0 * delta * std::max(0.3, grip))));
    const double agility = vehicle_metas::real(meta, vehicle_metas::AGILITY, 1.0);
    const double turning = steer * sensitivity * 1.4 * agility * std::clamp(speed / 3.0, -1.0, 1.0);
    Vector3 spin = body.angular_velocity();
    // Wheels on the ground keep the body from rolling over on banks and kerbs.
    const Vector3 roll_axis = forward * spin.dot(forward) + right * spin.dot(right);
    spin -= roll_axis * float(std::min(1.0, 6.0 * delta));
    const double base = on_trailer ? scene.trailer_yaw_rate() : 0.0;
    spin.y = float(spin.y + (turning + base - spin.y) * std::min(1.0, 8.0 * delta));
    body.set_angular_velocity(spin);
}

// --- King bot ---

KingBotDriver::KingBotDriver() {
    rng.randomize();
    eagerness = rng.u(0.8, 1.2);
}

void KingBotDriver::set_competition_seed(std::uint64_t seed) {
    rng.set_seed(seed);
    eagerness = rng.u(0.8, 1.2);
}

void KingBotDriver::reset_strategy(RaceSimulation&) { think_timer = 0.0; }

void KingBotDriver::step(RaceSimulation& scene, double delta) {
    if (!body || !drive) return;
    const Vector3 position = body->global_position();
    if (position.y < -4.0f || scene.outside_world(position)) {
        if (bot_index >= 0) scene.reset_opponent(*this, false);
        else scene.reset_car(false);
        return;
    }
    scene.remember_road_position(*body, *drive);
    const Transform3D trailer = scene.trailer_transform();
    const Vector3 local = trailer.xform_inv(position);
    const Vector3 truck_velocity = scene.trailer_velocity();
    Vector3 target;
    double closing = 0.0;
    const bool on_deck = std::abs(local.x) < 1.7f && std::abs(local.z) < 2.2f && local.y > 0.5f;
    was_on_deck = on_deck;
    if (on_deck) {
        target = trailer.xform(Vector3(0.0f, 0.0f, -0.2f));
        closing = std::min(2.0, double(target.distance_to(position)));
    } else if (local.z > 2.0f && std::abs(local.x) < 1.0f) {
        target = trailer.xform(Vector3(0.0f, 0.0f, -0.2f));
        closing = 3.0 + 2.0 * eagerness;
    } else {
        target = trailer.xform(Vector3(0.0f, 0.0f, 11.0f));
        closing = std::min(14.0, 0.8 * double(target.distance_to(position))) * eagerness;
        // Far behind: follow the road round its bends instead of cutting across.
        if (const Circuit* route = scene.circuit(); route && target.distance_to(position) > 20.0f) {
            const RouteProjection here = route->drive_nearest(position);
            const RouteProjection goal = route->drive_nearest(target);
            target = route->drive_sample(here.distance + 14.0, std::clamp(goal.lateral, -4.0, 4.0), here.branch).origin;
        }
    }
    Vector3 to_target = target - position;
    to_target.y = 0.0f;
    const Vector3 direction = to_target.length_squared() > 0.0001f ? to_target.normalized() : Vector3::forward();
    Vector3 desired = truck_velocity + direction * float(closing);
    desired.y = 0.0f;
    const Transform3D pose = body->global_transform().orthonormalized();
    Vector3 forward = -pose.basis.z();
    forward.y = 0.0f;
    const double angle = desired.length_squared() > 0.01f ? signed_yaw_angle(forward, desired) : 0.0;
    const double steer = std::clamp(angle * 2.5, -1.0, 1.0);
    double want = double(desired.length()) * std::max(0.35, std::cos(angle));
    // A car pointing away from its goal still needs a little speed to turn round.
    if (std::abs(angle) > 0.5) want = std::max(want, 4.0);
    const double now = body->linear_velocity().dot(forward.normalized());
    const bool gas = now < want - 0.3;
    const bool brake = now > want + 1.5;
    drive->step(*body, scene, gas, brake, steer, 1.3, delta);
}

// --- truck director ---

void TruckDirector::reset() {
    stage = "calm";
    maneuver.clear();
    cue.clear();
    lane = 0.0;
    lane_target = 0.0;
    lane_timer = LANE_INTERVAL;
    decisions.clear();
}

TruckCommand TruckDirector::step(RaceSimulation& scene, double delta) {
    TruckCommand command;
    if (delta > 0.0) {
        lane_timer -= delta;
        if (lane_timer <= 0.0 && scene.aggressive) {
            lane_target = rng.u(-LANE_LIMIT, LANE_LIMIT);
            decisions.push_back(lane_target);
            lane_timer = LANE_INTERVAL;
        }
        lane = math::move_toward(lane, lane_target, lane_speed * delta);
    }
    command.speed = scene.moving ? speed : 0.0;
    command.lane = lane;
    return command;
}

// --- bot roster ---

namespace {
constexpr std::array<const char*, 16> NAMES = {"Margaux", "Théo",  "Inès",   "Lucas", "Camille", "Hugo",
                                               "Léa",     "Nathan", "Chloé", "Maël",  "Jade",    "Sacha",
                                               "Romane",  "Basile", "Elsa",  "Gaspard"};
}

std::vector<std::string> bot_names(std::string_view seed_text, int count, std::string_view avoid) {
    RandomGenerator rng(hash::string_hash(seed_text));
    std::vector<std::string> pool(NAMES.begin(), NAMES.end());
    rng.shuffle(pool);
    std::vector<std::string> out;
    for (const auto& name : pool) {
        if (static_cast<int>(out.size()) >= count) break;
        if (name != avoid) out.push_back(name);
    }
    return out;
}

Record bot_roster(std::string_view seed_text, int count, std::string_view avoid, const std::vector<int>& models) {
    RandomGenerator rng(hash::string_hash(seed_text) ^ 0x9e3779b9u);
    const auto names = bot_names(seed_text, count, avoid);
    Record roster = Record::array();
    for (int i = 0; i < count; ++i) {
        const int vehicle = models.empty() ? 0 : models[static_cast<std::size_t>(rng.index(static_cast<int>(models.size())))];
        const std::string paint(car_paint::IDS[static_cast<std::size_t>(rng.index(car_paint::BASE_COUNT))]);
        roster.push_back(Record{{"name", i < static_cast<int>(names.size()) ? names[i] : "Bot"},
                                {"vehicle", vehicle},
                                {"number", i + 2},
                                {"paint", paint},
                                {"livery", "plain"},
                                {"sticker", "none"},
                                {"marking", ""}});
    }
    return roster;
}

Record season_capture() { return Record::object(); }

bool recovery_step(double& idle_time, double& outside_time, int& count, RigidBody3D& body, RaceSimulation& scene,
                   double delta) {
    const Transform3D pose = body.global_transform().orthonormalized();
    const bool upset = pose.basis.y().y < 0.35f;
    const bool stranded = body.linear_velocity().length() < 0.4f;
    idle_time = upset || stranded ? idle_time + delta : 0.0;
    if (!upset || idle_time < RECOVERY_SECONDS) return false;
    const auto rescue = scene.road_rescue_pose(body);
    if (!rescue) return false;
    body.set_global_transform(*rescue);
    body.set_linear_velocity(Vector3());
    body.set_angular_velocity(Vector3());
    body.set_sleeping(false);
    idle_time = 0.0;
    outside_time = 0.0;
    ++count;
    return true;
}

}  // namespace velkstra::game::standin
