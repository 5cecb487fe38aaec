// The promontoire's dressing, visual only: ashlar courses on the plateau's sides, copings, plaques,
// bands along the ramps' edges, side walls under the ramps, foot tiles, the four standards with
// their pedestals and banners, and the inlaid centre with its monogram. Built only where the
// arena renders, under the plateau's holder node.
//
// Invariants: three vertex-coloured, double-sided batch meshes ("AshlarAndCoping", "PavingInlays",
// "StandardsAndShields") and four banners "StandardCloth0" … "StandardCloth3"; no collider.
#pragma once

namespace velkstra {
class Node3D;
}

namespace velkstra::game::promontoire_details {

void build(Node3D& holder);

}  // namespace velkstra::game::promontoire_details
