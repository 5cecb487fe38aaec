/*
 * Turns the scene's state into pedals and steering in two layers. `step` updates the timers,
 * detects a lost or stuck car and a blocked ramp, and calls `decide` when the think timer runs
 * out. `decide` picks a state, an aim and a wanted speed, bends the aim around traffic and
 * islands, and steers by the remaining heading error. Recovery comes after `decide` and overrides
 * its controls. Much of the geometry is in trailer space, where forward is -z, so z grows from the
 * deck towards the ramp's end and the cars behind it.
 */
#include "game/bots/king_bot.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/math/mathf.hpp"
#include "engine/physics/rigid_body3d.hpp"
#include "game/bots/bot_skill.hpp"
#include "game/bots/bot_tactics.hpp"
#include "game/bots/king_bot_scene.hpp"
#include "game/trailer/deck_geometry.hpp"
#include "game/trailer/truck_director.hpp"
#include "game/tracks/circuit.hpp"
#include "game/tracks/forest_route.hpp"
#include "game/tracks/selene_route.hpp"
#include "game/vehicles/terrain_balance.hpp"
#include "game/catalog/vehicle_metas.hpp"

namespace velkstra::game {

namespace {

using math::clamp;
using math::lerp;

constexpr double RAMP_END = deck_geometry::RAMP_END;
constexpr std::array<double, 3> RECOVERY_SECONDS = {0.75, 0.6, 0.48};
constexpr std::array<double, 3> BLOCKED_SECONDS = {0.42, 0.29, 0.18};
constexpr std::array<double, 3> DEFEND_YAW = {0.85, 1.05, 1.2};
// Thresholds for a sine wave, so a lower value contests more often: at level 0, 0.18 is exceeded
// about 44% of the time and 0.72 about 24%.
constexpr std::array<double, 3> CONTEST_RHYTHM = {0.18, 0.72, 0.48};  // by behaviour
constexpr std::array<double, 3> BOARDING_SPEED = {5.8, 6.3, 6.7};
constexpr std::array<double, 3> OWN_LINE_SECONDS = {2.4, 1.8, 1.0};
constexpr std::array<double, 3> LOOK_AHEAD = {0.48, 0.6, 0.75};
constexpr std::array<double, 3> GLACIER_SCALE = {0.96, 1.01, 1.05};

double yaw_of_pose(const Transform3D& pose) { return yaw_of(-pose.basis.column(2)); }

Vector3 flat(Vector3 v) {
    v.y = 0.0f;
    return v;
}

double top_speed(const RigidBody3D& body) {
    return vehicle_metas::real(body.meta(), vehicle_metas::TOP_SPEED, bot_skill::DEFAULT_TOP_SPEED);
}

// The grip the car's model keeps on ice: what caps its cornering speed on the glacier.
double ice_grip(const RigidBody3D& body) {
    // A model number outside the table takes the nearest end's grip, and a car without one counts
    // as model 0.
    const int model = std::clamp(vehicle_metas::integer(body.meta(), vehicle_metas::MODEL, 0), 0,
                                 static_cast<int>(terrain_balance::ICE_GRIP.size()) - 1);
    return terrain_balance::ICE_GRIP[static_cast<std::size_t>(model)];
}

}  // namespace

KingBot::KingBot(int index) : bot_index(index) {
    rng.randomize();
    draw_personality();
    pass_side = initial_pass_side();
}

// The order of the draws is part of a seeded match: adding, removing or swapping one changes the
// drivers a given seed produces. VARIABLE takes one extra draw, for its first behaviour.
void KingBot::draw_personality() {
    personality = rng.randi_range(0, 3);
    behavior = personality == VARIABLE ? rng.randi_range(0, 2) : personality;
    decision_phase = rng.randf() * math::TAU;
    behavior_timer = rng.u(4.0, 8.0);
}

void KingBot::set_competition_seed(std::uint64_t value) {
    rng.set_seed(value);
    draw_personality();
}

// The index is sign-extended before the unsigned product, so -1 wraps modulo 2^64 and subtracts
// one stride. Seed 100 with index 2 gives 100 + 15838 = 15938.
std::uint64_t KingBot::competition_seed_for(std::uint64_t competition_seed, int index) {
    return competition_seed + static_cast<std::uint64_t>(static_cast<std::int64_t>(index)) * SEED_STRIDE;
}

int KingBot::initial_pass_side() const { return bot_index % 2 == 0 ? -1 : 1; }
// posmod keeps index -1 in range: it yields 2, a stagger of 0.016 s, where % would give a negative
// one.
double KingBot::decision_stagger() const { return static_cast<double>(math::posmod(bot_index, 3LL)) * 0.008; }
double KingBot::queue_stagger() const { return static_cast<double>(math::posmod(bot_index, 3LL)) * 0.045; }
// Even indices run on the negative side and odd ones on the positive: 0 to 4 give -1.2, 1.85,
// -2.5, 1.2 and -1.85.
double KingBot::chase_lane() const {
    return (bot_index % 2 == 0 ? -1.0 : 1.0) * (1.2 + 0.65 * static_cast<double>(bot_index % 3));
}
double KingBot::queue_depth() const { return 6.0 + bot_index * 0.6; }
double KingBot::wobble_phase() const { return bot_index * 2.1; }
bool KingBot::moon_side_preference() const { return bot_index % 2 == 0; }

int KingBot::level(const KingBotScene& scene) const {
    return bot_skill::level(difficulty_override >= 0 ? difficulty_override : scene.difficulty());
}

// Leaves the personality, the state name, the tactics clocks and the stuck and queue timers alone;
// reset_after_placement clears those timers as well.
void KingBot::reset_strategy(const KingBotScene& scene) {
    awareness.reset();
    pass_side = initial_pass_side();
    side_lock = 0.0;
    start_elapsed = scene.elapsed();
    approach_offset = 0.0;
    gas = false;
    brake = false;
    steer = 0.0;
    boost_requests_ = 0;
}

void KingBot::reset_after_placement(const KingBotScene& scene) {
    stuck_time = 0.0;
    recovery_left = 0.0;
    // Zero makes the next driven step decide at once rather than hold the controls that
    // reset_strategy clears.
    think_timer = 0.0;
    clear_entry_timers();
    reset_strategy(scene);
}

void KingBot::clear_entry_timers() {
    blocked_entry = 0.0;
    queue_left = 0.0;
}

// Compares how crowded each side is, from 10 m ahead to 2 m behind, and takes the emptier one. A
// rival 5 m away on the left weighs 0.2 and one 2 m away on the right 0.5, so left wins. The lock
// makes repeated calls within one decision agree, which the aim shifts in `decide` rely on.
int KingBot::choose_side(const KingBotScene& scene) {
    if (side_lock > 0.0 || !body) return pass_side;
    const Transform3D pose = body->global_transform();
    const Transform3D to_local = pose.inverse();
    double left = 0.0, right = 0.0;
    for (RigidBody3D* other : scene.competitors()) {
        if (!other || other == body) continue;
        const Vector3 local = to_local.xform(other->global_position());
        if (local.z < -10.0f || local.z > 2.0f) continue;
        const double weight = 1.0 / std::max(1.0, static_cast<double>(local.length()));
        if (local.x < 0.0f) left += weight;
        else right += weight;
    }
    // Being within 2.5 of a road edge weighs as much as a rival 1 m away on that side, which
    // steers the choice back towards the road.
    if (const Circuit* circuit = scene.circuit()) {
        const double lateral = circuit->nearest(pose.origin).lateral;
        const double edge = circuit->half_width - 2.5;
        if (lateral > edge) right += 1.0;
        if (lateral < -edge) left += 1.0;
    }
    // A near tie keeps the previous side, so small changes in distance do not flip it.
    if (std::abs(left - right) > 0.03) pass_side = left < right ? -1 : 1;
    side_lock = 0.65;
    return pass_side;
}

std::optional<DriveInput> KingBot::step(KingBotScene& scene, double delta) {
    wants_rescue_ = false;
    if (!body || !drive) return std::nullopt;
    // The cars are held until the countdown ends: a driver stepped then gives no input and keeps
    // its state, so its first decision is taken on the race's first step.
    if (scene.countdown() > 0.0) return std::nullopt;
    // A NaN or negative delta would corrupt the timers, which keep their values across steps, so
    // it counts as no time passed.
    delta = std::isfinite(delta) ? std::max(0.0, delta) : 0.0;
    const double now = scene.elapsed();
    // A clock that runs backwards means a new round; -1 marks a driver that has not started one
    // yet.
    if (start_elapsed < 0.0 || now < start_elapsed) reset_strategy(scene);

    behavior_timer -= delta;
    // Behaviour changes only on the road, so a driver boarding or holding keeps its plan; the
    // expired timer waits until then. Adding 1 or 2 modulo 3 cannot pick the same behaviour again.
    if (personality == VARIABLE && behavior_timer <= 0.0 &&
        (state == "chase" || state == "approach" || state == "queue")) {
        behavior = (behavior + rng.randi_range(1, 2)) % 3;
        behavior_timer = rng.u(4.0, 8.0);
    }

    side_lock = std::max(0.0, side_lock - delta);
    const int l = level(scene);
    const auto li = static_cast<std::size_t>(l);
    awareness.update(scene, *body, l, delta);

    const Vector3 position = body->global_position();
    // Returns before remember_road_position, so a pose outside the world is not handed over as a
    // road position. The flag is cleared at the start of the step and so lasts only while the car
    // stays lost.
    if (scene.track_id() != Circuit::CANYON && (position.y < -4.0f || scene.outside_world(position))) {
        wants_rescue_ = true;
        return std::nullopt;
    }
    scene.remember_road_position(*body, *drive);

    const bool on_deck = scene.vehicle_on_deck(*body);

    // Counts time with gas held but almost no movement, and drains twice as fast as it fills: 0.4
    // s stuck is forgotten after 0.2 s of normal driving.
    if (std::abs(drive->speed()) < 0.8 && gas && !on_deck) stuck_time += delta;
    else stuck_time = std::max(0.0, stuck_time - 2.0 * delta);
    if (stuck_time > bot_skill::STUCK_SECONDS[li]) {
        recovery_left = RECOVERY_SECONDS[li];
        choose_side(scene);
        stuck_time = 0.0;
    }

    const Transform3D trailer = bot_trailer_transform(scene);
    const Transform3D to_trailer = trailer.inverse();
    const Vector3 local = to_trailer.xform(position);
    bool blocked = false;
    if (!on_deck && local.z > RAMP_END - 0.5 && local.z < RAMP_END + 13.0 && std::abs(local.x) < 3.0f) {
        const Vector3 trailer_forward = -trailer.basis.column(2);
        const Vector3 trailer_velocity = scene.trailer_velocity();
        for (RigidBody3D* other : scene.competitors()) {
            if (!other || other == body) continue;
            const Vector3 o = to_trailer.xform(other->global_position());
            // A blocker sits between this car and the ramp's end, in nearly the same line, and
            // gains less than 2 m/s on the trailer. A faster one is already boarding and is not
            // worth queueing for.
            if (o.z > RAMP_END - 1.0 && o.z < local.z - 0.7f && local.z - o.z < 5.0f &&
                std::abs(o.x - local.x) < 2.15f &&
                (other->linear_velocity() - trailer_velocity).dot(trailer_forward) < 2.0f) {
                blocked = true;
                break;
            }
        }
    }
    blocked_entry = blocked ? blocked_entry + delta : std::max(0.0, blocked_entry - 2.0 * delta);
    queue_left = std::max(0.0, queue_left - delta);
    // A running queue is not restarted. The stagger of 0, 0.045 or 0.09 s spreads the moments at
    // which waiting cars try the ramp again.
    if (blocked_entry > BLOCKED_SECONDS[li] && queue_left <= 0.0) {
        queue_left = bot_skill::QUEUE_SECONDS[li] + queue_stagger();
        choose_side(scene);
        blocked_entry = 0.0;
    }

    think_timer -= delta;
    if (think_timer <= 0.0) {
        think_timer = bot_skill::THINK_SECONDS[li] + decision_stagger();
        decide(scene, l, on_deck);
    }

    // Must follow `decide`, which would otherwise put its own pedals back on a step where both
    // run. Positive steering is left, so pass side -1 gives +0.7.
    if (recovery_left > 0.0) {
        recovery_left -= delta;
        state = "recover";
        gas = false;
        brake = true;
        steer = -pass_side * 0.7;
    }

    DriveInput input;
    input.gas = gas;
    input.brake = brake;
    input.steer = steer;
    return input;
}

// Builds the aim in layers, each able to replace the one before: lane point, inside line, special
// route, local navigation, then drafting. `wanted` is an output and is set on each path.
Vector3 KingBot::chase_target(KingBotScene& scene, int l, double& wanted) {
    const auto li = static_cast<std::size_t>(l);
    const Transform3D trailer = bot_trailer_transform(scene);
    const Vector3 position = body->global_position();
    const double now = scene.elapsed();
    const double trailer_speed = scene.trailer_velocity().length();
    const Circuit* circuit = scene.circuit();
    if (!circuit) {
        wanted = bot_skill::cruise_speed(*body, drive, 0.0, l);
        return trailer.origin;
    }

    const RouteProjection p = circuit->nearest(position);
    // The distance forward to the truck, wrapped at the lap. On a 400 m lap, a car at 380 with the
    // truck at 20 has a gap of 40; a car at 50 gets 370, above 55% of the lap, and counts as
    // ahead.
    const double gap = math::posmod(scene.path_distance() - p.distance, circuit->length);
    bool ahead = gap > 0.55 * circuit->length;

    double lane = chase_lane();
    if (gap < 75.0 && !ahead) {
        const double edge = circuit->half_width - 2.0;
        const double predicted =
            clamp(circuit->nearest(trailer.origin).lateral + scene.truck_view().lane_speed * 0.3, -edge, edge);
        // Fades from the bot's own lane at 75 m to the truck's predicted lateral at 32 m, halfway
        // at 53.5 m, so the car is already lined up when it arrives.
        lane = lerp(lane, predicted, 1.0 - math::smoothstep(32.0, 75.0, gap));
    }
    // Placed after the blend to override it: early in a round each car keeps its current lateral
    // instead of cutting across its neighbours.
    if (now - start_elapsed < OWN_LINE_SECONDS[li]) lane = p.lateral;

    const double speed = body->linear_velocity().length();
    // Looks further ahead with speed: an expert at 20 m/s samples 7.5 + 15 = 22.5 m on. The bend
    // is the heading change over that stretch.
    const double look_ahead = 7.5 + speed * LOOK_AHEAD[li];
    const Transform3D here = circuit->sample(p.distance);
    const Transform3D there = circuit->sample(p.distance + look_ahead, lane);
    Vector3 target = there.origin;
    const double signed_bend = math::wrap_angle(yaw_of_pose(there) - yaw_of_pose(here));
    const double bend = std::abs(signed_bend);

    wanted = scene.track_id() == Circuit::DOCKS ? bot_skill::docks_cruise_speed(*body, drive, bend, l, look_ahead)
                                                : bot_skill::cruise_speed(*body, drive, bend, l);

    // The lateral's sign is opposite to the bend's, which puts the aim on the inside. The offset
    // grows with the bend, so 0.5 rad gives 2.2 + 2.0 = 4.2, up to 1.3 short of the edge.
    if (behavior == STRATEGIC && gap > 75.0 && now - start_elapsed > 2.0) {
        const double inside = -math::sign(signed_bend) * std::min(circuit->half_width - 1.3, 2.2 + bend * 4.0);
        target = circuit->sample(p.distance + look_ahead, inside).origin;
    }

    if (scene.track_id() == Circuit::GLACIER) {
        // Cornering speed is the root of lateral acceleration over curvature. With grip 1, 0.4 rad
        // over 20 m is a curvature of 0.02 and allows about 13 m/s before the level's scale; the
        // 0.008 floor avoids dividing by zero on a straight.
        const double cap = std::sqrt(3.36 * ice_grip(*body) / std::max(0.008, bend / look_ahead)) * GLACIER_SCALE[li];
        wanted = std::min(wanted, cap);
    }

    // These routes choose their own way to the truck, so the lane and inside aims are dropped, and
    // so is the slowdown for cars ahead.
    if (circuit->forest_route) {
        target = circuit->forest_route->navigation_target(*circuit, position, trailer.origin);
        ahead = false;
    } else if (circuit->selene_route) {
        target = circuit->selene_route->navigation_target(position, trailer.origin, true, moon_side_preference());
        ahead = false;
    }

    const Vector3 intercept = trailer.origin + trailer.basis.column(2) * static_cast<float>(RAMP_END + 5.0);
    target = navigation.choose(scene, position, intercept, target, l);
    target = bot_tactics::draft_target(*body, tactics, *drive, scene, target, l, choose_side(scene));

    // A car ahead lets the truck catch up by driving 2 m/s slower, but at no less than 3 m/s so
    // that it keeps rolling.
    if (ahead) wanted = std::max(3.0, trailer_speed - 2.0);
    return target;
}

// Needs body and drive set, which `step` checks. Later blocks overrule earlier ones: state pedals,
// then traffic braking, then the sharp-turn limit. Steering is worked out from the final aim.
void KingBot::decide(KingBotScene& scene, int l, bool on_deck) {
    const auto li = static_cast<std::size_t>(l);
    const Transform3D pose = body->global_transform();
    const Vector3 position = pose.origin;
    const Vector3 forward = -pose.basis.column(2);
    const Vector3 right = pose.basis.column(0);
    const Vector3 velocity = body->linear_velocity();
    const Transform3D trailer = bot_trailer_transform(scene);
    const Transform3D to_trailer = trailer.inverse();
    const Vector3 local = to_trailer.xform(position);
    const double trailer_speed = scene.trailer_velocity().length();
    const double measured = velocity.dot(forward);
    const double speed = velocity.length();
    const double now = scene.elapsed();
    const double yaw_rate = scene.trailer_yaw_rate();
    const TruckView truck = scene.truck_view();

    Vector3 target = trailer.origin;
    double hold_x = 0.0;  // the hold target's trailer-local x
    // Leaves a coasting band between gas and brake so the pedals do not flutter: chasing at a
    // wanted 10 m/s with margins 0.1 and 0.9, gas ends at 10.1 and braking starts above 10.9.
    auto pedals = [&](double value, double wanted, double below, double above) {
        gas = value < wanted + below;
        brake = value > wanted + above;
    };

    if (on_deck) {
        state = "hold";
        hold_x = clamp(-yaw_rate * DEFEND_YAW[li], -0.3, 0.3);
        if (behavior == BLOCKER) {
            for (RigidBody3D* other : scene.competitors()) {
                if (!other || other == body) continue;
                const Vector3 o = to_trailer.xform(other->global_position());
                // A blocker shifts towards the first car found behind it, up to 3 m past the
                // ramp's end, but by at most 0.45 so it stays near the middle.
                if (o.z > local.z + 1.2f && o.z < RAMP_END + 3.0 && std::abs(o.x) < 1.8f) {
                    hold_x = clamp(o.x * 0.6, -0.45, 0.45);
                    break;
                }
            }
        }
        target = trailer.xform(Vector3(static_cast<float>(hold_x), 0.0f, behavior == BLOCKER ? 0.45f : -0.2f));
        // Speed is measured against the moving deck; against the world, a car at rest on the
        // trailer would seem to be racing. The wanted speed is 2.4 per metre of error, so 0.5 m
        // short asks for 1.2 m/s.
        const double relative = (velocity - scene.support_velocity(position)).dot(forward);
        const double wanted = clamp(2.4 * (target - position).dot(forward), -2.6, 3.0);
        pedals(relative, wanted, -0.2, 0.3);

        if (RigidBody3D* rival = awareness.threat(); rival && rival->global_position().distance_to(position) <= 3.6f) {
            const double rival_hold = scene.deck_hold_seconds(*rival).value_or(0.0);
            // Attacks a rival that has held long enough, or when the bot's own sine peaks;
            // decision_phase keeps bots from lunging together. The test below also requires a
            // place near the deck's centre and no truck warning.
            const bool committed =
                rival_hold > bot_skill::HOLD_THREAT_SECONDS[li] ||
                std::sin(now * 1.8 + decision_phase) > CONTEST_RHYTHM[static_cast<std::size_t>(behavior)] - l * 0.1;
            if (committed && truck.stage != TruckStage::Warning && std::abs(local.x) < 0.95f && std::abs(local.z) < 1.8f) {
                state = "contest";
                target = rival->global_position();
                gas = relative < (behavior == AGGRESSIVE ? 3.7 : 2.8);
                brake = false;
            }
        }
    } else if (position.distance_to(trailer.origin) > 25.0f) {
        state = "chase";
        double wanted = 0.0;
        target = chase_target(scene, l, wanted);
        pedals(measured, wanted, 0.1, style.chase_brake_margin);
    } else {
        // The entry gate narrows with distance: 1.8 either side beyond 2 m behind the ramp, 1.05
        // closer in. Where it overlaps on_ramp, the lined_up speed applies.
        const bool lined_up = (local.z > RAMP_END + 2.0 && std::abs(local.x) < 1.8f) ||
                              (local.z > RAMP_END - 0.45 && std::abs(local.x) < 1.05f);
        const bool on_ramp = local.z > -1.0f && local.z < RAMP_END && std::abs(local.x) < 1.05f;
        double wanted = 0.0;
        // Aims beside the rival rather than into it: one at x 0.3 passed on the left gives 0.3 -
        // 0.38 = -0.08. The value is stored because the boarding steering below uses it too.
        auto offset_from_rival = [&] {
            approach_offset = 0.0;
            if (RigidBody3D* rival = awareness.threat()) {
                const Vector3 r = to_trailer.xform(rival->global_position());
                const double spread = behavior == AGGRESSIVE ? 0.5 : 0.38;
                approach_offset = clamp(r.x + choose_side(scene) * spread, -0.6, 0.6);
            }
        };
        if (style.offset_whole_approach) offset_from_rival();
        if (lined_up || on_ramp) {
            state = "boarding";
            if (!style.offset_whole_approach) offset_from_rival();
            target = trailer.xform(Vector3(static_cast<float>(approach_offset), 0.0f, -0.2f));
            if (lined_up) {
                const double deck_speed = scene.support_velocity(position).dot(forward);
                // Closing speed on top of the deck's own: 5 m back adds 3.6 m/s. The floor of 2
                // keeps the car climbing and the cap limits the impact.
                wanted = std::max(0.0, deck_speed) + clamp(local.z * 0.72, 2.0, BOARDING_SPEED[li]);
            } else {
                wanted = trailer_speed + clamp(local.z * 0.9, 0.0, 4.5);
            }
        } else {
            state = "approach";
            // A car beside or in front of the ramp's end first swings wide, 4.2 to its own side
            // and behind the ramp; once behind, it aims at the centre line.
            const double flank = std::abs(local.x) > 0.3f ? math::sign(local.x) : choose_side(scene);
            const Vector3 aim_local = local.z < RAMP_END + 1.5
                                          ? Vector3(static_cast<float>(flank * 4.2), 0.0f, static_cast<float>(RAMP_END + 5.5))
                                          : Vector3(0.0f, 0.0f, static_cast<float>(RAMP_END + 3.3));
            const Vector3 aim = trailer.xform(aim_local);
            // The truck moves on while the car drives there, so the aim is led: at 20 m/s and
            // level 1, by 10 m.
            target = aim + scene.support_velocity(aim) * static_cast<float>(bot_skill::APPROACH_LEAD[li]);
            wanted = std::min(top_speed(*body), trailer_speed + 7.0);
        }
        pedals(measured, wanted, -0.35, 0.5);
    }

    // Overrides the state chosen above, but only behind the ramp's end, so a car already on the
    // ramp carries on. Depths from 6.0 for index 0 to 8.4 for index 4 keep waiting cars apart.
    if (!on_deck && queue_left > 0.0 && local.z > RAMP_END - 0.5) {
        state = "queue";
        const int side = choose_side(scene);
        target = trailer.xform(Vector3(side * 3.3f, 0.0f, static_cast<float>(RAMP_END + queue_depth())));
        const double wanted = std::max(2.0, truck.speed + 0.6);
        pedals(measured, wanted, -0.4, 0.5);
    }

    // Each car in the box ahead moves the aim 2.8 to the chosen side, so two move it 5.6 the same
    // way. Braking needs it within 2.8 m and closing at over 2 m/s.
    if (state == "chase" || state == "approach" || state == "queue") {
        for (RigidBody3D* other : scene.competitors()) {
            if (!other || other == body) continue;
            const Vector3 offset = other->global_position() - position;
            const double along = offset.dot(forward);
            const double aside = offset.dot(right);
            if (along < 0.0 || along > 5.5 || std::abs(aside) > 2.1) continue;
            target += right * static_cast<float>(choose_side(scene) * 2.8);
            if (along < 2.8 && (velocity - other->linear_velocity()).dot(forward) > 2.0f) {
                gas = false;
                brake = true;
            }
        }
        target = refine_aim(scene, position, target);
    }

    // Runs after the traffic shifts and refine_aim, since either may have pushed the aim onto an
    // island.
    if (!on_deck) {
        if (const Circuit* circuit = scene.circuit(); circuit && circuit->selene_route)
            target = circuit->selene_route->avoid_islands(position, target, true, moon_side_preference());
    }

    const double car_yaw = yaw_of(forward);
    const double to_trailer_yaw = math::wrap_angle(yaw_of(-trailer.basis.column(2)) - car_yaw);
    double error = 0.0;
    // On the deck the car aligns with the trailer instead of pointing at its aim, which is so near
    // that its direction would swing wildly. Sitting 0.5 right of the hold spot adds 0.275 rad to
    // the left.
    if (state == "hold") {
        error = to_trailer_yaw + clamp((local.x - hold_x) * 0.55, -0.45, 0.45);
    } else if (state == "boarding") {
        // Aligns with the trailer and corrects the sideways error over 2 to 7 m: 1 m right at z
        // 4.5 without yaw gives atan2(1, 5), about 0.2 rad. The lower bound stops the correction
        // from growing abrupt near the deck.
        error = to_trailer_yaw + clamp(std::atan2(local.x - approach_offset - yaw_rate * 0.6, clamp(local.z + 0.5, 2.0, 7.0)),
                                       -0.55, 0.55);
    } else {
        const Vector3 to_target = flat(target - position);
        // Closer than 0.4 m the direction to the aim means little, so the heading is kept.
        if (to_target.length() > 0.4f) error = math::wrap_angle(yaw_of(to_target) - car_yaw);
    }
    error += std::sin(now * 1.9 + wobble_phase()) * bot_skill::HEADING_NOISE[li];
    // A broken pose (a car thrown out of the world between steps) must not reach the driving model.
    steer = std::isfinite(error) ? clamp(error * bot_skill::STEERING_GAIN[li], -1.0, 1.0) : 0.0;

    if (!on_deck && std::abs(error) > 0.8) {
        const double distance = flat(target - position).length();
        if (!style.plain_turns && scene.track_id() == Circuit::DOCKS && state == "chase" && std::abs(error) < 1.45 &&
            distance > 5.0) {
            // An arc that starts along the nose and passes through the aim has curvature 2
            // sin(error) / distance, hence this bend and look-ahead. An error of 1.0 rad at 10 m
            // is a radius of about 6 m.
            const double turn_speed =
                bot_skill::docks_cruise_speed(*body, drive, 2.0 * std::abs(std::sin(error)), l, distance);
            gas = speed < turn_speed;
            brake = speed > turn_speed + 0.7;
        } else {
            gas = speed < 4.5;
            brake = speed > 5.2;
        }
    }

    // Comes last because it judges the final pedals and steering. It is skipped during recovery,
    // when `step` replaces those controls.
    if (style.tactics && recovery_left <= 0.0 && bot_tactics::try_boost(*body, tactics, *drive, scene, state, gas, brake, steer, l))
        ++boost_requests_;
}

}  // namespace velkstra::game
