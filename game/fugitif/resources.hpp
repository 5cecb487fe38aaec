// Resources: one truck's energy gauge and the small state machine of its defences. The gauge pays
// for the brake ("brake", 40) and the round's single boost ("boost", 50) and is drained by
// manoeuvres while a pursuer is engaged on the trailer; it regains 10 per second from 1 s after
// the last spend. A request runs idle → warning (0.12 s) → active (the defence's duration) → idle.
//
// Invariants: 0 ≤ energy ≤ MAX_ENERGY; `phase` is "idle" exactly when `action` is empty; the
// boost is accepted at most once per gauge, and a new gauge is built for every round. Only the
// simulating side steps it; a render-only client overwrites it from snapshots (`restore`).
//
// Snapshot record (ResourceSnapshot): {"energy": real 0..100, "action": ""|"brake"|"boost",
// "phase": "idle"|"warning"|"active", "action_time": real ≥ 0, "clock": real, "last_spend": real,
// "boost_used": bool}. `restore` checks the whole record first and changes nothing on a fault.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/record.hpp"

namespace velkstra::game {

struct ResourceSnapshot {
    double energy = 0.0;
    std::string action;
    std::string phase = "idle";
    double action_time = 0.0;
    double clock = 0.0;
    double last_spend = 0.0;
    bool boost_used = false;

    Record to_record() const;
};

class Resources {
public:
    double energy;
    double clock = 0.0;
    double last_spend = -100.0;  // lets regeneration run from the start
    std::string action;
    double action_time = 0.0;
    std::string phase = "idle";
    std::int64_t accepted_actions = 0;  // after an acceptance: that defence's serial
    double motion_speed = 0.0;
    bool motion_ready = false;
    bool boost_used = false;
    // Render-only clients: the host's snapshots carry `boost_used`, so it takes boost requests.
    bool boost_supported = false;

    Resources();

    // Starts a defence now; false when refused (unknown kind, one running, short of energy, the
    // round's boost already used).
    bool request(std::string_view kind);
    // Advances the clock, regenerates and moves the running defence through its phases.
    void step(double dt);
    // Charges a manoeuvre made with a pursuer engaged; returns the energy taken.
    double consume_motion(double speed, double yaw_rate, double dt, bool engaged, bool steering, bool pedal);
    // Seconds until a request of `kind` stops being refused for energy or a running defence;
    // infinity for an unknown kind. The once-per-round boost rule is not part of it.
    double remaining(std::string_view kind) const;

    ResourceSnapshot snapshot() const;

    struct Restored {
        bool ok = false;
        std::string reason;  // "shape", "energy", "action", "phase", "time" when not ok
    };
    // Overwrites the replicated fields from a peer's snapshot record.
    Restored restore(const Record& record);
};

}  // namespace velkstra::game
