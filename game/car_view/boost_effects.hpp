// The drawn boosts of a car: the round boost's flames and the slipstream's streaks, under the
// nodes boost_fx::NODE and slipstream_fx::NODE (vehicles/vehicle_effects), built on first need.
#pragma once

namespace velkstra {
class Node3D;
}

namespace velkstra::game::boost_effects {

// Flames while `seconds` > 0, flickering and shrinking away over the last 0.18 s; raised a little
// on a truck (a body with the "rig_slot" key).
void flames(Node3D& body, double seconds);
// White streaks for a boost (`seconds` > 0), pale blue ones growing with a charge (0-1).
void streaks(Node3D& body, double seconds, double charge_ratio);

// Makes boost_fx::update and slipstream_fx::update draw with the two above.
void install();

}  // namespace velkstra::game::boost_effects
