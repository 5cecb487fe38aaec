/*
 * Computes the sky colour along a direction by turning it into an elevation and fading from a
 * horizon colour to the top or bottom colour.
 */
#include "engine/render/environment.hpp"

#include <algorithm>
#include <cmath>

#include "engine/math/mathf.hpp"
#include "engine/math/vector3.hpp"

namespace velkstra {

Color procedural_sky_color(const ProceduralSky& sky, const Vector3& direction) {
    const Vector3 d = direction.normalized();
    // Rounding can leave y slightly past 1, where asin would give NaN.
    const float elevation = std::asin(std::clamp(d.y, -1.0f, 1.0f));  // -pi/2 .. pi/2
    const float half_pi = static_cast<float>(math::PI / 2);
    Color c;
    if (elevation >= 0.0f) {
        const float curve = std::max(sky.sky_curve, 0.001f);
        // f is 0 at the horizon and 1 straight up. With sky_curve 0.15, a tenth of the way up
        // already gives 1 − 0.9^6.67, about 0.5.
        const float f = std::clamp(1.0f - std::pow(1.0f - elevation / half_pi, 1.0f / curve), 0.0f, 1.0f);
        c = sky.sky_horizon_color.lerp(sky.sky_top_color, f);
    } else {
        const float curve = std::max(sky.ground_curve, 0.001f);
        const float f = std::clamp(1.0f - std::pow(1.0f + elevation / half_pi, 1.0f / curve), 0.0f, 1.0f);
        c = sky.ground_horizon_color.lerp(sky.ground_bottom_color, f);
    }
    return Color(c.r * sky.sky_energy, c.g * sky.sky_energy, c.b * sky.sky_energy, 1.0f);
}

}  // namespace velkstra
