// A torus lying flat (its axis the y axis), for the burst's ground ring and the shield's floor
// rings, which the engine's primitives lack.
#pragma once

#include "engine/render/mesh.hpp"

namespace velkstra::game::torus_mesh {

// `rings` segments round the axis, `ring_segments` round the tube; the tube spans the radii
// `inner` to `outer` from the axis.
MeshRef make(double inner, double outer, int rings, int ring_segments);

}  // namespace velkstra::game::torus_mesh
