// Slipstream of one car: driving in the wake of a faster car ahead charges it; once the charge is
// full, pulling out to the side gives BOOST_SECONDS of top speed × 1.12 and engine × 1.2, then no
// new charge for COOLDOWN_SECONDS from the boost's start. The driving model steps it once per
// simulation step. Each step sets the car's `play.draft_road` (it may be followed),
// `play.slipstream_boost` and `play.slipstream_charge`.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/record.hpp"

namespace velkstra {
class RigidBody3D;
}

namespace velkstra::game {

class VehicleBody;

class Slipstream {
public:
    static constexpr double CHARGE_SECONDS = 1.0;
    static constexpr double BOOST_SECONDS = 1.5;
    static constexpr double COOLDOWN_SECONDS = 5.0;
    static constexpr double SPEED_MULTIPLIER = 1.12;
    static constexpr double ENGINE_MULTIPLIER = 1.2;
    static constexpr double MIN_SPEED = 8.0;
    static constexpr double MIN_GAP = 3.5;
    static constexpr double MAX_GAP = 12.0;
    static constexpr double WAKE_HALF_WIDTH = 2.4;
    static constexpr double MIN_ALIGNMENT = 0.9;
    static constexpr double HOLD_HALF_WIDTH = 2.7;
    static constexpr double HOLD_ALIGNMENT = 0.85;
    static constexpr double CHARGE_GRACE_SECONDS = 0.35;
    static constexpr double EXIT_MIN_GAP = 3.0;
    static constexpr double EXIT_MAX_GAP = 14.0;
    static constexpr double EXIT_MAX_WIDTH = 5.5;
    static constexpr double EXIT_ALIGNMENT = 0.75;
    static constexpr double EDGE_EPSILON = 0.0001;

    struct Gap {
        double along = 0.0;   // ahead of the body along the target's heading
        double across = 0.0;  // unsigned sideways offset
    };

    Handle<RigidBody3D> leader;
    double charge = 0.0;
    double boost = 0.0;
    double cooldown = 0.0;
    double lost_time = 0.0;

    void reset();
    static Gap geometry(const RigidBody3D& body, const RigidBody3D& target);
    static bool follows(const RigidBody3D& body, const RigidBody3D* target, double alignment = MIN_ALIGNMENT);
    static bool inside_wake(const Gap& gap);
    void step(VehicleBody& body, const std::vector<RigidBody3D*>& competitors, bool enabled, bool road, bool on_deck,
              bool gas, bool brake, double dt);
};

}  // namespace velkstra::game
