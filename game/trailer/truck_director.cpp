/*
 * Turns the state of a round into one speed and lane command per step. `step` reads the scene,
 * advances a calm, warning, active cycle on one shared `timer`, then smooths the resulting targets
 * into `speed` and `lane`. The choosing methods only name a maneuver and open its warning;
 * `enter_active` charges energy and records it, and `step` plays it. Since the members carry over
 * between calls and the generator is shared, the order of draws and of statements is part of the
 * behaviour.
 */
#include "game/trailer/truck_director.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/math/mathf.hpp"
#include "game/trailer/deck_geometry.hpp"
#include "game/tracks/circuit.hpp"
#include "game/tracks/forest_route.hpp"
#include "game/tracks/selene_route.hpp"

namespace velkstra::game {

const char* stage_name(TruckStage stage) {
    switch (stage) {
        case TruckStage::Warning: return "warning";
        case TruckStage::Active: return "active";
        case TruckStage::Calm: break;
    }
    return "calm";
}


namespace {

using math::clamp;
using math::lerp;

// These tables are indexed by difficulty 0 to 2. A higher level regains energy faster, reacts to a
// shorter deck hold, pauses less and warns for less time.
constexpr std::array<double, 3> ENERGY_REGEN = {0.52, 0.66, 0.8};
constexpr std::array<double, 3> WEAVE_SCALE = {0.78, 0.92, 1.0};
constexpr std::array<double, 3> PRESSURE_HOLD = {1.95, 1.45, 1.05};
constexpr std::array<double, 3> CALM_SCALE = {1.0, 0.76, 0.56};
constexpr std::array<double, 3> MANEUVER_LANE_SCALE = {0.9, 1.0, 1.08};
constexpr std::array<double, 3> TARGET_OFFSET = {-0.6, 0.25, 0.65};
constexpr std::array<double, 3> WARNING_EXTRA = {0.25, 0.08, 0.0};
constexpr double LANE_LIMIT = 4.8;
constexpr double RAMP_END = deck_geometry::RAMP_END;

// Difficulty indexes three-entry arrays, so a value such as 5 becomes 2 and -1 becomes 0 instead
// of reading out of bounds.
int clamp_level(int value) { return std::clamp(value, 0, 2); }

double finite_or(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

// Yaw of a pose whose forward axis is -Z: a turns the forward direction to (-sin a, 0, -cos a).
double pose_yaw(const Transform3D& pose) {
    const Vector3 forward = -pose.basis.column(2);
    return std::atan2(-static_cast<double>(forward.x), -static_cast<double>(forward.z));
}

// `choose_maneuver` drops the fishtail below 1.7 energy to match this cost; the two numbers have
// to change together.
double maneuver_cost(const std::string& name) { return name == "fishtail" ? 1.7 : 1.0; }

}  // namespace

TruckBranches truck_branches(const Circuit* circuit, int round_number) {
    TruckBranches branches;
    if (!circuit) return branches;
    const bool odd = round_number % 2 != 0;
    branches.forest = circuit->forest_route != nullptr && odd;
    branches.selene = circuit->selene_route != nullptr && !odd;
    return branches;
}

TruckDirector::TruckDirector() {
    rng.randomize();
    reset();
}

// Uses exactly one draw. Callers invoke it only when the side is open, so the number of draws
// depends on the situation.
double TruckDirector::random_side() { return rng.randf() < 0.5 ? -1.0 : 1.0; }

// Does not reseed the generator, so a replay needs the seed set before this call. Fields left
// alone, such as `amplitude`, `duration` and `active_time`, are rewritten by `roll_variant` or
// `enter_active` before a maneuver reads them.
void TruckDirector::reset() {
    speed = 0.0;
    acceleration = 0.0;
    lane = 0.0;
    lane_speed = 0.0;
    stage = TruckStage::Calm;
    maneuver.clear();
    cue = "CAMION : EN ROUTE";
    energy = MAX_ENERGY;
    reason.clear();
    crowd_time = 0.0;
    escape_cooldown = 0.0;
    traffic = {};
    history.clear();
    pressure_response = false;
    cruise_lane = 0.0;
    cruise_timer = 1.5;
    timer = rng.u(1.4, 2.8);
    tempo = rng.u(0.85, 1.18);
    cruise_bias = rng.u(-0.3, 0.45);
}

double TruckDirector::start_speed(int track_id, int difficulty, bool moving) {
    if (!moving) return 0.0;
    constexpr std::array<double, 3> offset = {-1.0, 0.0, 0.6};
    const bool dirt = track_id == Circuit::QUARRY || track_id == Circuit::FOREST;
    return (dirt ? 11.5 : 13.0) + offset[static_cast<std::size_t>(clamp_level(difficulty))];
}

std::string TruckDirector::cue_name(const std::string& name) {
    if (name == "acceleration") return "ACCÉLÉRATION";
    if (name == "braking") return "FREINAGE";
    if (name == "swerve") return "DÉPORT";
    if (name == "fishtail") return "DOUBLE COUP DE VOLANT";
    if (name == "deny") return "RAMPE DÉCALÉE";
    if (name == "feint") return "FEINTE : FREIN / GAZ";
    if (name == "sweep") return "DÉPORT PROGRESSIF";
    if (name == "double_feint") return "CONTRE-PIED";
    if (name == "escape_accel") return "DÉGAGEMENT : GAZ";
    if (name == "escape_turn") return "DÉGAGEMENT : DÉPORT + GAZ";
    return "EN ROUTE";
}

bool TruckDirector::brake_lights() const {
    const bool braking = maneuver == "braking" || maneuver == "feint" || maneuver == "double_feint";
    // The stage test matters because `maneuver` keeps its last name through the calm pause, where
    // the lamps have to be off.
    return braking && (stage == TruckStage::Warning || stage == TruckStage::Active);
}

TruckTraffic TruckDirector::scan_traffic(const TruckDirectorScene& scene) {
    TruckTraffic scan;
    const Transform3D trailer = scene.trailer_transform();
    // Working in the trailer's own frame makes the tests below independent of its heading:
    // negative z is ahead, positive z behind, positive x right.
    const Transform3D to_local = trailer.inverse();
    const Vector3 forward = -trailer.basis.column(2);
    const Vector3 trailer_velocity = scene.trailer_velocity();
    std::vector<Vector3> waiting;
    int slow = 0;
    for (const TruckSceneCar& car : scene.director_cars()) {
        if (car.on_deck) continue;
        const Vector3 p = to_local.xform(car.position);
        if (p.y > deck_geometry::DECK_TOP + 0.4) continue;
        const double ax = std::abs(p.x);
        if (p.z > -15.0 && p.z < RAMP_END + 3.0 && ax > 1.6 && ax < 6.2) {
            if (p.x < 0.0f) ++scan.left;
            else ++scan.right;
        }
        // The waiting zone starts 0.7 m before the ramp's end and reaches 10 m behind it. It
        // overlaps the side zone, so one car can count both as waiting and as alongside.
        if (p.z >= RAMP_END - 0.7 && p.z <= RAMP_END + 10.0 && ax <= 4.8) {
            waiting.push_back(car.position);
            // Measures how fast the car gains on the trailer, not its own speed: a car at 15 m/s
            // behind a trailer at 13 m/s gains 2 and counts as slow.
            if ((car.velocity - trailer_velocity).dot(forward) < 2.8f) ++slow;
        }
    }
    int near_pairs = 0;
    for (std::size_t i = 0; i < waiting.size(); ++i)
        for (std::size_t j = i + 1; j < waiting.size(); ++j)
            if (waiting[i].distance_to(waiting[j]) < 4.8f) ++near_pairs;
    scan.jam = waiting.size() >= 3 && slow >= 2 && near_pairs >= 2;
    return scan;
}

// Reads `maneuver`, so callers set the name first. The general duration is drawn even when a
// special one replaces it; skipping that draw would shift all later random values of a seeded
// round. `tempo` stretches only the general duration.
void TruckDirector::roll_variant() {
    amplitude = rng.u(3.4, 4.8);
    switch_fraction = rng.u(0.34, 0.64);
    speed_bias = rng.u(-0.55, 0.65);
    duration = rng.u(1.45, 2.65) * tempo;
    if (maneuver == "braking") duration = rng.u(1.0, 1.7);
    else if (maneuver == "fishtail" || maneuver == "double_feint") duration = rng.u(2.15, 2.9);
    else if (maneuver == "escape_accel" || maneuver == "escape_turn") duration = rng.u(1.75, 2.5);
}

void TruckDirector::choose_escape(double turn) {
    reason = "congestion";
    // A side is free when nobody is alongside and the truck has not already moved 2 m or more
    // towards it, which leaves room for the turn.
    const bool left_free = traffic.left == 0 && lane > -2.0;
    const bool right_free = traffic.right == 0 && lane < 2.0;
    // In a bend of 0.45 rad or more, or with both sides blocked, the truck escapes by speed alone.
    // That maneuver never reads `direction`, so the old value may stay.
    if (turn < 0.45 && (left_free || right_free)) {
        maneuver = "escape_turn";
        if (left_free && right_free) direction = random_side();
        else direction = left_free ? -1.0 : 1.0;
    } else {
        maneuver = "escape_accel";
    }
    stage = TruckStage::Warning;
    roll_variant();
    timer = rng.u(0.45, 0.7);
    crowd_time = 0.0;
    // Clearing `crowd_time` and starting the cooldown together keeps a jam that persists from
    // restarting the escape on the next step.
    escape_cooldown = ESCAPE_COOLDOWN;
}

void TruckDirector::choose_maneuver(const TruckDirectorScene& scene, int difficulty) {
    const Transform3D to_local = scene.trailer_transform().inverse();
    int aboard = 0;
    double load_x = 0.0, load_z = 0.0, threat = 0.0;
    bool approaching = false;
    double approach_x = 0.0, approach_z = 0.0;
    for (const TruckSceneCar& car : scene.director_cars()) {
        const Vector3 p = to_local.xform(car.position);
        if (car.on_deck) {
            ++aboard;
            load_x += p.x;
            load_z += p.z;
            threat = std::max(threat, car.hold_seconds);
        } else if (p.z > 4.5f && p.z < 25.0f && std::abs(p.x) < 6.0f && (!approaching || p.z < approach_z)) {
            approaching = true;
            approach_x = p.x;
            approach_z = p.z;
        }
    }

    std::vector<std::string> candidates;
    if (aboard > 0) {
        reason = "load";
        // `load_x` is a sum, not an average: two cars each 0.1 m right of centre give 0.2, which
        // exceeds 0.18, so the truck goes left. A nearly balanced load leaves the side to chance.
        direction = std::abs(load_x) > 0.18 ? -math::sign(load_x) : random_side();
        if (threat > 2.0) candidates = {"swerve", "fishtail", "braking", "sweep", "double_feint"};
        else candidates = {"acceleration", "swerve", "feint", "sweep", "fishtail"};
        // With a load towards the rear, acceleration joins the list. In the low-threat list it
        // then stands twice, which doubles its chance.
        if (load_z > 0.5) candidates.emplace_back("acceleration");
    } else if (approaching) {
        reason = "approach";
        direction = std::abs(approach_x) > 0.2 ? -math::sign(approach_x) : random_side();
        candidates = {"deny", "acceleration", "feint", "sweep", "double_feint"};
    } else {
        reason = "patrol";
        direction = random_side();
        candidates = {"acceleration", "swerve", "sweep", "feint", "braking", "double_feint"};
    }
    // In 28 of 100 cases the side is reversed, so drivers cannot rely on the truck moving away
    // from the load.
    if (rng.randf() < 0.28) direction = -direction;

    // Erases only the first match, so a doubled acceleration keeps one entry even when it was the
    // previous maneuver.
    auto remove_one = [&](const std::string& name) {
        const auto it = std::find(candidates.begin(), candidates.end(), name);
        if (it != candidates.end()) candidates.erase(it);
    };
    remove_one(maneuver);
    if (difficulty == 0) remove_one("fishtail");
    if (energy < 1.7) remove_one("fishtail");

    std::vector<double> weights;
    double total = 0.0;
    for (const std::string& name : candidates) {
        const bool recent = std::find(history.begin(), history.end(), name) != history.end();
        // Recent maneuvers stay possible but rare. With three fresh names and two recent ones the
        // total is 3.6, so a fresh one has about 28 percent and a recent one about 8.
        weights.push_back(recent ? 0.3 : 1.0);
        total += weights.back();
    }
    double pick = rng.randf() * total;
    // The last candidate is the default in case rounding leaves `pick` slightly above zero after
    // the whole walk.
    std::string chosen = candidates.empty() ? std::string("acceleration") : candidates.back();
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        pick -= weights[i];
        if (pick <= 0.0) {
            chosen = candidates[i];
            break;
        }
    }
    maneuver = chosen;
    roll_variant();
    stage = TruckStage::Warning;
    timer = rng.u(0.35, 0.65) + WARNING_EXTRA[static_cast<std::size_t>(difficulty)];
}

void TruckDirector::enter_active() {
    stage = TruckStage::Active;
    active_time = 0.0;
    timer = duration;
    // Energy is paid here and not when the maneuver is chosen, so one replaced by an escape during
    // its warning costs nothing.
    energy = std::max(0.0, energy - maneuver_cost(maneuver));
    history.push_back(maneuver);
    while (history.size() > 3) history.erase(history.begin());
}

TruckCommand TruckDirector::step(const TruckDirectorScene& scene, double delta) {
    // A halted truck leaves the stage, timers, energy and generator untouched, so a stop uses up
    // no random draws.
    if (!scene.moving()) {
        speed = 0.0;
        cue = "CAMION : FIXE";
        return {};
    }
    // A negative or non-finite step counts as zero, since it would otherwise run timers backwards
    // or spread NaN through the members.
    delta = std::isfinite(delta) ? std::max(0.0, delta) : 0.0;
    const int difficulty = clamp_level(scene.difficulty());
    const auto level = static_cast<std::size_t>(difficulty);
    const bool launch = scene.launching();
    const int track = scene.track_id();
    const bool dirt = track == Circuit::QUARRY || track == Circuit::FOREST;
    const double elapsed = scene.elapsed();
    const double station = scene.path_distance();

    double target = (dirt ? 11.2 : 12.8) + cruise_bias;
    if (launch || elapsed < 3.5) target = dirt ? 11.8 : 13.6;
    double lane_target = 0.0;

    energy = std::min(MAX_ENERGY, energy + delta * ENERGY_REGEN[level]);

    // A broken pose or heading reads as a straight road, so that the command stays a number.
    const double turn = finite_or(std::abs(math::wrap_angle(pose_yaw(scene.truck_pose(station + 18.0, 0.0)) -
                                                            pose_yaw(scene.truck_pose(station + 6.0, 0.0)))),
                                  0.0);

    const double articulation =
        finite_or(std::abs(std::sin(math::wrap_angle(scene.trailer_heading() - scene.tractor_heading()))), 0.0);
    const Circuit* circuit = scene.circuit();
    double half_width = circuit ? finite_or(circuit->half_width, 8.0) : 8.0;
    if (circuit && track == Circuit::MOON_BASE && circuit->selene_route) half_width = circuit->selene_route->width(station);
    if (circuit && scene.forest_branch() && circuit->forest_route &&
        circuit->forest_route->contains(math::posmod(station, circuit->length)))
        half_width = ForestRoute::HALF_WIDTH;
    half_width = finite_or(half_width, 8.0);
    // The room for the lane shrinks with the trailer's fold and the bend. At half width 8,
    // articulation 0.1 and turn 0.5 it is 8 - 3.15 - 0.36 - 0.9 = 3.59 m; a straight road gives
    // 4.85, cut to 4.8.
    safe_lane_limit = clamp(half_width - 2.15 - 1.0 - articulation * 3.6 - turn * 1.8, 2.1, LANE_LIMIT);

    if (!launch && elapsed > 2.0) {
        cruise_timer -= delta;
        if (cruise_timer <= 0.0) {
            const double side = random_side();
            cruise_lane = side * rng.u(1.8, 4.5);
            cruise_timer = rng.u(2.8, 5.2);
        }
        // This weave target also stays in force during maneuvers that set no lane of their own,
        // such as braking or the feint.
        lane_target = cruise_lane * WEAVE_SCALE[level];
    }

    escape_cooldown = std::max(0.0, escape_cooldown - delta);
    traffic = launch ? TruckTraffic{} : scan_traffic(scene);
    // Jam time drains twice as fast as it builds, so a short gap delays the escape without
    // starting over: 0.5 s of jam and 0.1 s of gap leave 0.3 s.
    crowd_time = traffic.jam ? std::min(CROWD_DELAY, crowd_time + delta) : std::max(0.0, crowd_time - 2.0 * delta);

    // The small tolerance absorbs rounding in the summed steps. An escape may interrupt any stage,
    // so it is tested before the stage logic below.
    if (!launch && crowd_time + 0.00001 >= CROWD_DELAY && escape_cooldown <= 0.0 && energy >= 1.0) choose_escape(turn);

    if (!launch) {
        const double best_hold = scene.best_deck_hold();
        // One long hold triggers one early response; the latch opens again only after the best
        // hold drops below 0.3 s.
        if (best_hold < 0.3) pressure_response = false;
        if (best_hold > PRESSURE_HOLD[level] && !pressure_response && stage == TruckStage::Calm && energy >= 1.0) {
            // A zero timer makes the calm branch below choose a maneuver in this same step.
            timer = 0.0;
            pressure_response = true;
        }
        timer -= delta;
        if (stage == TruckStage::Calm) {
            // With too little energy the timer simply runs below zero, and the choice happens on
            // the first step with 1.0 available.
            if (timer <= 0.0 && energy >= 1.0) choose_maneuver(scene, difficulty);
        } else if (stage == TruckStage::Warning) {
            // The stage becomes active before the block below runs, so the maneuver already steers
            // in this step.
            if (timer <= 0.0) enter_active();
        } else if (stage == TruckStage::Active) {
            if (timer <= 0.0) {
                bool anyone = false;
                for (const TruckSceneCar& car : scene.director_cars()) anyone = anyone || car.on_deck;
                const double pause = anyone ? rng.u(0.55, 1.35) : rng.u(0.9, 2.5);
                stage = TruckStage::Calm;
                // Someone on the deck shortens the pause. At difficulty 2 and tempo 1 it lasts
                // about 0.31 to 0.76 s, against 0.50 to 1.4 s with an empty deck.
                timer = pause * tempo * CALM_SCALE[level];
            }
        }

        if (stage == TruckStage::Active) {
            active_time += delta;
            const double t = duration > 0.0 ? active_time / duration : 1.0;
            const bool first_phase = t < switch_fraction;
            const double a = direction * amplitude;
            auto pick = [dirt](double on_dirt, double other) { return dirt ? on_dirt : other; };
            if (maneuver == "acceleration" || maneuver == "escape_accel") {
                target = pick(14.0, 15.8);
            } else if (maneuver == "braking") {
                target = pick(6.8, 7.6);
            } else if (maneuver == "swerve") {
                target = pick(11.2, 12.8);
                lane_target = a;
            } else if (maneuver == "fishtail") {
                target = pick(11.4, 13.0);
                lane_target = first_phase ? a : -a;
            } else if (maneuver == "deny") {
                target = pick(11.6, 13.2);
                lane_target = a;
            } else if (maneuver == "feint") {
                target = first_phase ? pick(7.2, 8.0) : pick(13.8, 15.8);
            } else if (maneuver == "sweep") {
                target = pick(11.8, 13.5);
                // Half a sine wave moves out and back to the centre. The clamp is needed because
                // `active_time` already includes the first step and can end slightly past
                // `duration`.
                lane_target = a * std::sin(math::PI * clamp(t, 0.0, 1.0));
            } else if (maneuver == "double_feint") {
                target = first_phase ? pick(7.6, 8.3) : pick(14.0, 15.8);
                lane_target = first_phase ? 0.45 * a : -a;
            } else if (maneuver == "escape_turn") {
                target = pick(13.4, 15.2);
                lane_target = a;
            }
            target += speed_bias;
            // Bends reduce the sideways move: 4 m at turn 0.75 and difficulty 2 becomes 4 x 0.58 x
            // 1.08, about 2.5 m.
            lane_target *= lerp(1.0, 0.58, clamp(turn / 0.75, 0.0, 1.0)) * MANEUVER_LANE_SCALE[level];
        }

        if (stage == TruckStage::Warning) cue = "ATTENTION : " + cue_name(maneuver);
        else if (stage == TruckStage::Active) cue = "CAMION : " + cue_name(maneuver);
        else cue = "CAMION : REPRISE";
    } else {
        // The countdown holds the stage at calm without running `timer`, so the first pause starts
        // in full once the launch is over.
        stage = TruckStage::Calm;
        cue = "LE CAMION S’ÉLANCE";
    }

    double corner = lerp(dirt ? 14.5 : 16.4, dirt ? 8.2 : 9.2, clamp(turn / 0.75, 0.0, 1.0));
    target += TARGET_OFFSET[level];
    if (track == Circuit::GLACIER) {
        target *= 0.87;
        corner *= 0.8;
    }
    // The corner cap comes after all speed bonuses, so neither difficulty nor a burst can exceed
    // it. Off the dirt and the glacier, a turn of 0.375 allows 12.8 m/s.
    target = std::min(target, corner);
    if (dirt) {
        const double h = finite_or(
            std::max(scene.truck_pose(station + 5.8, 0.0).origin.y, scene.truck_pose(station + 15.8, 0.0).origin.y), 0.0);
        // On dirt, raised ground ahead slows the truck by up to 12 percent, reached when the
        // higher of the two sampled points is at 1.5 m.
        target *= lerp(1.0, 0.88, math::smoothstep(0.25, 1.5, h));
    }

    const double previous_speed = speed;
    const double previous_lane_speed = lane_speed;
    const double desired_acceleration = clamp((target - speed) * 3.5, -11.0, 8.0);
    // Acceleration itself changes by at most 36 m/s² per second, so a new target builds up
    // smoothly instead of jerking the deck.
    acceleration = math::move_toward(acceleration, desired_acceleration, 36.0 * delta);
    speed = std::max(0.0, speed + acceleration * delta);

    // Only the target obeys the current limit. When the road narrows, the truck glides back in
    // rather than jumping sideways.
    lane_target = clamp(lane_target, -safe_lane_limit, safe_lane_limit);
    const double desired_lane_speed = clamp((lane_target - lane) * 3.2, -4.6, 4.6);
    lane_speed = math::move_toward(lane_speed, desired_lane_speed, 10.0 * delta);
    lane += lane_speed * delta;
    if (std::abs(lane) > LANE_LIMIT) {
        lane = clamp(lane, -LANE_LIMIT, LANE_LIMIT);
        // Only outward motion is cancelled at the edge; speed back towards the centre is kept.
        if (lane_speed * lane > 0.0) lane_speed = 0.0;
    }

    // The floor avoids dividing by zero when the engine passes a zero step to pose the trailer.
    const double step_length = std::max(delta, 0.001);
    TruckCommand command;
    command.speed = speed;
    command.lane = lane;
    command.roll = clamp((lane_speed - previous_lane_speed) / step_length * 0.006, -0.045, 0.045);
    command.pitch = clamp((speed - previous_speed) / step_length * 0.0025, -0.018, 0.018);
    return command;
}

}  // namespace velkstra::game
