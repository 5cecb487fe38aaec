// CollisionKingBuilder: the King round's builder on a match server, with nothing drawn. The cars
// get the colliders, metas and bare wheel pivots of their models (collision_assets), the tractor
// its two boxes, the trailer its deck, rails, curbs, ramp and drawbar colliders (those of the
// main scene's trailer, in its order and places), and the track is built by the world builders
// the game uses with the plain looks (no mesh, no merge, no decor model read) into a node outside
// the tree, so its colliders are the ones the clients drive on.
//
// Invariants: no mesh, label, particle system or texture ever enters the tree through it;
// cosmetic choices are kept only as the cars' pilot-visual metadata (for the result facts and
// the labels the clients draw).
#pragma once

#include "engine/core/node.hpp"
#include "game/round/king_round_builder.hpp"

namespace velkstra::game {

class CollisionKingBuilder : public KingRoundBuilder {
public:
    VehicleParts dress_vehicle(VehicleBody& body, const std::string& color, int model_id, int driver_id,
                               int racing_number) override;
    void build_world(KingRound& round) override;
    void build_trailer(KingRound& round) override;

private:
    // What the world builders lay their colliders with.
};

}  // namespace velkstra::game
