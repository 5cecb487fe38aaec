// The trailer's deck and ramp. Trailer frame: x to the right, y up, z backward from the hitch
// toward the ramp, origin on the road under the middle of the deck. The far end of the ramp lies
// at z = DECK_LENGTH / 2 + RAMP_LENGTH.
#pragma once

namespace velkstra::game::deck_geometry {

inline constexpr double DECK_WIDTH = 3.4;       // x from -1.7 to 1.7
inline constexpr double DECK_LENGTH = 4.4;      // z from -2.2 (front) to 2.2 (rear edge)
inline constexpr double DECK_TOP = 0.9;
inline constexpr double RAMP_WIDTH = 2.65;      // where the ramp meets the deck
inline constexpr double RAMP_LENGTH = 3.0;
inline constexpr double RAIL_HEIGHT = 0.18;     // raised side curbs
inline constexpr double EXTRA_HALF_WIDTH = 0.3; // widening of the ramp toward the ground
inline constexpr double RAMP_END = DECK_LENGTH / 2 + RAMP_LENGTH;

// The deck a deck scene offers; King's by default, the Fugitif rigs bring their own.
struct DeckDimensions {
    double width = DECK_WIDTH;
    double length = DECK_LENGTH;
    double top = DECK_TOP;
};

// Ramp height at a fraction of its length (0 at the deck's rear edge, 1 at the ground end):
// 0.9 m at the deck easing down to 0.015 m; fractions outside 0-1 are clamped.
double ramp_height_at(double fraction);

}  // namespace velkstra::game::deck_geometry
