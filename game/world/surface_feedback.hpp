// What the wheels throw up: the spray material a track's ground gives, a per-car motion history
// that measures how much a wheel set throws (rolling, skidding, launching, braking) and spots
// landings and take-offs, and the particle profile for a material and a motion.
//
// Presentation only: nothing here feeds the simulation, and none of it runs on the server.
#pragma once

#include <string>

#include "engine/math/basis.hpp"
#include "engine/math/vector3.hpp"
#include "game/tracks/route_types.hpp"

namespace velkstra::game {

namespace surface_feedback {

// "earth", "sand", "snow", "ice", "gravel", "regolith", or "" for ground that throws nothing.
std::string material_at(int track, const SurfaceSample& surface);
double spray_gain(const std::string& kind);

struct Input {
    bool gas = false;
    bool brake = false;
};

struct Motion {
    double amount = 0;   // 0-1, how much the wheels throw
    double skid = 0;     // signed sideways velocity, m/s, right positive
    double speed = 0;    // horizontal, m/s
    double launch = 0;   // 0-0.95
    double braking = 0;  // 0-0.9
    std::string burst;   // "", "landing" or "takeoff"
    double power = 0;
    std::string material;
    bool reset = false;  // the history was just reset by a discontinuity
};

struct Profile {
    double amount = 0, side = 0, corner = 0, scale = 0, spread = 0, lift = 0;
    double min_velocity = 0, max_velocity = 0, lifetime = 0, opacity = 0;
};

// One car's motion history.
class History {
public:
    bool initialized = false;
    Vector3 previous_position, previous_velocity;
    bool was_grounded = false;
    double ground_time = 0, air_time = 0, downward_speed = 0, landing_cooldown = 0;
    bool armed = false;
    std::string previous_material;
    // Smoothed spray values owned by the surface effects.
    double visual_amount = 0, visual_side = 0, visual_corner = 0, visual_snow_mix = 0;
    bool visual_seeded = false;

    Motion update(const Vector3& at, const Vector3& velocity, const Basis& basis, bool grounded, const std::string& kind,
                  const Input& input, double dt);
    // Back to a fresh history; the previous position and velocity are overwritten by the next sample.
    void reset();
};

// `snow_mix`: the share of snow under the car on the glacier (0-1), or -1 elsewhere.
Profile spray_profile(const std::string& kind, const Motion& motion, double yaw_rate, double snow_mix = -1.0);

}  // namespace surface_feedback
}  // namespace velkstra::game
