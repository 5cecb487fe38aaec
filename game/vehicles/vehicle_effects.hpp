// What a car shows of its boosts: the flames of the round boost ("ManualBoostFX") and the wind
// streaks of the slipstream ("SlipstreamStreaks"), children of the car built on first need and
// afterwards only shown, hidden and scaled. A car that never boosts never gets either node.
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

}  // namespace velkstra::game
