/*
 * Turns a car's movement into spray settings in three steps. material_at() names what the ground
 * throws, History::update() compares the new sample with the last one to get a Motion, and
 * spray_profile() turns that Motion into particle values. The history carries state from call to
 * call, so a car needs its own History, fed in time order.
 */
#include "game/world/surface_feedback.hpp"

#include <algorithm>
#include <cmath>

#include "game/tracks/circuit.hpp"
#include "game/world/world_math.hpp"

namespace velkstra::game::surface_feedback {

std::string material_at(int track, const SurfaceSample& surface) {
    // A looseness that is not finite counts as firm ground, so the comparisons below work on a
    // real number.
    const double loose = std::isfinite(surface.loose) ? surface.loose : 0.0;
    switch (track) {
        case Circuit::DOCKS: return loose > 0.12 ? "gravel" : "";
        case Circuit::QUARRY: return "earth";
        case Circuit::CANYON: return loose > 0.08 ? "sand" : "";
        case Circuit::MOON_BASE: return "regolith";
        case Circuit::GLACIER: return loose > 0.12 ? "snow" : "ice";
        case Circuit::FOREST: return loose < 0.25 ? "earth" : "";
        default: return "";
    }
}

double spray_gain(const std::string& kind) {
    if (kind == "ice") return 0.48;
    if (kind == "snow") return 1.0;
    if (kind == "earth") return 0.76;
    if (kind == "sand") return 0.89;
    if (kind == "gravel") return 0.57;
    if (kind == "regolith") return 0.66;
    return 0.72;
}

void History::reset() {
    initialized = false;
    was_grounded = false;
    ground_time = air_time = downward_speed = landing_cooldown = 0;
    armed = false;
    previous_material.clear();
    visual_amount = visual_side = visual_corner = visual_snow_mix = 0;
    visual_seeded = false;
}

Motion History::update(const Vector3& at, const Vector3& velocity, const Basis& basis, bool grounded,
                       const std::string& kind, const Input& input, double dt) {
    Motion m;
    m.material = kind;
    // A zero, negative or non-finite step returns before the history is touched, which also
    // protects the division by dt below.
    if (!(dt > 0) || !std::isfinite(dt)) return m;
    if (initialized) {
        const double moved = at.distance_to(previous_position);
        // The distance allowed grows with speed but is at least 4 m: at 30 m/s in both samples and
        // a 0.05 s step it is 5.5 m. A longer move is taken as a jump in position, and this sample
        // then starts a new history.
        const double allowed = std::max(4.0, (velocity.length() + previous_velocity.length()) * dt * 1.5 + 1.0);
        if (dt > 0.25 || moved > allowed) {
            reset();
            m.reset = true;
        }
    }
    m.speed = std::hypot(velocity.x, velocity.z);
    const Vector3 right = basis.x().normalized(), forward = -basis.z().normalized();
    const double lateral = velocity.dot(right);
    const double acceleration = initialized ? (velocity - previous_velocity).dot(forward) / dt : 0.0;
    landing_cooldown = std::max(0.0, landing_cooldown - dt);
    if (initialized) {
        if (grounded) {
            // The car must have stood on the ground for 0.12 s since the last reset, so the drop
            // after being placed is no landing. The cooldown keeps a bouncing car from bursting
            // again within 0.65 s.
            if (!was_grounded && armed && air_time >= 0.12 && downward_speed >= 1.5 && landing_cooldown <= 0 &&
                !kind.empty()) {
                m.burst = "landing";
                // A fall at 4 m/s gives 0.5; 8 m/s and above give full power.
                m.power = std::clamp(downward_speed / 8.0, 0.22, 1.0);
                landing_cooldown = 0.65;
            }
            air_time = 0;
            downward_speed = 0;
            ground_time += dt;
            if (ground_time >= 0.12) armed = true;
        } else {
            if (was_grounded && ground_time >= 0.12 && velocity.y > 1.0 && m.speed > 0.65 && !previous_material.empty()) {
                m.burst = "takeoff";
                m.power = std::clamp(velocity.y / 8.0, 0.2, 0.65);
                // The burst is made of the ground the car has just left, whatever is passed for
                // the airborne sample.
                m.material = previous_material;
            }
            ground_time = 0;
            air_time += dt;
            // Keeps the fastest fall of the flight, since the velocity at contact may already have
            // been stopped by the ground.
            downward_speed = std::max(downward_speed, static_cast<double>(-velocity.y));
        }
    }
    if (grounded && !kind.empty()) {
        const double roll = smoothstep(1, 8, m.speed) * (kind == "ice" ? 0.42 : 0.58);
        const double skid = smoothstep(0.45, 3.2, std::abs(lateral));
        const double launch = (input.gas && !input.brake && m.speed > 0.4) ? smoothstep(0.6, 4.0, acceleration) * 0.95 : 0.0;
        const double braking = (input.brake && m.speed > 1.0) ? smoothstep(0.6, 5.0, -acceleration) * 0.9 : 0.0;
        // The strongest cause wins; adding them up would count one slide under braking twice.
        m.amount = std::clamp(std::max({roll, skid, launch, braking}), 0.0, 1.0);
        m.skid = lateral;
        m.launch = launch;
        m.braking = braking;
    }
    previous_position = at;
    previous_velocity = velocity;
    was_grounded = grounded;
    previous_material = kind;
    initialized = true;
    return m;
}

Profile spray_profile(const std::string& kind, const Motion& motion, double yaw_rate, double snow_mix) {
    Profile p;
    const double speed = motion.speed, lateral = motion.skid;
    const double drift = smoothstep(0.45, 3.2, std::abs(lateral));
    const double turn = smoothstep(0.1, 1.1, std::abs(yaw_rate)) * smoothstep(1.5, 6.0, speed);
    // A car that turns without sliding still gets some corner spray, up to 0.78, and none at 1.5
    // m/s or below.
    const double corner = std::max(drift, 0.78 * turn);
    p.corner = corner;
    p.side = std::clamp(lateral / 3.2 + yaw_rate * 0.38 * smoothstep(2.0, 7.0, speed), -1.0, 1.0);
    const bool icy = kind == "ice" || kind == "snow";
    // A negative mix falls back on the material's name. With a mix of 0.5 the gain is 0.74, so ice
    // passes into snow without a step.
    const double snow = (icy && snow_mix >= 0) ? std::clamp(snow_mix, 0.0, 1.0) : (kind == "snow" ? 1.0 : 0.0);
    const double gain = icy ? lerp(0.48, 1.0, snow) : spray_gain(kind);
    const double impulse = std::clamp(0.14 * motion.launch + 0.12 * motion.braking, 0.0, 0.26);
    const double presence = 0.3 + 0.6 * motion.amount + 0.22 * corner + impulse;
    const double speed_gain = smoothstep(0.65, 3.5, speed) * lerp(0.84, 1.16, smoothstep(4.0, 14.0, speed));
    // On earth at 14 m/s, rolling straight with an amount of 0.58, presence is 0.648 and strength
    // 0.648 * 0.76 * 1.16, about 0.57. At 0.65 m/s or slower it is zero.
    const double strength = std::clamp(presence * gain * speed_gain, 0.0, 1.0);
    if (!icy) {
        p.scale = lerp(0.56, 1.67, strength);
        p.spread = 33 + 21 * corner;
        p.lift = 0.32 + 0.17 * corner;
        p.max_velocity = 2.1 + 3.8 * strength;
        p.lifetime = 0.86 + 0.26 * strength;
        p.min_velocity = 0.8;
    } else {
        p.scale = lerp(lerp(0.16, 0.39, strength), lerp(0.52, 1.66, strength), snow);
        p.spread = lerp(25, 38, snow) + corner * lerp(22, 27, snow);
        p.lift = lerp(0.12, 0.3, snow) + corner * lerp(0.16, 0.25, snow);
        p.max_velocity = lerp(2.8 + 4.7 * strength, 2.5 + 4.4 * strength, snow);
        p.lifetime = lerp(0.52 + 0.14 * strength, 0.86 + 0.34 * strength, snow);
        p.min_velocity = 1.1;
    }
    p.opacity = lerp(0.27, 0.94, strength);
    p.amount = strength;
    return p;
}

}  // namespace velkstra::game::surface_feedback
