// Slipstream of one car: driving in the wake of a faster car ahead charges it; once the charge is
// full, pulling out to the side gives BOOST_SECONDS of top speed × 1.12 and engine × 1.2, then no
// new charge for COOLDOWN_SECONDS from the boost's start. The driving model steps it once per
// simulation step. Each step writes the car's `draft_road` (it may be followed),
// `slipstream_boost` and `slipstream_charge` keys.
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
    void step(RigidBody3D& body, const std::vector<RigidBody3D*>& competitors, bool enabled, bool road, bool on_deck,
              bool gas, bool brake, double dt);

    // Replication (`draft_boosts`): each car's boost time left, rounded to 0.001 s. Receivers
    // check the whole list (one finite number from 0 to BOOST_SECONDS per car) first.
    static double draft_boost(const RigidBody3D& body);
    static bool valid_draft_boosts(const Record& value, int count);

private:
    // The three keys as this object last wrote them, and the body's metadata version right after:
    // while nothing else wrote since, writing the same values again would change nothing.
    struct Written {
        ObjectId body;
        std::uint64_t version = 0;
        bool draft_road = false;
        double boost = 0.0, charge = 0.0;
    };
    std::optional<Written> written_;
    void write_keys(RigidBody3D& body, bool draft_road, double boost, double charge);
};

}  // namespace velkstra::game
