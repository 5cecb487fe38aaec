// The world of the Coliseum arena: the flat ground box, the continuous elliptic wall of 128 boxes
// (static bodies marked `coliseum_boundary`) and the relief colliders of the chosen floor (the
// dune relief, the promontoire plateau). Colliders only: the floor disc, the wall's look, the
// stands and the lighting are the view's (coliseum_view/arena_looks), put over these. Nothing in
// the gameplay geometry is random: every device builds the same colliders.
//
// The wall is split into WALL_SEGMENTS bodies of consecutive boxes under the holder node
// "ContinuousArenaBoundary": the same boxes, poses and collisions as one body of 128 boxes, but a
// car only meets the bounds of the few segments near it instead of a body whose bounds cover the
// whole field, which made the wall most of a round's collision work.
//
// One ground body: every relief shape is a further shape of "ColiseumEarth", because the driving
// model, the fall rules and the surface effects count only contacts with `ground` as ground.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/math/transform3d.hpp"
#include "engine/math/vector3.hpp"

namespace velkstra {
class Node3D;
class StaticBody3D;
}  // namespace velkstra

namespace velkstra::game {

// What the builder reads from and leaves on the arena scene.
struct ArenaWorldHost {
    Node3D* arena = nullptr;  // "Coliseum", receives the world
    std::string surface = "earth";
    StaticBody3D* ground = nullptr;        // set by build
    Node3D* boundary = nullptr;            // set by build: the holder of the wall's bodies
    std::vector<StaticBody3D*> boundary_segments;  // set by build, in angle order
};

namespace coliseum_world {

inline constexpr int WALL_BOXES = 128;
inline constexpr int WALL_SEGMENTS = 32;  // bodies; WALL_BOXES / WALL_SEGMENTS boxes each
inline constexpr double WALL_OFFSET = 0.7;
inline constexpr double WALL_THICKNESS = 1.5;
inline constexpr double WALL_HEIGHT = 3.3;
inline constexpr std::string_view BOUNDARY_MARK = "coliseum_boundary";

void build(ArenaWorldHost& host);
// Applies host.surface to a built world: exactly the relief of that surface under the ground
// body (a relief's looks under the ground go with it).
void update_surface(ArenaWorldHost& host);
// The point at `angle` on the field's ellipse grown by `grow` metres (y = 0).
Vector3 ellipse(double angle, double grow);
// Box i of the wall: centre, orientation (local z along the chord) and size.
Transform3D wall_pose(int i, Vector3& size);

}  // namespace coliseum_world
}  // namespace velkstra::game
