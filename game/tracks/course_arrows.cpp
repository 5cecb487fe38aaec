/*
 * Steps round the lap and, where the circuit has a branch, along that too, turning each distance
 * into a pose on the centre line.
 */
#include "game/tracks/course_arrows.hpp"

#include <cmath>

#include "game/tracks/circuit.hpp"
#include "game/tracks/forest_route.hpp"

namespace velkstra::game::course_arrows {

std::vector<double> main_distances(double lap) {
    std::vector<double> d;
    // Written as a negation so that a NaN lap is refused too.
    if (!(lap > 0.0) || !std::isfinite(lap)) return d;
    const int count = static_cast<int>(std::ceil(lap / MAIN_SPACING));
    for (int i = 0; i < count; ++i) d.push_back(MAIN_START + MAIN_SPACING * i);
    return d;
}

std::vector<Transform3D> poses(const Circuit& circuit) {
    std::vector<Transform3D> out;
    for (double d : main_distances(circuit.length)) out.push_back(circuit.sample(d));
    if (circuit.forest_route) {
        const ForestRoute& branch = *circuit.forest_route;
        const int count = static_cast<int>(std::ceil(branch.length / BRANCH_SPACING));
        // These distances are clamped, not wrapped: on a 400 m branch the seventh, 410 m, stands
        // at the end.
        for (int j = 0; j < count; ++j) out.push_back(branch.sample_at(BRANCH_START + BRANCH_SPACING * j));
    }
    return out;
}

}  // namespace velkstra::game::course_arrows
