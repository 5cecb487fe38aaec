// The tow truck's computer driver. Each step it decides how fast the truck drives along the route
// and how far it sits off the centre line, and it plays announced maneuvers (bursts of speed,
// braking, swerves, feints) that make holding the deck hard. It reacts to cars on the deck, a car
// coming at the ramp, a long deck hold, and a jam of cars behind the ramp, which it escapes.
//
// Stages: "calm" (a pause, the truck weaves between lanes), "warning" (the next maneuver is
// announced), "active" (it plays). A maneuver costs energy when it turns active; energy
// regenerates with time and never exceeds 3.
//
// Determinism: every random decision is one draw u(a, b) = a + (b - a) * draw of the director's
// own generator, in a fixed order (reset: pause, tempo, cruise bias; a choice: side, reversal,
// pick, variant, warning time). A seeded director replays exactly for the same scene history,
// which is what challenge rounds rely on.
//
// The round engine calls `step` whenever it moves the truck (and with a zero step when it only
// poses the trailer); it moves the route station by `speed` x step and places the tractor `lane`
// metres off the centre line. Other parts read the public state between steps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/random.hpp"
#include "engine/math/transform3d.hpp"

namespace velkstra::game {

// The truck's mood: cruising, announcing a manoeuvre, performing it.
enum class TruckStage { Calm, Warning, Active };
// "calm", "warning", "active": the names the sounds and the records use.
const char* stage_name(TruckStage stage);


class Circuit;

// What `step` hands the round engine.
struct TruckCommand {
    double speed = 0.0;  // m/s along the route for this step
    double lane = 0.0;   // m off the centre line, positive right of the direction of travel
    double roll = 0.0;   // rad, cab lean from the lane change, within +-0.045
    double pitch = 0.0;  // rad, cab pitch from the speed change, within +-0.018
};

// The last traffic scan around the trailer.
struct TruckTraffic {
    bool jam = false;
    int left = 0;   // cars alongside on the left
    int right = 0;  // cars alongside on the right
};

// One taking-part car as the director sees it.
struct TruckSceneCar {
    Vector3 position;  // world
    Vector3 velocity;  // world
    bool on_deck = false;       // the broad deck presence test
    double hold_seconds = 0.0;  // its deck hold tracker's seconds (0 without one)
};

// What the director reads of the King round scene. Names and signatures match the game scene's
// where both have them, so the round scene answers both with one member.
class TruckDirectorScene {
public:
    virtual ~TruckDirectorScene() = default;
    // False freezes the truck.
    virtual bool moving() const = 0;
    // The countdown runs (countdown above 0 or the match in its countdown phase).
    virtual bool launching() const = 0;
    // Seconds of racing in this round.
    virtual double elapsed() const = 0;
    virtual int track_id() const = 0;
    // 0, 1 or 2.
    virtual int difficulty() const = 0;
    // The truck's station on the route.
    virtual double path_distance() const = 0;
    // Pose on the driven route (the branch the round drives) at a station and lane.
    virtual Transform3D truck_pose(double distance, double lane) const = 0;
    virtual Transform3D trailer_transform() const = 0;
    virtual Vector3 trailer_velocity() const = 0;
    // Yaw angles of the trailer and of the tractor, radians.
    virtual double trailer_heading() const = 0;
    virtual double tractor_heading() const = 0;
    // The round drives the forest shortcut.
    virtual bool forest_branch() const = 0;
    // The route; null reads as an 8 m half width.
    virtual const Circuit* circuit() const = 0;
    // Every taking-part car in slot order; read before the scene's next call.
    virtual const std::vector<TruckSceneCar>& director_cars() const = 0;
    // The largest seconds among all deck hold trackers.
    virtual double best_deck_hold() const = 0;
};

// Which way this round's truck drives: the forest shortcut in odd rounds on a route that has it,
// the moon base's left carriageway in even rounds on a route that has one.
struct TruckBranches {
    bool forest = false;
    bool selene = false;
    bool any() const { return forest || selene; }
};
TruckBranches truck_branches(const Circuit* circuit, int round_number);

class TruckDirector {
public:
    static constexpr double CROWD_DELAY = 0.8;
    static constexpr double ESCAPE_COOLDOWN = 6.0;
    static constexpr double MAX_ENERGY = 3.0;

    // Seeded from entropy; the round engine reseeds it for seeded matches.
    TruckDirector();

    RandomGenerator rng;
    double speed = 0.0;
    double acceleration = 0.0;
    double lane = 0.0;
    double lane_speed = 0.0;
    TruckStage stage = TruckStage::Calm;
    std::string maneuver;
    double timer = 0.0;
    double active_time = 0.0;
    double direction = 1.0;
    std::string cue = "CAMION : EN ROUTE";
    double energy = MAX_ENERGY;
    std::string reason;
    double crowd_time = 0.0;
    double escape_cooldown = 0.0;
    TruckTraffic traffic;
    std::vector<std::string> history;  // at most 3, oldest first
    double duration = 0.0;
    double amplitude = 0.0;
    double switch_fraction = 0.5;
    double speed_bias = 0.0;
    double tempo = 1.0;
    double cruise_bias = 0.0;
    bool pressure_response = false;
    double cruise_lane = 0.0;
    double cruise_timer = 1.5;
    double safe_lane_limit = 4.8;

    // Seeds the generator (the match's competition seed, when above 0).
    void set_seed(std::uint64_t seed) { rng.set_seed(seed); }
    // Round start: draws the first calm pause, the tempo and the cruise bias, in that order.
    void reset();
    // The start speed the round engine sets after `reset`: 11.5 m/s on the quarry and the forest,
    // 13.0 elsewhere, plus -1.0 / 0 / +0.6 by difficulty; 0 when the scene is not moving.
    static double start_speed(int track_id, int difficulty, bool moving);
    // One decision and motion step.
    TruckCommand step(const TruckDirectorScene& scene, double delta);

    // The traffic scan around the trailer (also used while testing the director's inputs).
    static TruckTraffic scan_traffic(const TruckDirectorScene& scene);
    // The maneuver's cue name, "EN ROUTE" for an unknown one.
    static std::string cue_name(const std::string& maneuver);
    // The brake lamps of the tractor: lit while braking or feinting is announced or played.
    bool brake_lights() const;

private:
    void choose_maneuver(const TruckDirectorScene& scene, int difficulty);
    void choose_escape(double turn);
    void roll_variant();
    void enter_active();
    double random_side();
};

}  // namespace velkstra::game
