// The canyon's sculpted rock and distant backdrop: the terraced skin drawn over each mesa
// collider, and beyond the playable world twenty great buttes and two monumental arches in one
// mesh, a ring of clouds, sagebrush along the road and three large advertising spaces. No
// collider, no generator: every device shows the same canyon.
#pragma once

#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"

namespace velkstra::game {

struct WorldHost;

namespace canyon_landscape {

// The sculpted rock material (a new one per call).
MaterialRef material();
// A flat-shaded, vertex-coloured skin centred on its mid height, like the mesa collider it covers.
MeshRef mesa_skin(double radius, double height, int seed_index);
// Backdrop, clouds, sagebrush and advertising spaces under the host's arena.
void build(WorldHost& host);

}  // namespace canyon_landscape
}  // namespace velkstra::game
