// A world host on its own arena for one track, as the round scene would fill it, without a
// scene tree (the world is data until a tree takes it in).
#pragma once

#include <memory>
#include <set>
#include <vector>

#include "engine/core/node3d.hpp"
#include "engine/physics/collision_object3d.hpp"
#include "game/tracks/circuit.hpp"
#include "game/world/world_host.hpp"
#include "game/world_view/drawn_world.hpp"

namespace velkstra::game::testing {

struct BuiltWorld {
    std::unique_ptr<Circuit> circuit;
    std::unique_ptr<Node3D> arena;
    DrawnWorld looks;
    WorldHost host;
};

// Empty host for `track` (ground not made), drawn; `quarry_scenery_update` set on the route.
std::unique_ptr<BuiltWorld> make_host(int track, bool quarry_scenery_update = true);
// The whole world of `track` (on the docks with the main scene's base laid first).
std::unique_ptr<BuiltWorld> build_track(int track, bool quarry_scenery_update = true);

// Every collision body under `root`, in tree order.
std::vector<CollisionObject3D*> bodies_under(Node* root);
// A comparable description of every collider of `root`'s bodies: body name, shape type, and
// the collider's world transform and size, in tree order.
std::vector<std::string> collider_fingerprint(Node* root);

}  // namespace velkstra::game::testing
