/*
 * Charges cars for falls from the plateau and helps them drive down its ramps. Once per step,
 * events works out each living car's support height and whether it is still on a ramp route,
 * passes that to sample, then waives or reduces the damage sample returns. The per-slot state
 * carries height, air time and route from one step to the next, so steps must arrive in order;
 * descent_acceleration is independent of it.
 */
#include "game/coliseum/promontoire_motion.hpp"

#include <algorithm>
#include <cmath>

#include "game/coliseum/promontoire.hpp"

namespace velkstra::game {

void PromontoireMotion::reset(int slot) {
    if (slot < 0) {
        states.clear();
    } else {
        states.erase(slot);
    }
}

double PromontoireMotion::fall_damage(double drop, double speed) {
    if (!std::isfinite(drop) || !std::isfinite(speed)) return 0.0;
    if (drop < MIN_DROP || speed <= SAFE_SPEED) return 0.0;
    // Subtracting the squared safe speed makes damage start from zero at the threshold: twice
    // SAFE_SPEED costs 3 * SAFE_SPEED^2 * DAMAGE_FACTOR, up to the cap.
    return std::min(DAMAGE_CAP, (speed * speed - SAFE_SPEED * SAFE_SPEED) * DAMAGE_FACTOR);
}

double PromontoireMotion::sample(int slot, double height, bool supported, double vertical_speed, double dt) {
    auto found = states.find(slot);
    // The first sample only sets the reference height and never costs damage; a car first seen in
    // the air starts unarmed.
    if (found == states.end()) {
        State s;
        s.height = height;
        s.armed = supported && height >= MIN_DROP;
        states.emplace(slot, s);
        return 0.0;
    }
    State& s = found->second;
    if (!supported) {
        s.air += dt;
        // Keeps the fastest descent of the whole flight, so slowing just before touchdown does not
        // hide it.
        s.speed = std::max(s.speed, -vertical_speed);
        s.settled = 0.0;
        return 0.0;
    }
    double damage = 0.0;
    if (s.air >= MIN_AIR && s.armed) {
        damage = fall_damage(s.height - height, std::max(s.speed, -vertical_speed));
        // Disarming makes one fall cost once, even if the car bounces; it can arm again only after
        // settling at a height of at least MIN_DROP.
        s.armed = false;
    }
    s.air = 0.0;
    s.speed = 0.0;
    s.settled += dt;
    // The reference height moves only after unbroken support, so a brief touch does not reset the
    // drop. The tolerance absorbs rounding: ten steps of 0.1 add up to slightly less than 1.0.
    if (s.settled >= SETTLE_SECONDS - 1e-9) {
        s.height = height;
        s.armed = height >= MIN_DROP;
    }
    return damage;
}

// The corridor is the strip straight beyond a ramp's foot, a little wider than the ramp.
bool PromontoireMotion::in_exit_corridor(const Vector3& point, int ramp) {
    if (ramp < 0 || ramp >= promontoire::RAMPS) return false;
    const double a = promontoire::along(point, ramp);
    const double c = promontoire::across(point, ramp);
    return a >= promontoire::RAMP_END && a <= promontoire::RAMP_END + EXIT_CORRIDOR_LENGTH &&
           std::abs(c) <= promontoire::RAMP_HALF_WIDTH + EXIT_CORRIDOR_MARGIN;
}

bool PromontoireMotion::clean_reception(const ArenaCar& car, const Vector3& velocity, int ramp) {
    if (ramp < 0 || ramp >= promontoire::RAMPS) return false;
    if (car.up().y < CLEAN_MIN_UPRIGHT || !(car.angular_velocity.length() < 3.5f)) return false;
    const Vector3 flat(velocity.x, 0.0f, velocity.z);
    if (!(flat.length() >= CLEAN_MIN_SPEED)) return false;
    // The travel direction must be within about 49 degrees of the ramp's outward axis.
    return flat.normalized().dot(promontoire::DIRECTIONS[ramp]) >= 0.65f;
}

std::vector<ImpactEvent> PromontoireMotion::events(const std::vector<ArenaCar>& cars, const std::vector<Vector3>& previous,
                                                   const std::vector<double>& health, double dt) {
    std::vector<ImpactEvent> out;
    const int n = static_cast<int>(std::min({cars.size(), previous.size(), health.size()}));
    for (int slot = 0; slot < n; ++slot) {
        const ArenaCar& car = cars[slot];
        if (!(health[slot] > 0.0)) {
            // Forgetting an eliminated car keeps its old height and air time from being charged to
            // it later.
            reset(slot);
            continue;
        }
        if (!car.position.is_finite() || !car.velocity.is_finite() || !previous[slot].is_finite()) continue;
        double support = promontoire::height_at(car.position);
        bool landed = false;
        bool on_vehicle = false;
        double highest = -1e9;
        for (const ArenaContact& c : car.contacts) {
            // A contact supports the car only if its normal is within about 57 degrees of straight
            // up, which rules out walls.
            if (!c.normal.is_finite() || !c.point.is_finite() || c.normal.y <= 0.55f) continue;
            const bool is_ground = c.other == ContactOther::ground || c.other == ContactOther::promontoire_wall;
            const bool is_car = c.other == ContactOther::car || c.other == ContactOther::vehicle;
            if (!is_ground && !is_car) continue;
            landed = true;
            highest = std::max(highest, static_cast<double>(c.point.y));
            if (is_car) on_vehicle = true;
        }
        if (landed) support = std::max(0.0, highest);
        const double h = car.position.y;
        // Covers a step without contacts: a car near the known surface and hardly moving
        // vertically still counts as supported, so small hops add no air time.
        const bool grounded = (h - support < 0.8) && (h >= support - 0.1) && std::abs(car.velocity.y) < 1.6f;
        const bool supported = landed || grounded || on_vehicle;
        const int ramp = promontoire::ramp_index(car.position);
        const bool on_route = promontoire::on_top(car.position) || ramp >= 0;
        const auto found = states.find(slot);
        const State* s = found == states.end() ? nullptr : &found->second;
        const bool was_airborne = s && s->air > 0.0;
        // In the air the remembered ramp is kept; on leaving the ground it comes from the last
        // supported step. It must be read before sample changes the air time.
        int flight_ramp = s ? (was_airborne ? s->flight_ramp : s->last_ramp) : -1;
        const bool exit_corridor = in_exit_corridor(car.position, flight_ramp);
        // Once lost in flight, the route stays lost until the next support, so flying over the
        // side and back does not regain the exemption.
        const bool clear_route = (on_route || exit_corridor) && (was_airborne ? s->clear_route : true);
        if (!supported && clear_route && ramp >= 0) flight_ramp = ramp;
        // The contact may already have absorbed the fall in the current velocity: with -9 before
        // and -0.5 now, the minimum keeps the 9 m/s impact.
        double damage = sample(slot, support, supported, std::min(previous[slot].y, car.velocity.y), dt);
        // Landing on a vehicle, or on a ramp by a clear route, is free, but sample has still run
        // and used up the armed fall.
        if (on_vehicle || (clear_route && ramp >= 0)) {
            damage = 0.0;
        } else if (damage > 0.0 && clear_route && exit_corridor && clean_reception(car, previous[slot], flight_ramp)) {
            damage *= CLEAN_LANDING_FACTOR;
        }
        State& stored = states[slot];
        stored.clear_route = supported ? true : clear_route;
        stored.flight_ramp = supported ? -1 : flight_ramp;
        if (supported) stored.last_ramp = ramp;
        if (damage > 0.0) {
            out.push_back(ImpactEvent::environmental(slot, damage, std::max(0.0, -static_cast<double>(previous[slot].y)),
                                                     "promontoire_fall"));
        }
    }
    return out;
}

Vector3 PromontoireMotion::descent_acceleration(const Vector3& point, const Vector3& velocity, bool grounded, bool upright,
                                                bool gas, bool brake, double top_speed, bool boosted) {
    const int ramp = promontoire::ramp_index(point);
    if (ramp < 0 || !grounded || !upright || !gas || brake) return {};
    // Accepts a car from 0.3 m below to 1.5 m above the slope, so one flying high over the ramp
    // gets no push.
    if (std::abs(point.y - promontoire::height_at(point) - 0.6) > 0.9) return {};
    const Vector3 direction =
        (promontoire::DIRECTIONS[ramp] + Vector3(0, -1, 0) * static_cast<float>(promontoire::HEIGHT / promontoire::RAMP_LENGTH))
            .normalized();
    const double speed = velocity.dot(direction);
    const double cap = top_speed * 0.94 * std::max(DESCENT_SPEED_FACTOR, boosted ? 1.55 : 1.0);
    if (!(speed >= 0.5) || speed >= cap) return {};
    // The push fades over the last 2 m/s below the cap: at 1 m/s short it is half of
    // DESCENT_ACCEL.
    return direction * static_cast<float>(DESCENT_ACCEL * std::clamp((cap - speed) / 2.0, 0.0, 1.0));
}

}  // namespace velkstra::game
