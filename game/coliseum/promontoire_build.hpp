// Builds the promontoire plateau onto the arena's ground body: the holder node "Promontoire"
// (always: the wall rule looks for it), the nine colliders "PromontoireCollider0" (the plateau
// prism), 1-4 (the ramps) and 5-8 (the standards' bases), and, when rendering, the top and
// side meshes of the plateau and its ramps and its dressing (promontoire_details).
#pragma once

namespace velkstra {
class StaticBody3D;
}

namespace velkstra::game::promontoire_build {

void build(StaticBody3D& ground, bool render);

}  // namespace velkstra::game::promontoire_build
