/*
 * Shapes the ramp's entry: how far it widens and where its side curbs stand.
 */
#include "game/round/ramp_entry.hpp"

#include "engine/math/mathf.hpp"
#include "game/round/deck_geometry.hpp"

namespace velkstra::game::ramp_entry {

// Half the top width up to fraction 0.35, then a smoothstep to the full extra width at 1. At
// 0.675, t and s are both 0.5, adding half the extra.
double half_width(double top_width, double fraction) {
    const double t = math::clamp01((fraction - 0.35) / 0.65);
    const double s = 3.0 * t * t - 2.0 * t * t * t;
    return top_width * 0.5 + deck_geometry::EXTRA_HALF_WIDTH * s;
}

// Four section points at -length/2, then the same four at +length/2; a negative side mirrors x.
std::array<Vector3, 8> curb_points(int side, double width, double length, double top) {
    const double edge = width / 2.0;
    const double rail = deck_geometry::RAIL_HEIGHT;
    const double section[4][2] = {{edge - 0.3, top}, {edge - 0.055, top + rail}, {edge, top + rail}, {edge, top}};
    const double s = side < 0 ? -1.0 : 1.0;
    std::array<Vector3, 8> points;
    for (int g = 0; g < 2; ++g) {
        const double z = g == 0 ? -length / 2.0 : length / 2.0;
        for (int k = 0; k < 4; ++k)
            points[static_cast<std::size_t>(g * 4 + k)] =
                Vector3(static_cast<float>(section[k][0] * s), static_cast<float>(section[k][1]), static_cast<float>(z));
    }
    return points;
}

}  // namespace velkstra::game::ramp_entry
