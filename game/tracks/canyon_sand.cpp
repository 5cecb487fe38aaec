/*
 * Blends ground handling from firm to loose by one factor; at loose 0.5, grip is 0.84, rolling 1.3
 * and drag 0.12.
 */
#include "game/tracks/canyon_sand.hpp"

#include "engine/math/mathf.hpp"

namespace velkstra::game::canyon_sand {

SurfaceSample surface(double loose) {
    SurfaceSample s;
    s.loose = loose;
    s.grip = math::lerp(1.0, 0.68, loose);
    s.rolling = math::lerp(1.0, 1.6, loose);
    s.speed_factor = math::lerp(1.0, 0.8, loose);
    s.drag = 0.24 * loose;
    s.sand = loose > 0.01;
    return s;
}

}  // namespace velkstra::game::canyon_sand
