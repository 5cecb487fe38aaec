// The drawn build of a King round (KingRoundBuilder), as the main scene gives it: the world of
// the selected track (on the docks from docks_base) with its sky lighting and course arrows, the
// trailer and the tractor with their looks, the cars' models and cosmetics. The match server's
// CollisionKingBuilder lays the same colliders without drawing anything.
#pragma once

#include <string>
#include <vector>

#include "engine/math/color.hpp"
#include "game/round/king_round_builder.hpp"
#include "game/vehicles/model_factory.hpp"
#include "game/world/world_host.hpp"
#include "game/world_view/drawn_world.hpp"

namespace velkstra {
class DirectionalLight3D;
class MeshInstance3D;
class Node3D;
class WorldEnvironment;
}  // namespace velkstra

namespace velkstra::game {

class KingRound;

class DrawnKingBuilder : public KingRoundBuilder {
public:
    // Builds for `round` through `models`; both outlive the builder.
    DrawnKingBuilder(KingRound& round, ModelFactory& models) : round_(round), models_(models) {}

    // Someone watches the round: the world's decoration that only shows is built only then.
    bool draws = true;
    // The sky and the sun each track's lighting sets; none, the lighting stays.
    WorldEnvironment* world_environment = nullptr;
    DirectionalLight3D* sunlight = nullptr;

    // The truck's brake lamps: the tractor's, then the trailer's (empty without the rig's models).
    const std::vector<MeshInstance3D*>& brake_lamps() const { return brake_lamps_; }

    VehicleParts dress_vehicle(VehicleBody& body, const std::string& color, int model_id, int driver_id,
                               int racing_number) override;
    void apply_cosmetics(RigidBody3D& body, const std::string& livery, const std::string& sticker,
                         const std::string& marking) override;
    void build_world(KingRound& round) override;
    void build_trailer(KingRound& round) override;

    // The box the world builders use: a mesh of `size` centred at `pos` under `parent` (the arena
    // when none), with a matching collision shape when asked.
    MeshInstance3D* box(Node3D* parent, const Vector3& size, const Vector3& pos, const Color& color,
                        bool collision = false);

private:
    WorldHost world_host();
    void configure_track_lighting();
    void build_course_arrows();
    void build_plain_world(WorldHost& host);
    void build_docks(WorldHost& host);
    void build_side_curb(Node3D& trailer, int side);

    KingRound& round_;
    ModelFactory& models_;
    std::vector<MeshInstance3D*> brake_lamps_;
    DrawnWorld world_looks_;
};

}  // namespace velkstra::game
