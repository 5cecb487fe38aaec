// The looks of a Fugitif round's pursuers: one bot appearance per pursuer, seeded with the decimal
// text of the match seed in a duel (both phones build the same pack) and with the series id in
// solo (every round of a series meets the same pack). The round draws the cars themselves; a
// look records the car it is worn on. Where something draws, each pursuer wears its look: the cartoon model of its vehicle in its
// paint and number, its livery, sticker and marking, and its name floating above it.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/record.hpp"
#include "game/vehicles/vehicle_parts.hpp"

namespace velkstra {
class Node3D;
}

namespace velkstra::game::pursuer_looks {

// `count` BotPilot records; a solo round without a series id draws from the seed as a duel does.
Record roster(bool duel, std::int64_t seed_value, const std::string& series_id, int count);

// Dresses a pursuer's body in `look` over its procedural pivots `legacy`. Returns the model's
// pivots, empty when the model could not be attached (the caller keeps its stand-in look).
VehicleParts dress(Node3D& body, const VehicleParts& legacy, int model, const Record& look);

}  // namespace velkstra::game::pursuer_looks
