/*
 * Drives one slot by turning the shared view of cars and health into a driving input each step.
 * read calls decide, which picks a target, aims ahead of it, lets navigation_point or the surface
 * rules replace that aim, and then either reverses out of trouble or steers and sets the speed.
 * Timers such as think, orbit, stuck and recovery persist between steps, so decide should run once
 * per step. configure supplies the random generator; without it the bot takes no detours and its
 * choices follow from slot numbers.
 */
#include "game/coliseum/coliseum_bot.hpp"

#include <algorithm>
#include <cmath>

#include "game/bots/bot_skill.hpp"
#include "game/coliseum/coliseum_config.hpp"
#include "game/coliseum/promontoire.hpp"
#include "game/coliseum/shield_ai.hpp"

namespace velkstra::game {

namespace {

namespace cfg = coliseum_config;

Vector3 flat(Vector3 v) {
    v.y = 0.0f;
    return v;
}

double sign(double v) { return v > 0.0 ? 1.0 : (v < 0.0 ? -1.0 : 0.0); }

// A quarter turn takes (0, 0, -1) to (-1, 0, 0).
Vector3 turn(const Vector3& v, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // About +y, counter-clockwise seen from above.
    return Vector3(static_cast<float>(v.x * c + v.z * s), v.y, static_cast<float>(-v.x * s + v.z * c));
}

}  // namespace

void ColiseumBot::configure(std::uint64_t seed, const Vector3& spawn, const std::string& surface) {
    // The generator must exist before interior_point, which otherwise returns the spawn itself.
    // The number and order of draws decide everything the bot does later, so an added draw changes
    // every seeded round.
    rng.emplace(seed);
    tactic = rng->randi_range(0, 2);
    waypoint = interior_point(spawn, surface, 24, 34);
    waypoint_seconds = rng->u(0.55, 2.15);
    if (surface == "promontoire") {
        if (tactic == 2) {
            waypoint = Vector3(0, 4.2f, 0);
            waypoint_seconds = rng->u(4, 6);
        } else {
            // A spawn more than 5.2 off the axis keeps its own side; nearer the middle the side is
            // drawn as -1 or 1.
            const double side_x = std::abs(spawn.x) > 5.2f ? sign(spawn.x) : 2 * rng->randi_range(0, 1) - 1;
            const double side_z = std::abs(spawn.z) > 5.2f ? sign(spawn.z) : 2 * rng->randi_range(0, 1) - 1;
            const double x = side_x * rng->u(19, 26);
            const double z = side_z * rng->u(19, 23);
            waypoint = Vector3(static_cast<float>(x), 0.6f, static_cast<float>(z));
        }
    }
}

Vector3 ColiseumBot::interior_point(const Vector3& point, const std::string& surface, double near, double far) {
    if (!rng) return point;
    Vector3 direction = turn(Vector3(0, 0, -1), rng->u(-M_PI, M_PI));
    // Beyond 10 m from the centre the heading is redrawn within 0.85 rad of the way back to it.
    // The first draw is spent either way.
    if (flat(point).length() > 10.0f) direction = turn(flat(-point).normalized(), rng->u(-0.85, 0.85));
    Vector3 result = point + direction * static_cast<float>(rng->u(near, far));
    // Points past the 40 by 32 ellipse are pulled back onto it: (60, 0) has r = 1.5 and becomes
    // (40, 0).
    const double r = std::hypot(result.x / 40.0, result.z / 32.0);
    if (r > 1.0) {
        result.x = static_cast<float>(result.x / r);
        result.z = static_cast<float>(result.z / r);
    }
    result.y = static_cast<float>((surface == "promontoire" ? promontoire::height_at(result) : 0.0) + 0.6);
    return result;
}

Vector3 ColiseumBot::navigation_point(const ArenaCar& car, const Vector3& chase, double distance, double dt) {
    if (!rng) return chase;
    if (waypoint_seconds > 0.0) {
        waypoint_seconds = std::max(0.0, waypoint_seconds - dt);
        // Arriving within 3 m ends the detour early, and the chase resumes in this same step.
        if (flat(car.position - waypoint).length() < 3.0f) waypoint_seconds = 0.0;
        if (waypoint_seconds > 0.0) return waypoint;
        edge_seconds = 0.0;
    }
    if (distance > 6.0 && !cfg::inside(car.position, 9.0)) {
        edge_seconds += dt;
    } else {
        // Edge time drains twice as fast as it builds, so brief moments near the wall do not add
        // up to a detour.
        edge_seconds = std::max(0.0, edge_seconds - 2.0 * dt);
    }
    // orbit comes from the previous step's decide, which updates it after this call. Clearing both
    // timers keeps the detour from being triggered again as soon as it ends.
    if (edge_seconds > 1.25 || orbit > 1.15) {
        waypoint = interior_point(car.position, surface_, 19, 30);
        waypoint_seconds = rng->u(2, 3.5);
        access_ramp = -1;
        edge_seconds = 0.0;
        orbit = 0.0;
        return waypoint;
    }
    return chase;
}

std::optional<SlotInput> ColiseumBot::read(std::uint64_t) {
    if (!view_ || !view_->cars || !view_->health) return std::nullopt;
    SlotInput input = decide(*view_, view_->dt);
    // decide reports only this step's wish. The request latches at 1 and is sent again on later
    // steps, as is the shield's.
    if (input.boost_serial > 0) boost_requests_ = 1;
    const std::vector<Shield>* shields = view_->shields;
    if (shields && slot >= 0 && slot < static_cast<int>(shields->size()) && !(*shields)[static_cast<std::size_t>(slot)].used &&
        shield_ai::risk(slot, *view_->cars, *view_->health))
        shield_requests_ = 1;
    input.boost_serial = boost_requests_;
    input.shield_serial = shield_requests_;
    return input;
}

SlotInput ColiseumBot::decide(const BotView& view, double dt) {
    const std::vector<ArenaCar>& cars = *view.cars;
    const std::vector<double>& health = *view.health;
    const int n = static_cast<int>(std::min(cars.size(), health.size()));
    surface_ = view.surface;
    if (slot < 0 || slot >= n) return {};
    const int lvl = difficulty_override >= 0 ? bot_skill::level(difficulty_override) : bot_skill::level(view.difficulty);
    think -= dt;
    const ArenaCar& own = cars[slot];

    // The target is kept until it is lost, dies or the think time runs out; the lowest score wins.
    if (target < 0 || target >= n || !(health[target] > 0.0) || think <= 0.0) {
        const int previous = target;
        target = -1;
        double best = 0.0;
        for (int i = 0; i < n; ++i) {
            if (i == slot || !(health[i] > 0.0)) continue;
            const ArenaCar& rival = cars[i];
            double score = own.position.distance_to(rival.position);
            // Unseeded bots spread their choices by slot: slot 1 adds 6 to rival 4, since 5 % 3 is
            // 2.
            score += rng ? rng->u(-3, 3) : ((i + slot) % 3) * 3.0;
            score += health[i] * HEALTH_WEIGHT[lvl];
            // The top level avoids rivals that face it, more strongly when its own health is under
            // 35.
            if (lvl == 2) {
                const Vector3 to_me = (own.position - rival.position).normalized();
                score += std::max(0.0f, rival.forward().dot(to_me)) * (health[slot] < 35.0 ? 7.0 : 3.0);
            }
            // The current target's bonus stops flip-flopping: at 20 m it scores as if at 15.
            if (i == previous) score -= 5.0;
            if (target < 0 || score < best) {
                best = score;
                target = i;
            }
        }
        think = bot_skill::arena_think_seconds(slot, lvl);
        if (target != previous) {
            boost_ready = 0.0;
            if (rng) {
                orbit = 0.0;
                // A huge last distance keeps the switch to a farther rival from counting as
                // failing to close in.
                last_distance = 999.0;
            }
        }
    }
    if (target < 0) {
        boost_ready = 0.0;
        return {};
    }
    const ArenaCar& rival = cars[target];
    const double distance = own.position.distance_to(rival.position);
    // At 12 m the lead is 0.5 s if the level allows it, so a rival doing 10 m/s is aimed at 5 m
    // ahead.
    double lead = std::clamp(distance / 24.0, 0.12, LEAD[lvl]);
    if (tactic == 2) lead = std::min(lead + 0.15, 1.0);
    Vector3 point = rival.position + rival.velocity * static_cast<float>(lead);
    const Vector3 right = rival.basis.x();
    const double side = sign((own.position - rival.position).dot(right));
    if (lvl == 2 && distance > 10 && distance < 28) point += right * static_cast<float>(0.65 * side);
    // Tactic 1 swings towards the flank the bot is already on: 2 m wide at 16 m, and 3 m from 20 m
    // on.
    if (tactic == 1 && distance > 8 && distance < 26)
        point += right * static_cast<float>(std::clamp((distance - 8) * 0.25, 0.0, 3.0) * side);
    // Detour time does not run down during recovery, so a waypoint set when stuck keeps its full
    // duration until the reversing ends.
    if (recovery <= 0.0) point = navigation_point(own, point, distance, dt);
    const bool relocating = waypoint_seconds > 0.0;
    const Vector3 forward = flat(own.forward()).normalized();
    const double speed = own.velocity.length();
    const bool promontoire = view.surface == "promontoire";

    bool escaping = false;
    if (!promontoire && view.surface != "glacier") {
        const Vector3 ahead = own.position + forward * static_cast<float>(4.0 + 0.4 * speed);
        // Both points must be near the edge, so a car there that is already heading inwards keeps
        // its aim.
        if (!cfg::inside(own.position, 4.0) && !cfg::inside(ahead, 3.0)) {
            escaping = true;
            point = own.position - flat(own.position).normalized() * 14.0f;
        }
    }
    if (!escaping && !promontoire && !cfg::inside(point, 3.0)) {
        const double r = std::hypot(point.x / 49.0, point.z / 41.0);
        if (r > 0.0) {
            point.x = static_cast<float>(point.x / r);
            point.z = static_cast<float>(point.z / r);
        }
    }
    if (promontoire) {
        if (own.position.y > 4.0f && promontoire::on_top(own.position, 2.0)) platform_visited = true;
        if (!rng && slot % 3 == 0 && !platform_visited) point = Vector3(0, 4.2f, 0);
        // The chosen ramp is fed back on the next step, so the route can stay with it; -1 clears
        // the choice.
        const promontoire::PlateauRoute route = promontoire::route(own.position, point, access_ramp);
        point = route.point;
        access_ramp = route.ramp;
    }
    const Vector3 to_point = flat(point - own.position).normalized();
    const double angle = forward.length_squared() > 0.0f && to_point.length_squared() > 0.0f
                             ? forward.signed_angle_to(to_point, Vector3(0, 1, 0))
                             : 0.0;

    stuck = speed < 1.4 ? stuck + dt : 0.0;
    const bool looping = distance < 10.0 || (rng && std::abs(angle) > 0.65);
    // Closing by less than 0.02 a step, about 1.2 m/s at 60 steps a second, counts as circling.
    if (!relocating && looping && distance > last_distance - 0.02) {
        orbit += dt;
    } else {
        orbit = std::max(0.0, orbit - 2.0 * dt);
    }
    last_distance = distance;

    bool perched = false;
    // Perched means model 10, roughly upright and almost still, touching a car whose position is
    // lower than its own.
    if (own.model == 10 && own.up().y > 0.35f && speed < 1.4) {
        for (const ArenaContact& c : own.contacts) {
            if (c.other == ContactOther::car && c.other_slot >= 0 && c.other_slot < n &&
                cars[c.other_slot].position.y < own.position.y - 0.25f)
                perched = true;
        }
    }
    if (recovery <= 0.0 && (perched || stuck > 0.9 || orbit > 1.5 || (!relocating && distance < 5 && std::abs(angle) > 2.0) ||
                            (escaping && speed < 3 && std::abs(angle) > 1.6))) {
        if (rng && stuck > 0.9) {
            waypoint = interior_point(own.position, view.surface, 19, 30);
            waypoint_seconds = rng->u(2, 3.5);
            access_ramp = -1;
        }
        // Durations differ by slot, 0.85 s for slot 0 and 1.09 s for slot 2, so two bots blocking
        // each other need not stop together.
        recovery = 0.85 + (slot % 3) * 0.12;
        stuck = 0.0;
        orbit = 0.0;
        // With the aim almost straight ahead there is no side to prefer, so slot parity picks one.
        recovery_steer = std::abs(angle) > 0.1 ? -sign(angle) * 0.85 : (slot % 2 == 0 ? -0.85 : 0.85);
        vehicle_recovery = perched;
        if (perched) {
            recovery = 2.4;
            recovery_steer = sign(recovery_steer) * 0.45;
        }
    }
    if (recovery > 0.0) {
        boost_ready = 0.0;
        recovery -= dt;
        SlotInput c;
        c.drive.brake = true;
        // A perched car holds the wheel straight for the first 0.65 s of its 2.4 s, then turns.
        c.drive.steer = vehicle_recovery && recovery > 1.75 ? 0.0 : recovery_steer;
        return c;
    }
    const double steer = std::clamp(angle * bot_skill::STEERING_GAIN[lvl], -1.0, 1.0);
    double limit = 30.0;
    if (std::abs(angle) > 1.0) {
        limit = 5.0;
    } else if (std::abs(angle) > 0.5) {
        limit = 8.0;
    } else if (view.speed_limits && slot < static_cast<int>(view.speed_limits->size())) {
        // The view's limit can only raise the default: 38 gives 38, while 22 leaves 30.
        limit = std::max(limit, (*view.speed_limits)[slot]);
    }
    const bool wanted = !relocating && !escaping && !promontoire && std::abs(angle) < BOOST_HEADING[lvl] && speed > 7.0 &&
                        distance > BOOST_NEAR[lvl] && distance < BOOST_FAR[lvl] && cfg::inside(point, 8.0);
    // One step without the conditions restarts the wait, so a boost needs them to hold for the
    // level's whole reaction time.
    boost_ready = wanted ? boost_ready + dt : 0.0;
    SlotInput c;
    c.drive.gas = speed < limit;
    // The car coasts between the two thresholds: with a limit of 8 it accelerates below 8 and
    // brakes above 9.
    c.drive.brake = speed > limit + 1.0;
    c.drive.steer = steer;
    c.boost_serial = wanted && boost_ready >= bot_skill::REACTION_SECONDS[lvl] ? 1 : 0;
    return c;
}

}  // namespace velkstra::game
