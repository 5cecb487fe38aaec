/*
 * Eases the ramp down with a smoothstep, level at both ends; halfway along it stands at 0.4575 m.
 */
#include "game/trailer/deck_geometry.hpp"

#include "engine/math/mathf.hpp"

namespace velkstra::game::deck_geometry {

double ramp_height_at(double fraction) {
    const double t = math::clamp01(fraction);
    const double s = 3.0 * t * t - 2.0 * t * t * t;
    return DECK_TOP + (0.015 - DECK_TOP) * s;
}

}  // namespace velkstra::game::deck_geometry
