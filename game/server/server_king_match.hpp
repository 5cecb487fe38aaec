// ServerKingMatch: the King round as a match-server instance plays it, with nothing drawn. It
// fills the round engine's hooks with collision only: the cars get the colliders, metas and bare
// wheel pivots of their models (collision_assets), the tractor its two boxes, the trailer its
// deck, rails, curbs, ramp and drawbar colliders, and the track is built by the world builders
// the game uses and stripped of everything drawn before it enters the tree, so its colliders
// are the ones the clients drive on.
//
// Invariants: no mesh, label, particle system or texture is ever in the tree under it; cosmetic
// choices are kept only as the cars' pilot-visual metadata (for the result facts and labels the
// clients draw); slot 0 has a bot that drives whenever its seat's input gives nothing, like
// every other seat.
#pragma once

#include "game/models/model_kit.hpp"
#include "game/round/race_simulation.hpp"

namespace velkstra::game {

class ServerKingMatch : public RaceSimulation {
public:
    ServerKingMatch();

    /// Removes every drawn node (meshes, labels, particles) under `root` that holds no collider;
    /// returns how many were removed.
    static int strip_drawing(Node& root);

protected:
    VehicleParts decorate_vehicle(VehicleBody& body, const std::string& color, int model_id, int driver_id,
                                  int racing_number) override;
    void apply_cosmetics(RigidBody3D& body, const std::string& livery, const std::string& sticker,
                         const std::string& marking = "") override;
    void build_world() override;
    void build_trailer() override;

private:
    // What the world builders make their worlds with; its meshes never reach the tree.
    ModelKit kit_;
};

}  // namespace velkstra::game
