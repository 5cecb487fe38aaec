// Builds the promontoire plateau onto the arena's ground body: the holder node "Promontoire"
// (always: the wall rule looks for it), the nine colliders "PromontoireCollider0" (the plateau
// prism), 1-4 (the ramps) and 5-8 (the standards' bases). The view puts the plateau's meshes and
// its dressing under the holder.
#pragma once

#include <vector>

#include "engine/math/vector3.hpp"

namespace velkstra {
class StaticBody3D;
}

namespace velkstra::game::promontoire_build {

void build(StaticBody3D& ground);
// Ramp `ramp`'s six corners: the foot's two, the deck edge's two at ground level, and those two
// raised to the plateau's height.
std::vector<Vector3> ramp_points(int ramp);

}  // namespace velkstra::game::promontoire_build
