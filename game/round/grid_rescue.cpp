// The starting grid, the road questions the car code asks, and putting cars back on the road:
// grid placement at every round reset, rescue of fallen or escaped cars behind their last road
// station, and on the docks the lift of cars that sank into the road surface.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/hash.hpp"
#include "engine/physics/animatable_body3d.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body3d.hpp"
#include "engine/physics/shape3d.hpp"
#include "game/round/grid.hpp"
#include "game/round/race_simulation.hpp"
#include "game/catalog/vehicle_metas.hpp"

namespace velkstra::game {

namespace {

// Seeds above this are not exact in a record's number and cannot be reproduced by every peer.
constexpr double SEED_LIMIT = 9007199254740992.0;  // 2^53

void settle(RigidBody3D& body) {
    body.set_linear_velocity(Vector3());
    body.set_angular_velocity(Vector3());
    body.set_sleeping(false);
    if (auto* vehicle = dynamic_cast<VehicleBody*>(&body)) vehicle->contact_samples.clear();
}

}  // namespace

Record RaceSimulation::competition_preset() const {
    if (weekly_challenge_active()) {
        const auto it = local_challenge.find("preset");
        if (it != local_challenge.end() && it->is_object()) return *it;
        return Record::object();
    }
    // Online weekly bindings arrive with the online session, which this scene does not hold yet.
    return Record::object();
}

std::uint64_t RaceSimulation::competition_seed() const {
    const Record preset = competition_preset();
    const auto it = preset.find("seed");
    if (it == preset.end() || !it->is_number() || it->is_boolean()) return 0;
    const double seed = it->get<double>();
    if (!std::isfinite(seed) || seed < 1.0 || seed > SEED_LIMIT) return 0;
    return static_cast<std::uint64_t>(std::trunc(seed));
}

std::uint64_t RaceSimulation::round_seed() const {
    const std::uint64_t competition = competition_seed();
    return competition > 0 ? competition : match_seed;
}

void RaceSimulation::assign_grid() {
    const int n = opponent_count + 1;
    if (competition_seed() > 0) {
        grid_order = grid::identity(n);
        return;
    }
    std::vector<int> list = grid::shuffled(n, grid_rng_);
    if (match_info.round_number >= 2) grid::order_by_standing(list, match_info.scores, match_info.victories);
    grid_order = grid::positions_of(list);
}

Transform3D RaceSimulation::grid_pose(int k, double distance) const {
    if (!route) return Transform3D();
    const Vector3 offset = grid::slot(k);
    Transform3D pose = route->sample(distance - offset.z, offset.x);
    pose.origin += Vector3::up() * offset.y;
    return pose;
}

namespace {

// Moves a grid candidate back along the trailer while another taking part car stands too near.
Vector3 clear_of_others(const std::vector<RigidBody3D*>& cars, const RigidBody3D* self, Vector3 position,
                        const Vector3& rearward, float radius, float shift) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        bool crowded = false;
        for (const RigidBody3D* other : cars)
            if (other != self && other->global_position().distance_to(position) < radius) crowded = true;
        if (!crowded) break;
        position += rearward * shift;
    }
    return position;
}

}  // namespace

void RaceSimulation::reset_car(bool on_grid) {
    if (!car) return;
    std::optional<Transform3D> candidate;
    if (on_grid) candidate = grid_pose(grid_order.empty() ? 0 : grid_order[0], path_station);
    else candidate = road_rescue_pose(*car);
    if (!candidate) return;
    Transform3D pose = *candidate;
    if (on_grid) {
        const Vector3 rearward = trailer_body ? trailer_body->global_transform().basis.z().normalized() : Vector3::back();
        pose.origin = clear_of_others(competitors(), car, pose.origin, rearward, 3.4f, 4.5f);
    }
    car->set_global_transform(pose);
    if (route) road_positions[car->instance_id()] = route->nearest(pose.origin).distance;
    if (!round_score.drivers.empty()) round_score.invalidate_actions(0);
    settle(*car);
    hold_time = 0.0;
    if (auto it = deck_holds.find(car->instance_id()); it != deck_holds.end()) it->second.reset();
    player_drive.reset();
    // The bot driving seat 0 (diagnostic run, server seat without input) is placed like the others:
    // it must not back up or queue on the timers of where the car was before.
    if (KingBot* own = seat_driver.get()) {
        own->stuck_time = own->recovery_left = own->think_timer = 0.0;
        own->blocked_entry = own->queue_left = 0.0;
    }
    if (auto it = recoveries.find(car->instance_id()); it != recoveries.end()) {
        it->second.idle_time = 0.0;
        it->second.outside_time = 0.0;
    }
    const Vector3 forward = -pose.basis.z();
    camera_heading = std::atan2(-double(forward.x), -double(forward.z));
}

void RaceSimulation::reset_opponent(KingBot& bot, bool on_grid) {
    if (!bot.body) return;
    const int index = bot.bot_index + 1 < static_cast<int>(grid_order.size()) ? grid_order[bot.bot_index + 1]
                                                                               : bot.bot_index + 1;
    std::optional<Transform3D> candidate;
    if (on_grid) candidate = grid_pose(index, path_station);
    else candidate = road_rescue_pose(*bot.body);
    if (!candidate) return;
    Transform3D pose = *candidate;
    if (on_grid) {
        const Vector3 rearward = trailer_body ? trailer_body->global_transform().basis.z().normalized() : Vector3::back();
        pose.origin = clear_of_others(competitors(), bot.body, pose.origin, rearward, 3.2f, 4.0f);
    }
    bot.body->set_global_transform(pose);
    if (route) road_positions[bot.body->instance_id()] = route->nearest(pose.origin).distance;
    settle(*bot.body);
    if (VehicleDrive* drive = drive_of(bot.body)) drive->reset();
    if (bot.bot_index < opponent_count && !round_score.drivers.empty()) round_score.invalidate_actions(bot.bot_index + 1);
    if (auto it = recoveries.find(bot.body->instance_id()); it != recoveries.end()) {
        it->second.idle_time = 0.0;
        it->second.outside_time = 0.0;
    }
    if (auto it = deck_holds.find(bot.body->instance_id()); it != deck_holds.end()) it->second.reset();
    bot.stuck_time = bot.recovery_left = bot.think_timer = 0.0;
    bot.blocked_entry = bot.queue_left = 0.0;
    bot.reset_strategy(*this);
}

double RaceSimulation::surface_grip_at(const Vector3& point) const {
    if (!route) return 1.0;
    if (route->track_id != Circuit::DOCKS) return route->surface_at(point).grip;
    return route->nearest(point).gap <= route->half_width ? 1.0 : 0.7;
}

bool RaceSimulation::outside_world(const Vector3& point) const {
    if (!route) return false;
    return !route->inside_bounds(point);
}

void RaceSimulation::remember_road_position(const RigidBody3D& body, const BotDrive& drive) {
    const auto* view = dynamic_cast<const DriveView*>(&drive);
    remember_road_position(body, drive.road_contact(), view ? view->on_trailer() : false);
}

void RaceSimulation::remember_road_position(const RigidBody3D& body, bool road_contact, bool on_trailer) {
    if (!route || !road_contact || on_trailer) return;
    if (body.global_transform().basis.y().normalized().y < 0.6f) return;
    const RouteProjection p = route->drive_nearest(body.global_position());
    if (p.gap <= route->half_width + 0.5) road_positions[body.instance_id()] = p.distance;
}

std::optional<Transform3D> RaceSimulation::road_rescue_pose(const RigidBody3D& body) const {
    if (!route) return std::nullopt;
    PhysicsWorld* world = physics();
    const Vector3 position = body.global_position();
    const auto remembered = road_positions.find(body.instance_id());
    const double station = remembered != road_positions.end() ? remembered->second : route->nearest(position).distance;
    const bool branch = route->drive_nearest(position).branch;
    const Record& meta = body.meta();
    const double half_width = vehicle_metas::real(meta, vehicle_metas::HALF_WIDTH, 1.1);
    const double half_length = vehicle_metas::real(meta, vehicle_metas::HALF_LENGTH, 1.7);
    const double roof = vehicle_metas::real(meta, vehicle_metas::ROOF_HEIGHT, 1.0);
    ShapeQuery query;
    query.shape = BoxShape3D::make(Vector3(float(2 * half_width + 0.12), float(roof + 0.54), float(2 * half_length + 0.12)));
    query.exclude.push_back(body.instance_id());
    for (int k = 0; k < 10; ++k) {
        for (double offset : {0.0, -2.7, 2.7}) {
            Transform3D pose = route->drive_sample(station - 2.0 - 4.5 * k, offset, branch);
            const Vector3 up = pose.basis.y().normalized();
            pose.origin += up * 0.55f;
            if (!world) return pose;
            query.transform = Transform3D(pose.basis, pose.origin + up * float((roof - 0.5) / 2.0));
            if (world->intersect_shape(query, 1).empty()) return pose;
        }
    }
    return std::nullopt;
}

bool RaceSimulation::repair_road_penetration(RigidBody3D& body) {
    if (!route || route->track_id != Circuit::DOCKS) return false;
    const Vector3 position = body.global_position();
    const RouteProjection p = route->nearest(position);
    if (p.gap > route->half_width) return false;
    const Transform3D road = route->sample(p.distance);
    const Vector3 n = road.basis.y().normalized();
    const double depth = (position - road.origin).dot(n);
    if (depth >= -0.15) return false;
    const Record& meta = body.meta();
    const double w = vehicle_metas::real(meta, vehicle_metas::HALF_WIDTH, 1.0);
    const double l = vehicle_metas::real(meta, vehicle_metas::HALF_LENGTH, 1.7);
    const double r = vehicle_metas::real(meta, vehicle_metas::ROOF_HEIGHT, 1.0);
    const double middle = (r - 0.52) / 2.0;
    const double half_height = (r + 0.52) / 2.0;
    const Basis axes = body.global_transform().basis.orthonormalized();
    const double extent = std::abs(axes.x().dot(n)) * w + std::abs(axes.z().dot(n)) * l + std::abs(axes.y().dot(n)) * half_height;
    const double needed = extent - axes.y().dot(n) * middle + 0.035;
    const double lift = (needed - depth) / std::max(0.5, double(n.y));
    body.set_global_position(position + Vector3::up() * float(lift));
    Vector3 velocity = body.linear_velocity();
    if (velocity.y < 0.0f) velocity.y = 0.0f;
    body.set_linear_velocity(velocity);
    body.set_sleeping(false);
    // What it touched while sunk into the road is not a contact of the lifted car.
    if (auto* vehicle = dynamic_cast<VehicleBody*>(&body)) vehicle->contact_samples.clear();
    if (auto it = recoveries.find(body.instance_id()); it != recoveries.end()) it->second.count += 1;
    return true;
}

}  // namespace velkstra::game
