// The wheel pivots a vehicle builder hands back: `wheels` the four pivots (front left, rear left,
// front right, rear right), `fronts` the two steered ones, which also stand in `wheels`. A pivot
// sits at its wheel centre with one child whose name begins with "Roll": the driving model spins
// that child about the pivot's x axis and yaws a front pivot to steer.
#pragma once

#include <vector>

namespace velkstra {
class Node3D;
}

namespace velkstra::game {

struct VehicleParts {
    std::vector<Node3D*> wheels;
    std::vector<Node3D*> fronts;
};

}  // namespace velkstra::game
