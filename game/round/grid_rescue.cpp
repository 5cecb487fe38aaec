// The starting grid, the road questions the car code asks, and putting cars back on the road:
// grid placement at every round reset, rescue of fallen or escaped cars behind their last road
// station, and on the docks the lift of cars that sank into the road surface.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/physics/animatable_body3d.hpp"
#include "engine/physics/rigid_body3d.hpp"
#include "game/match/grid.hpp"
#include "game/match/road_rescue.hpp"
#include "game/round/king_round.hpp"

namespace velkstra::game {

namespace {

// Seeds above this are not exact in a record's number and cannot be reproduced by every peer.
constexpr double SEED_LIMIT = 9007199254740992.0;  // 2^53

}  // namespace

Record KingRound::competition_preset() const {
    if (weekly_challenge_active()) {
        const auto it = local_challenge_.find("preset");
        if (it != local_challenge_.end() && it->is_object()) return *it;
        return Record::object();
    }
    // Online weekly bindings arrive with the online session, which this scene does not hold yet.
    return Record::object();
}

std::uint64_t KingRound::competition_seed() const {
    const Record preset = competition_preset();
    const auto it = preset.find("seed");
    if (it == preset.end() || !it->is_number() || it->is_boolean()) return 0;
    const double seed = it->get<double>();
    if (!std::isfinite(seed) || seed < 1.0 || seed > SEED_LIMIT) return 0;
    return static_cast<std::uint64_t>(std::trunc(seed));
}

std::uint64_t KingRound::round_seed() const {
    const std::uint64_t competition = competition_seed();
    return competition > 0 ? competition : match_seed_;
}

void KingRound::assign_grid() {
    const int n = opponent_count_ + 1;
    if (competition_seed() > 0) {
        grid_order_ = grid::identity(n);
        return;
    }
    std::vector<int> list = grid::shuffled(n, grid_rng_);
    if (match_info_.round_number >= 2) grid::order_by_standing(list, match_info_.scores, match_info_.victories);
    grid_order_ = grid::positions_of(list);
}

Transform3D KingRound::grid_pose(int k, double distance) const {
    if (!route_) return Transform3D();
    const Vector3 offset = grid::slot(k);
    Transform3D pose = route_->sample(distance - offset.z, offset.x);
    pose.origin += Vector3::up() * offset.y;
    return pose;
}

void KingRound::reset_car(bool on_grid) {
    if (!car_) return;
    std::optional<Transform3D> candidate;
    if (on_grid) candidate = grid_pose(grid_order_.empty() ? 0 : grid_order_[0], path_station_);
    else candidate = road_rescue_pose(*car_);
    if (!candidate) return;
    Transform3D pose = *candidate;
    if (on_grid) {
        const Vector3 rearward = trailer_body_ ? trailer_body_->global_transform().basis.z().normalized() : Vector3::back();
        pose.origin = road_rescue::clear_of_others(competitors(), car_, pose.origin, rearward, 3.4f, 4.5f);
    }
    car_->set_global_transform(pose);
    MatchCar& c = *cars_.find(car_);
    if (route_) c.road_station = route_->nearest(pose.origin).distance;
    if (!round_score_.drivers.empty()) round_score_.invalidate_actions(0);
    road_rescue::settle(*car_);
    hold_time_ = 0.0;
    c.hold.reset();
    c.drive.reset();
    // The bot driving seat 0 (diagnostic run, server seat without input) is placed like the others:
    // it must not back up or queue on the timers of where the car was before.
    if (KingBot* own = c.bot.get()) {
        own->stuck_time = own->recovery_left = own->think_timer = 0.0;
        own->blocked_entry = own->queue_left = 0.0;
    }
    c.recovery.idle_time = 0.0;
    c.recovery.outside_time = 0.0;
    const Vector3 forward = -pose.basis.z();
    camera_heading_ = std::atan2(-double(forward.x), -double(forward.z));
}

void KingRound::reset_opponent(KingBot& bot, bool on_grid) {
    if (!bot.body) return;
    const int index = bot.bot_index + 1 < static_cast<int>(grid_order_.size()) ? grid_order_[bot.bot_index + 1]
                                                                               : bot.bot_index + 1;
    std::optional<Transform3D> candidate;
    if (on_grid) candidate = grid_pose(index, path_station_);
    else candidate = road_rescue_pose(*bot.body);
    if (!candidate) return;
    Transform3D pose = *candidate;
    if (on_grid) {
        const Vector3 rearward = trailer_body_ ? trailer_body_->global_transform().basis.z().normalized() : Vector3::back();
        pose.origin = road_rescue::clear_of_others(competitors(), bot.body, pose.origin, rearward, 3.2f, 4.0f);
    }
    bot.body->set_global_transform(pose);
    road_rescue::settle(*bot.body);
    if (MatchCar* c = cars_.find(bot.body)) {
        if (route_) c->road_station = route_->nearest(pose.origin).distance;
        c->drive.reset();
        c->recovery.idle_time = 0.0;
        c->recovery.outside_time = 0.0;
        c->hold.reset();
    }
    if (bot.bot_index < opponent_count_ && !round_score_.drivers.empty()) round_score_.invalidate_actions(bot.bot_index + 1);
    bot.stuck_time = bot.recovery_left = bot.think_timer = 0.0;
    bot.blocked_entry = bot.queue_left = 0.0;
    bot.reset_strategy(*this);
}

double KingRound::surface_grip_at(const Vector3& point) const {
    if (!route_) return 1.0;
    if (route_->track_id != Circuit::DOCKS) return route_->surface_at(point).grip;
    return route_->nearest(point).gap <= route_->half_width ? 1.0 : 0.7;
}

bool KingRound::outside_world(const Vector3& point) const {
    if (!route_) return false;
    return !route_->inside_bounds(point);
}

void KingRound::remember_road_position(const RigidBody3D& body, const BotDrive& drive) {
    const auto* view = dynamic_cast<const DriveView*>(&drive);
    remember_road_position(body, drive.road_contact(), view ? view->on_trailer() : false);
}

void KingRound::remember_road_position(const RigidBody3D& body, bool road_contact, bool on_trailer) {
    MatchCar* c = cars_.find(&body);
    if (route_ && c) road_rescue::remember(*c, *route_, road_contact, on_trailer);
}

std::optional<Transform3D> KingRound::road_rescue_pose(const RigidBody3D& body) const {
    if (!route_) return std::nullopt;
    return road_rescue::pose_behind(*route_, physics(), body, road_station(body));
}

bool KingRound::repair_road_penetration(RigidBody3D& body) {
    // Only the docks' road surface lets a car sink into it.
    if (!route_ || route_->track_id != Circuit::DOCKS) return false;
    if (!road_rescue::lift_from_road(*route_, body)) return false;
    if (MatchCar* c = cars_.find(&body)) c->recovery.count += 1;
    return true;
}

}  // namespace velkstra::game
