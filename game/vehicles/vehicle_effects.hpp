// What a car shows of its boosts: the flames of the round boost ("ManualBoostFX") and the wind
// streaks of the slipstream ("SlipstreamStreaks"), children of the car built on first need and
// afterwards only shown, hidden and scaled. A car that never boosts never gets either node.
//
// The rules and the mirrors call these after each step with the car's boost state; what they draw
// is the view's (car_view/boost_effects installs it at start-up). Where nothing is installed, on
// a headless host, the match server or a rules test, the calls build nothing.
#pragma once

namespace velkstra {
class Node3D;
}

namespace velkstra::game {

namespace boost_fx {
inline constexpr const char* NODE = "ManualBoostFX";
// Flames while `seconds` > 0, flickering and shrinking away over the last 0.18 s.
void update(Node3D& body, double seconds);
}  // namespace boost_fx

namespace slipstream_fx {
inline constexpr const char* NODE = "SlipstreamStreaks";
// White streaks for a boost (`seconds` > 0), pale blue ones growing with a charge (0-1).
void update(Node3D& body, double seconds, double charge_ratio = 0.0);
}  // namespace slipstream_fx

// The drawing behind the two calls above; either left null draws nothing.
struct BoostLooks {
    void (*boost)(Node3D& body, double seconds) = nullptr;
    void (*slipstream)(Node3D& body, double seconds, double charge_ratio) = nullptr;
};
void set_boost_looks(const BoostLooks& looks);
const BoostLooks& boost_looks();

}  // namespace velkstra::game
