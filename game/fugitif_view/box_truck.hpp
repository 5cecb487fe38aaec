// The Fugitif truck drawn as boxes, for when its model files are missing (the race's rig and the
// garage's preview alike): the hood and the cab on `tractor`, the deck, the headboard and the
// ramp on `trailer`, the cab and the headboard in `paint`, and four wheel pivots under each.
#pragma once

#include <vector>

#include "engine/core/node3d.hpp"
#include "engine/math/color.hpp"

namespace velkstra::game {

class MeshKit;

// The wheel pivots made, the tractor's four first.
std::vector<Node3D*> add_box_truck(MeshKit& kit, Node3D& tractor, Node3D& trailer, const Color& paint);

}  // namespace velkstra::game
