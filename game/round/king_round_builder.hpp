// KingRoundBuilder: what a King round asks of whoever gives it a place to play: the cars'
// bodies, parts and looks, the track's world and the truck with its trailer. The round calls it
// and never asks how it builds; a drawn build (the main scene: meshes, models, cosmetics) and a
// collision-only one (the match server) give the same colliders, so a round plays the same
// wherever it runs.
//
// Contract: `build_world` fills the round's arena (already emptied) and hands its ground and
// solid objects back by `set_world` (the WorldHost rules); `build_trailer` adds the trailer and
// the tractor under the round and hands them back by `set_rig` (with the trailer's wheels when
// it draws them), called once per round object;
// `dress_vehicle` gives a freshly configured body its colliders and wheel pivots.
#pragma once

#include <memory>
#include <string>

#include "game/vehicles/vehicle_parts.hpp"

namespace velkstra {
class RigidBody3D;
}

namespace velkstra::game {

class KingRound;
class VehicleBody;

class KingRoundBuilder {
public:
    virtual ~KingRoundBuilder() = default;

    /// A catalogue-configured body for `model_id` (the vehicle factory's unless a build knows better).
    virtual std::unique_ptr<VehicleBody> vehicle_body(int model_id);
    /// The body's colliders, wheel pivots and, where something draws, its look in `color`.
    virtual VehicleParts dress_vehicle(VehicleBody& body, const std::string& color, int model_id, int driver_id,
                                       int racing_number) = 0;
    /// A car's livery, sticker and marking, kept in its pilot-visual metadata (what every build
    /// does; a drawn build adds the look on top).
    virtual void apply_cosmetics(RigidBody3D& body, const std::string& livery, const std::string& sticker,
                                 const std::string& marking);
    virtual void build_world(KingRound& round) = 0;
    virtual void build_trailer(KingRound& round) = 0;
};

}  // namespace velkstra::game
