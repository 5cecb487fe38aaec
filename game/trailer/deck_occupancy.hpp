// Where is a car relative to the trailer's deck and ramp? The tests are layered, each using only
// cheaper ones:
//   deck_center_inside   the car's centre is over the deck (0.06 m side, 0.22 m front, 0.03 m
//                        rear margins);
//   vehicle_on_deck      centre over the deck, plausible height (top + 0.1 to top + 1.6) and
//                        upright: the broad presence test of the score, the director and bots;
//   plateau_ray          a spot of the car rests on the flat deck top itself (not a curb, the
//                        ramp, another car or the ground);
//   has_deck_occupation  presence plus a wheel of each axle on the deck top;
//   deck_hold_position_valid  aligned within 18 degrees (either way round) and every wheel well
//                        inside the deck;
//   has_deck_support     the hold placement plus all four wheels on the deck top (the deck-hold
//                        tracker's contact test);
//   roof_on_deck         an overturned car lying on the deck.
// All positions are compared in the trailer frame of deck_geometry.hpp.
#pragma once

#include <array>
#include <vector>

#include "game/trailer/deck_scene.hpp"

namespace velkstra::game::deck_occupancy {

// Wheel points in body space, front-left, front-right, rear-left, rear-right. Models 11-13 with
// exactly four `wheel_contact_positions` (stored LF, LR, RF, RR) use those; every other car
// (-axle, 0, -wheelbase) ... from `axle` (default 0.9) and `wheelbase` (default 1.0).
std::array<Vector3, 4> deck_wheel_points(const DeckCar& car);

// A world point in trailer coordinates.
Vector3 trailer_local(const DeckScene& scene, const Vector3& world);
// Dot product of the car's up axis with the trailer's up axis.
double up_alignment(const DeckScene& scene, const DeckCar& car);

bool deck_center_inside(const DeckScene& scene, const DeckCar& car);
bool vehicle_on_deck(const DeckScene& scene, const DeckCar& car);
bool plateau_ray(const DeckScene& scene, const DeckCar& car, const Vector3& origin, double reach);
bool deck_hold_position_valid(const DeckScene& scene, const DeckCar& car);
bool has_deck_support(const DeckScene& scene, const DeckCar& car);
bool has_deck_occupation(const DeckScene& scene, const DeckCar& car);
// The wheel half of has_deck_occupation, for a caller that knows the car is on the deck.
bool axles_on_deck_top(const DeckScene& scene, const DeckCar& car);
bool roof_on_deck(const DeckScene& scene, const DeckCar& car);

// `vehicle_on_deck` of slot 0 / of any taking part car, over the cars in slot order.
bool car_is_on_deck(const DeckScene& scene, const std::vector<DeckCar>& competitors);
bool anyone_on_deck(const DeckScene& scene, const std::vector<DeckCar>& competitors);

}  // namespace velkstra::game::deck_occupancy
