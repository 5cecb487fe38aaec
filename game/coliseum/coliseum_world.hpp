// The world of the Coliseum arena: the flat ground box, the continuous elliptic wall of 128 boxes
// (static bodies marked `coliseum_boundary`), the floor disc and the relief of the chosen floor (the
// dune relief, the promontoire plateau), and when rendering the wall's look, the stands and the
// lighting. Nothing in the gameplay geometry is random: the authority and every device that draws
// the round build the same colliders, and a scene that does not render builds the colliders only.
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

#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"

namespace velkstra {
class MeshInstance3D;
class Node3D;
class StaticBody3D;
}  // namespace velkstra

namespace velkstra::game {

// What the builder reads from and leaves on the arena scene.
struct ArenaWorldHost {
    Node3D* arena = nullptr;  // "Coliseum", receives the world
    std::string surface = "earth";
    bool render = true;
    StaticBody3D* ground = nullptr;        // set by build
    Node3D* boundary = nullptr;            // set by build: the holder of the wall's bodies
    std::vector<StaticBody3D*> boundary_segments;  // set by build, in angle order
    MeshInstance3D* floor_visual = nullptr; // set by build when rendering
};

namespace coliseum_world {

inline constexpr int WALL_BOXES = 128;
inline constexpr int WALL_SEGMENTS = 32;  // bodies; WALL_BOXES / WALL_SEGMENTS boxes each
inline constexpr double WALL_OFFSET = 0.7;
inline constexpr double WALL_THICKNESS = 1.5;
inline constexpr double WALL_HEIGHT = 3.3;
inline constexpr std::string_view BOUNDARY_MARK = "coliseum_boundary";

void build(ArenaWorldHost& host);
// Applies host.surface to a built world: the floor's material and visibility, and exactly the
// relief of that surface under the ground body.
void update_surface(ArenaWorldHost& host);
MaterialRef floor_material(std::string_view surface);
SurfaceArrays floor_mesh();

}  // namespace coliseum_world
}  // namespace velkstra::game
