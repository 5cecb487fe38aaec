// The impact cue of one body: at every physics step the body hands it the contact rows of the
// step; the cue keeps the strongest new hit, numbers it with a serial that only grows, and keeps
// it showable for LIFETIME seconds with a power of 0.85 to 8 (a velocity change in m/s). Its
// reaction briefly loosens a hit car's grip and steering in the driving model.
//
// Packet (one per body in a snapshot's `contact_impacts` list): [serial] while nothing is
// showable, else [serial, x, y, z, power, remaining] with x, y, z and power rounded to 0.01 and
// remaining to 0.001. Receivers check the whole list with valid_states before any accept.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/record.hpp"
#include "engine/math/vector3.hpp"

namespace velkstra::game {

struct ContactSample;
class VehicleBody;

class ContactImpact {
public:
    static constexpr double LIFETIME = 0.32;
    static constexpr double MIN_POWER = 0.85;
    static constexpr double MAX_POWER = 8.0;

    std::int64_t serial = 0;
    double remaining = 0.0;
    double clock = 0.0;
    Vector3 point;
    double power = 0.0;
    double reaction = 0.0;

    struct Pair {
        double seen = -100.0;
        double power = 0.0;
    };
    std::unordered_map<ObjectId, Pair> pairs;

    // One physics step of `body` with its contact rows; sets the body's `play.impact_reaction`.
    void capture(VehicleBody& body, const std::vector<ContactSample>& samples, double dt);
    void clear();
    Record packet() const;
    // A received `contact_impacts` list for `count` bodies.
    static bool valid_states(const Record& states, int count);
    // One packet by the same rule: `valid_states` of a list holding only `state`.
    static bool valid_state(const Record& state);
    // Applies one packet that valid_states accepted; baseline marks its serial as already shown.
    void accept(VehicleBody& body, const Record& state, bool baseline = false);
};

}  // namespace velkstra::game
