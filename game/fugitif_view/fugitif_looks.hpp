// The looks of a Fugitif round, put on the bodies its match built collision-only: each truck
// gets its cartoon models (boxes when their files cannot be read), the side curbs' picture, the
// pilot's cosmetics, the slot colour marks and the name label, and turns its wheels and lights
// its brake lamps as it drives; each pursuer wears the look its metadata carries (the cartoon
// model of its vehicle in its paint, livery and marking, its name above it; a box in its hue
// when the model cannot be attached) and turns and steers its wheels. A round no view dresses
// (the server, the tests, a headless run) plays the same.
#pragma once

#include <vector>

#include "engine/core/record.hpp"

namespace velkstra {
class Node3D;
}

namespace velkstra::game {

class FugitifMatch;
class MeshKit;
class TruckRig;

namespace fugitif_looks {

// Dresses every truck and pursuer of a built round, once (a second call changes nothing).
void dress(FugitifMatch& match);
// Dresses one rig in `pilot`'s public card (may be empty) with the models of `kit`.
void dress_truck(TruckRig& rig, MeshKit& kit, const Record& pilot);
// The wheel pivots a dressed rig turns as it drives (none on a rig this view did not dress).
std::vector<Node3D*> dressed_wheels(const TruckRig& rig);

}  // namespace fugitif_looks

}  // namespace velkstra::game
