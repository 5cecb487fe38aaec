// WorldHost: what a world builder reads from the scene that owns the world, and what it leaves
// there. The King round scene and the Fugitif match each fill one; a Fugitif docks course fills
// only the members its builder reads (a builder never calls anything else of its host).
//
// Rules every builder keeps:
// - One ground body ("Ground", layer 1), stored in `ground` before any collider goes on it; every
//   collider a car should drive on is a shape of that body. Wheel rays and effects accept hits on
//   that body only, compared as an object.
// - Every obstacle is a static body of its own, appended to `solid_objects` in the order it is
//   made (a Part may keep a body out of the list; it still stops cars).
// - A world depends only on the track id, the route with its update flags and constants; random
//   choices come from generators seeded with fixed numbers, drawn in a fixed order.
// - Ground first, then road, scenery and markings, then the decor kit, then the static mesh merge
//   over the arena. No builder keeps a mesh node across the merge.
// - Markers: named values left as metadata on the arena describing what was built; nothing in a
//   round reads them back.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/record.hpp"
#include "engine/math/color.hpp"
#include "engine/math/transform3d.hpp"
#include "game/world/world_looks.hpp"

namespace velkstra {
class Node3D;
class StaticBody3D;
}  // namespace velkstra

namespace velkstra::game {
class Circuit;
}

namespace velkstra::game {

// The footprint of one obstacle collider: the prop root's world transform followed by a
// translation to the collider's centre, and the collider box's full size (a cylinder by its
// bounding box).
struct PropPlacement {
    Transform3D transform;
    Vector3 size;

    Record to_record() const;
};

struct WorldHost {
    Node3D* arena = nullptr;
    StaticBody3D* ground = nullptr;
    const Circuit* circuit = nullptr;
    int track_id = 0;
    std::vector<StaticBody3D*> solid_objects;
    // The start pose of grid slot `index` (0-5) at station `distance`; builders pass 0. Without
    // it (a host that does not offer grids) no grid lines are painted.
    std::function<Transform3D(int index, double distance)> grid_pose;
    // Who draws the world: the builders hand it every drawn piece (the plain looks draw nothing).
    WorldLooks* looks = &unseen_world();
};

// A marker on the arena (no-op without an arena).
void set_marker(WorldHost& host, const char* name, Record value);

}  // namespace velkstra::game
