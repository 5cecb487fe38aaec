// UsefulDistance: the metres a truck drove that count toward its round's distance — forward, on
// the ground, over stretches of the course it has not covered before — with samples that look
// like a teleport or a projection glitch thrown away. Each rig owns one and feeds it every fixed
// step; `total` is the rig's distance. Results carry VERSION beside the distance, and readers use
// the distance only when the version matches.
//
// Invariants: `total` never decreases; `furthest` ≥ every `cursor` reached; metres lost to a
// refused sample are lost for good, since the furthest mark moves even when a sample is refused.
// `cursor` is not wrapped, so each new lap earns again.
#pragma once

#include <string_view>

#include "engine/math/vector3.hpp"

namespace velkstra::game {

class Circuit;

class UsefulDistance {
public:
    static constexpr std::string_view VERSION = "useful-distance-1";

    bool initialized = false;
    double last_station = 0.0;
    Vector3 last_position;
    double cursor = 0.0;    // signed station progress since the first sample
    double furthest = 0.0;  // largest cursor reached
    double total = 0.0;     // useful metres so far

    void start(double station, const Vector3& position);
    // One sample: the truck's route station, the lap length, its world position, the step, whether
    // a tractor wheel touches the ground, whether it drives forward; `route_scale` is metres per
    // unit of station. Returns `total`.
    double observe(double station, double lap_length, const Vector3& position, double delta, bool grounded,
                   bool forward, double route_scale = 1.0);
    // Projects the position on the circuit's driven route and observes it; on the forest branch the
    // station progress is scaled to the branch's own length.
    double sample(const Circuit& circuit, const Vector3& position, double delta, bool grounded, bool forward);
};

}  // namespace velkstra::game
