// Where the direction arrows painted on a course stand: one every 85 m round the main loop from
// 36 m, and on the forest one every 65 m along the branch from 20 m. The last arrow of a loop may
// wrap past the start (a 430 m loop's sixth arrow lands at 31 m).
#pragma once

#include <vector>

#include "engine/math/transform3d.hpp"

namespace velkstra::game {
class Circuit;
}

namespace velkstra::game::course_arrows {

inline constexpr double MAIN_START = 36.0, MAIN_SPACING = 85.0;
inline constexpr double BRANCH_START = 20.0, BRANCH_SPACING = 65.0;

// Route distances of the main-loop arrows for a lap length (before wrapping).
std::vector<double> main_distances(double lap);
// Every arrow pose: the main loop's, then the branch's.
std::vector<Transform3D> poses(const Circuit& circuit);

}  // namespace velkstra::game::course_arrows
