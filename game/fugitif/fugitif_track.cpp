/*
 * Builds a route by index and, for the docks alone, rescales its points and swaps the surface
 * rule. The base class does the rest. The spreading happens once, before make hands the route
 * over, so later queries see only the spread points.
 */
#include "game/fugitif/fugitif_track.hpp"

#include <algorithm>

#include "game/fugitif/fugitif_config.hpp"
#include "game/tracks/forest_route.hpp"
#include "game/tracks/selene_route.hpp"
#include "game/world/world_math.hpp"

namespace velkstra::game {

std::unique_ptr<FugitifTrack> FugitifTrack::make(int index) {
    std::unique_ptr<FugitifTrack> track(new FugitifTrack());
    if (!track->build(std::clamp(index, 0, TRACK_COUNT - 1), true, true, true)) return nullptr;
    if (track->track_id == DOCKS) track->spread_docks();
    return track;
}

void FugitifTrack::spread_docks() {
    title = "LES DOCKS";
    half_width = fugitif_config::ROAD_HALF_WIDTH;
    bounds = Rect2(-175, -126, 350, 252);
    const float scale = static_cast<float>(fugitif_config::ROAD_SCALE);
    for (Vector3& p : points) p = Vector3(p.x * scale, 0.0f, p.z * scale);
    // Anything measured on the unspread points is emptied before finish_path runs over the new
    // ones.
    banks.clear();
    lengths.clear();
    tangents.clear();
    length = 0.0;
    finish_path();
}

SurfaceSample FugitifTrack::surface_at(const Vector3& point) const {
    if (track_id != DOCKS) return Circuit::surface_at(point);
    // Past 21 m the gravel rule no longer changes: the route's gap is wanted only up to there.
    const double loose = smoothstep(14.0, 21.0, nearest_gap(point, 21.0));
    // At a gap of 17.5 m loose is 0.5, giving grip 0.83, rolling 1.5, speed factor 0.86 and drag
    // 0.2.
    SurfaceSample s;
    s.grip = lerp(1.0, 0.66, loose);
    s.rolling = lerp(1.0, 2.0, loose);
    s.speed_factor = lerp(1.0, 0.72, loose);
    s.drag = 0.4 * loose;
    s.loose = loose;
    s.sand = loose > 0.01;
    return s;
}

}  // namespace velkstra::game
