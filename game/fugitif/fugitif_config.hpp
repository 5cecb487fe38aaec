// The rule numbers of a Fugitif round: its identity (mode word and rules version), timings, the
// truck's energy and defences, the rig's physics, the pursuers' factors, the trailer's deck and
// ramp and the docks course's scale. Results, duel messages and progression checks carry and
// compare RULESET, so a change that alters results goes together with a new RULESET text.
//
// Units: metres, seconds, metres per second, kilograms; angles as named. The only logic here is
// the defence-kind lookup: COSTS' keys are the complete set of defence kinds, and every receiver
// of a defence request refuses a kind that `cost` does not know.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace velkstra::game::fugitif_config {

// Identity of a round. The online modes table calls the same mode "fugitif"; the two words are
// not interchangeable.
inline constexpr std::string_view MODE_ID = "fugitive";
inline constexpr std::string_view RULESET = "qz-fugitif-v10-forest-roster";

// Round timing and size. LIMIT_SECONDS counts race time from the end of the countdown; the head
// start is part of it.
inline constexpr int BOTS = 8;
inline constexpr double COUNTDOWN = 5.0;
inline constexpr double HEAD_START = 3.0;
inline constexpr double LIMIT_SECONDS = 120.0;
inline constexpr double CAPTURE_SECONDS = 5.0;

// Energy and defences.
inline constexpr double MAX_ENERGY = 100.0;
inline constexpr double REGEN = 10.0;
inline constexpr double REGEN_DELAY = 1.0;
inline constexpr double WARNING = 0.12;
inline constexpr double MOTION_YAW_COST = 0.45;    // energy per degree of trailer yaw
inline constexpr double MOTION_SPEED_COST = 2.4;   // energy per m/s of speed change

struct Defense {
    std::string_view kind;
    double cost;      // energy price
    double duration;  // seconds of the active phase
};
// COSTS and DURATIONS side by side, in the order "brake", "boost".
inline constexpr std::array<Defense, 2> DEFENSES = {{{"brake", 40.0, 0.9}, {"boost", 50.0, 1.1}}};

// The defence of that kind; nullopt for any other word.
constexpr std::optional<Defense> defense(std::string_view kind) {
    for (const Defense& d : DEFENSES)
        if (d.kind == kind) return d;
    return std::nullopt;
}
constexpr bool valid_defense(std::string_view kind) { return defense(kind).has_value(); }

// Duel link.
inline constexpr double INPUT_TIMEOUT = 0.3;
inline constexpr double SNAPSHOT_HZ = 30.0;

// Truck rig.
inline constexpr double TRUCK_MASS = 2600.0;
inline constexpr double TRAILER_MASS = 1800.0;
inline constexpr double TOP_SPEED = 17.6;            // 63.36 km/h on a surface of speed factor 1
inline constexpr double ENGINE_ACCEL = 13.2;         // m/s²
inline constexpr double REVERSE_LIMIT = 8.5;
inline constexpr double HIGH_SPEED_STEER = 0.22;     // radians at full steer and top speed
inline constexpr double STANDSTILL_STEER = 0.56;     // radians at full steer standing still
inline constexpr double HITCH_YAW_LIMIT = 48.0;      // degrees either way
inline constexpr double HITCH_TILT_LIMIT = 16.0;     // degrees of roll and pitch
inline constexpr double HITCH_RETURN = 5.0;          // per radian of fold
inline constexpr double HITCH_DAMPING = 4.5;         // at 5 m/s and below
inline constexpr double HITCH_CRUISE_DAMPING = 6.5;  // at TOP_SPEED and above

// Pursuers: multipliers of the pursuer vehicle's catalogue values.
inline constexpr double PURSUER_SPEED_FACTOR = 1.2;
inline constexpr double PURSUER_ENGINE_FACTOR = 1.2;

// Trailer deck (x across, z along, centred on the trailer's origin) and boarding ramp.
inline constexpr double DECK_WIDTH = 3.4;
inline constexpr double DECK_LENGTH = 4.4;
inline constexpr double DECK_TOP = 0.9;
inline constexpr double RAMP_LENGTH = 3.0;
inline constexpr double RAMP_WIDTH = 2.65;  // at its top; it widens toward the ground

// Course ids a round may be played on: the docks duel course and the five solo courses.
inline constexpr std::array<std::string_view, 6> COURSES = {"docks_duel", "quarry", "canyon", "moon", "glacier", "forest"};
constexpr bool valid_course(std::string_view id) {
    for (std::string_view c : COURSES)
        if (c == id) return true;
    return false;
}

// Docks course.
inline constexpr double ROAD_HALF_WIDTH = 14.0;
inline constexpr double ROAD_SCALE = 1.4;

}  // namespace velkstra::game::fugitif_config
