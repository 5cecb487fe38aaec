// Dresses a mode's car in its pilot's looks: the cartoon model of its vehicle in the pilot's
// paint, then the racing number, livery, sticker and marking of the pilot card (a profile, a bot
// look or a room member). The Coliseum arena and the Fugitif pursuers build their cars with it
// where something draws; headless they keep their colliders only and never come here.
//
// Card values are cleaned on the way (car_cosmetics and car_number): a peer's card is safe to pass
// as it came.
#pragma once

#include "engine/core/node3d.hpp"
#include "engine/core/record.hpp"
#include "engine/math/color.hpp"
#include "game/vehicles/vehicle_parts.hpp"

namespace velkstra::game::pilot_dress {

// Livery, sticker, marking and number of `card` on a body that already carries its cartoon
// model. The number goes on the body's "RaceNumber" label (a hidden one is added when the body
// has none), where the dressing reads it. Dressing again starts from the factory materials.
void apply(Node3D& body, const Record& card);

// Attaches the cartoon model of `model` in `paint` over the body's `legacy` pivots and dresses it
// with `card`. Returns the model's pivots; empty when the model could not be attached (the body
// keeps its procedural pivots and is not dressed).
VehicleParts build(Node3D& body, const VehicleParts& legacy, int model, const Color& paint, const Record& card);

}  // namespace velkstra::game::pilot_dress
