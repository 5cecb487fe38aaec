// The records the round score keeps: one driver row per slot, the deck sample built for every
// taking part car at every step, and the award events handed out at the end of the round.
// The row's field names reach the match state, the replication, the weekly result and the
// progression record, so they are fixed (see DriverRow::to_record).
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/record.hpp"
#include "engine/math/vector3.hpp"

namespace velkstra::game {

// A pending defense against a driver: one defender's push, or an ambiguous mark when several
// pushed.
struct DefenseCandidate {
    bool ambiguous = false;
    double time = 0.0;          // round time of the last push (or of the ambiguous mark)
    int defender = -1;
    Vector3 position;           // the victim's trailer coordinates at the first push
    bool hold = false;          // the victim's hold was acquired at the previous step
    bool approaching = false;   // approach zone, ramp or near-ramp zone
    double approach_speed = 0.0;
    double outside = 0.0;       // seconds the victim has been failing
};

struct DefensePressure {
    Vector3 impulse;  // accumulated velocity change, no vertical part
    double last = 0.0;
};

struct DriverRow {
    double hold = 0.0;
    double best_hold = 0.0;
    double bonus = 0.0;
    bool contact = false;
    double occupied = 0.0;
    double boarding = 0.0;
    double presence_air = 0.0;
    double qualified = 0.0;
    bool entry_awarded = false;
    int first = 0;
    bool had_boarded = false;
    bool return_ready = false;
    double fallen_time = 0.0;
    int returns = 0;
    bool reverse_entry = false;
    double distance = 0.0;
    int boardings = 0;
    int useful_boardings = 0;
    bool boarding_reward_armed = true;
    double last_impact = -100.0;
    // Statistics (round_statistics.hpp).
    int attempts = 0;
    bool approach_active = false;
    double approach_away = 0.0;
    int collisions = 0;
    std::map<int, double> collision_locks;  // other slot -> seconds since the last contact with it
    double peak = 0.0;
    double peak_kmh = 0.0;
    std::deque<std::pair<double, double>> speed_window;  // (seconds, ratio), oldest first
    double speed_seconds = 0.0;
    double speed_integral = 0.0;
    bool threat = false;
    bool was_hold = false;
    double attempt_clear = 0.0;
    bool defense_blocked = false;
    std::optional<DefenseCandidate> candidate;
    std::map<int, DefensePressure> defense_pressure;  // defender slot -> push
    std::map<int, double> victims;                     // victim slot -> round time of the last credited defense
    int defenses = 0;

    Record to_record() const;
};

// One car against the trailer in one step ("local" = trailer coordinates).
struct DeckSample {
    bool contact = false;         // has_deck_occupation
    bool active = false;          // the row's boarding reached 0.4 s
    bool hold_active = false;     // the deck-hold tracker is acquired
    bool hold_contact = false;    // the tracker's contact
    bool deck_alive = false;      // on the deck, standing or on its roof
    bool reverse_entry = false;   // facing backward
    double distance_speed = 0.0;
    bool fallen = false;
    bool approach = false;        // approach zone or on the ramp
    bool near_ramp = false;
    bool threat = false;
    double approach_speed = 0.0;  // closing speed toward the deck
    Vector3 local;
    std::map<int, Vector3> defense_pushes;  // other slot -> velocity change it gave, trailer axes
    bool defense_cancelled = false;         // the truck is manoeuvring hard
    std::vector<int> collision_contacts;    // other slots with a hard contact, each once
    bool speed_valid = false;
    double speed_ratio = 0.0;
    double top_speed = 14.5;
};

struct AwardEvent {
    int driver = -1;
    std::string kind;
    double points = 0.0;
    double time = 0.0;
    std::string metric;
    bool shared = false;

    Record to_record() const;
};

}  // namespace velkstra::game
