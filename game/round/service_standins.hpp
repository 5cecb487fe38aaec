// Least-behaviour versions of what other parts of the game own, so a solo King round runs from
// countdown to result before those parts arrive: a box car body with a simple driving state and
// round boost, a King bot that drives for the trailer's ramp and holds the deck, a truck director
// that drives the route at its start speed with seeded lane changes, the bot roster with its
// names, and the season binding (no season). Each keeps the name and call shape of the real one,
// so swapping it in touches only the call sites that make them.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/random.hpp"
#include "engine/core/record.hpp"
#include "engine/math/transform3d.hpp"

namespace velkstra {
class Node3D;
class RigidBody3D;
}  // namespace velkstra

namespace velkstra::game {
class RaceSimulation;
class GameScene;
}  // namespace velkstra::game

namespace velkstra::game::standin {

// A car body: one box from the wheels' plane (y = -0.5) to the roof, with the size metadata the
// deck tests, the rescue and the name tags read. Mass and driving factors come from the catalogue.
std::unique_ptr<RigidBody3D> make_car_body(int model);

// The round boost of one car: a serial that only grows within a round; the request is taken
// when allowed and newer than the last one seen.
class RoundBoost {
public:
    int last_serial = 0;
    double remaining = 0.0;  // seconds of boost left
    void new_round() { last_serial = 0; remaining = 0.0; }
    bool request(int serial, bool allowed);
    void step(double delta);
};

// Driving state of one car: reads the ground under the car, drives it with gas, brake and
// steering, keeps its sideways slip small. Speeds are relative to what the car stands on (the
// trailer carries a car resting on its deck).
class CarDrive {
public:
    double steering = 0.0;
    bool reverse_hold = false;
    bool reverse_engaged = false;
    double speed = 0.0;        // forward speed, m/s, relative to the support
    bool grounded = false;
    bool road_contact = false; // on the world's ground
    bool on_trailer = false;
    RoundBoost round_boost;
    std::vector<Node3D*> wheels;
    std::vector<Node3D*> fronts;
    bool animate_wheels = true;

    void reset();
    void step(RigidBody3D& body, const GameScene& scene, bool gas, bool brake, double steer, double sensitivity,
              double delta);
};

// The King bot: lines up behind the ramp, climbs it and keeps its car on the deck; puts its car
// back on the road when it fell below -4 m or left the world. Its personality is one draw of its
// own generator (a competition seed reseeds it).
class KingBotDriver {
public:
    RigidBody3D* body = nullptr;
    CarDrive* drive = nullptr;
    int bot_index = 0;
    int difficulty_override = -1;
    RandomGenerator rng;
    double eagerness = 1.0;  // extra closing speed factor, drawn from rng

    double flipped_time = 0.0, stuck_time = 0.0, recovery_left = 0.0, think_timer = 0.0;
    double blocked_entry = 0.0, queue_left = 0.0;
    bool was_on_deck = false;

    KingBotDriver();
    void set_competition_seed(std::uint64_t seed);
    void reset_strategy(RaceSimulation& scene);
    void step(RaceSimulation& scene, double delta);
    // When set, the bot drives this car's own CarDrive (the diagnostic run's slot 0).
    CarDrive own_drive;
};

// The command the director hands the trailer update each step.
struct TruckCommand {
    double speed = 0.0;  // m/s along the route
    double lane = 0.0;   // lateral offset, m
    double roll = 0.0;   // cab animation
    double pitch = 0.0;
};

class TruckDirector {
public:
    static constexpr double LANE_INTERVAL = 6.0;
    static constexpr double LANE_LIMIT = 2.0;
    RandomGenerator rng;
    std::string stage = "calm";
    std::string maneuver;
    double speed = 0.0;
    double lane = 0.0;
    double lane_target = 0.0;
    double lane_speed = 0.8;
    std::string cue;
    double lane_timer = LANE_INTERVAL;
    std::vector<double> decisions;  // every lane target drawn this round, oldest first

    void reset();
    TruckCommand step(RaceSimulation& scene, double delta);
};

// Five bot appearances for a match: {name, vehicle, number (i + 2), paint, livery, sticker,
// marking}, drawn from the seed text; names avoid the human's.
Record bot_roster(std::string_view seed_text, int count, std::string_view avoid, const std::vector<int>& models);
std::vector<std::string> bot_names(std::string_view seed_text, int count, std::string_view avoid);

// The season binding active now; empty: no season runs.
Record season_capture();

// Recovery of an overturned car: upside down (or nearly) for RECOVERY_SECONDS, it is put back
// on the road behind its last road station. True when it moved the car.
inline constexpr double RECOVERY_SECONDS = 2.0;
bool recovery_step(double& idle_time, double& outside_time, int& count, RigidBody3D& body, RaceSimulation& scene,
                   double delta);

}  // namespace velkstra::game::standin
