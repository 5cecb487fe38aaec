// The ground beside the road, the surface under a point and the road-shaped meshes of a circuit.
#include <algorithm>
#include <cmath>

#include "engine/math/mathf.hpp"
#include "game/tracks/canyon_sand.hpp"
#include "game/tracks/circuit.hpp"
#include "game/tracks/forest_route.hpp"
#include "game/tracks/selene_route.hpp"

namespace velkstra::game {

namespace {

// Every value but `loose` blended from its road value to its off-road value by `loose`.
SurfaceSample blend(double loose, double grip0, double grip1, double rolling1, double speed1, double drag, bool sand) {
    SurfaceSample s;
    s.loose = loose;
    // On the road, where `loose` is 0, rolling and speed factor are 1 and drag is 0, so callers
    // pass only off-road values for these three. With `loose` at 0.5 the docks get grip 0.76,
    // rolling 1.9, speed factor 0.71 and drag 0.4.
    s.grip = math::lerp(grip0, grip1, loose);
    s.rolling = math::lerp(1.0, rolling1, loose);
    s.speed_factor = math::lerp(1.0, speed1, loose);
    s.drag = drag * loose;
    s.sand = sand;
    return s;
}

}  // namespace

double Circuit::terrain_height(const Vector3& point) const {
    if (points.empty()) return 0.0;
    const RouteProjection near = nearest(point);
    switch (track_id) {
        case QUARRY: {
            const double h = sample(near.distance).origin.y;
            // The ground keeps the road's height until 1.5 m past the edge and reaches 0 at 5.5 m
            // past it; at 3.5 m it has half the height.
            return h * (1.0 - math::smoothstep(half_width + 1.5, half_width + 5.5, near.gap));
        }
        case MOON_BASE: {
            // Passing the lateral asks for the road height under the point itself, not at the
            // centre line. The 0.6 m taken off below holds the ground under the road until it
            // blends into the lunar relief.
            const double r = sample_path(near.distance, near.lateral).origin.y;
            const double edge = selene_route ? selene_route->extent(near.distance) : half_width;
            return math::lerp(r - 0.6, lunar_height(point), math::smoothstep(edge + 1.5, edge + 15.0, near.gap));
        }
        case GLACIER: {
            if (!glacier_update) return 0.0;
            const double h = sample(near.distance).origin.y;
            return h * (1.0 - math::smoothstep(half_width, half_width + 6.0, near.gap));
        }
        case FOREST: {
            const double h = sample(near.distance).origin.y;
            // A straight ramp that does not depend on the half width: full height up to a gap of
            // 10.7 m, half at 15.7 m, 0 from 20.7 m on.
            return h * math::clamp(1.0 - (near.gap - 10.7) / 10.0, 0.0, 1.0);
        }
        default: return 0.0;  // docks and canyon lie on flat ground
    }
}

SurfaceSample Circuit::surface_at(const Vector3& point) const {
    const RouteProjection near = nearest(point);
    const double hw = half_width;
    switch (track_id) {
        case DOCKS: {
            const double loose = math::smoothstep(hw, hw + 7.0, near.gap);
            // The threshold keeps the sand flag off until about 0.4 m past the edge.
            return blend(loose, 1.0, 0.52, 2.8, 0.42, 0.8, loose > 0.01);
        }
        case QUARRY: return blend(math::smoothstep(hw, hw + 7.0, near.gap), 0.36, 0.23, 3.4, 0.34, 1.12, true);
        case CANYON: return canyon_sand::surface(math::smoothstep(hw, hw + 6.0, near.gap));
        case MOON_BASE: {
            const double edge = selene_route ? selene_route->extent(near.distance) : hw;
            return blend(math::smoothstep(edge, edge + 7.0, near.gap), 0.82, 0.52, 1.8, 0.48, 0.62, true);
        }
        case GLACIER: {
            const double loose = math::smoothstep(hw, hw + 7.0, near.gap);
            // Negative lateral is left of the direction of travel; with the update on, that side
            // slows a car far less than the other.
            const bool infield = glacier_update && near.lateral < 0.0;
            SurfaceSample s = blend(loose, 0.14, 0.55, infield ? 1.35 : 4.6, infield ? 0.82 : 0.27, infield ? 0.1 : 1.5, true);
            // `blend` starts rolling at 1.0, but the glacier's road starts at 0.65, so the value
            // is computed again here.
            s.rolling = math::lerp(0.65, infield ? 1.35 : 4.6, loose);
            s.has_snow = true;
            s.snow = true;
            return s;
        }
        default: {
            double road_gap = near.gap;
            if (forest_route) {
                const double branch_gap = forest_route->nearest(point).gap;
                // Shifts the branch gap so that the branch's edge counts as 8.8 m on the main
                // road's scale. The smaller gap wins, which lets one `loose` band serve both
                // roads.
                road_gap = std::min(road_gap, std::max(0.0, branch_gap - ForestRoute::HALF_WIDTH + 8.8));
            }
            const double loose = math::smoothstep(hw, hw + 6.0, road_gap);
            // The side is judged against the projection on the main route, even where the branch
            // is the nearer road.
            const bool infield = forest_update && near.lateral < 0.0;
            double r = 3.8, sf = 0.3, d = 1.28;
            if (forest_update && forest_local_update) {
                r = infield ? 1.45 : 2.0;
                sf = infield ? 0.78 : 0.58;
                d = infield ? 0.22 : 0.48;
            } else if (forest_update) {
                r = infield ? 2.9 : 3.8;
                sf = infield ? 0.45 : 0.3;
                d = infield ? 0.85 : 1.28;
            }
            // Off-road grip follows `forest_local_update` alone, while the other three values need
            // both flags for the mildest set.
            return blend(loose, 0.36, forest_local_update ? 0.3 : 0.25, r, sf, d, true);
        }
    }
}

RouteMesh Circuit::ribbon(double inner, double outer, double height, double start_distance, double end_distance) const {
    // The start and end distances are not passed on, so they have no effect on this route.
    if (selene_route) return selene_route->ribbon(inner, outer, height);
    RouteMesh mesh;
    const std::size_t n = points.size();
    // A banked band twists between two frames, and two triangles across its full width would
    // follow that poorly. Strips at most 1 m wide stay closer: -8 to 8 gives 16.
    const int strips = banks.empty() ? 1 : std::max(1, static_cast<int>(std::ceil(outer - inner)));
    const Vector3 lift(0.0f, static_cast<float>(height), 0.0f);
    for (std::size_t i = 0; i < n; ++i) {
        // A segment belongs to the range holding its start station. Ranges that meet share no
        // segment, and the last one may run past `end_distance`.
        if (!(lengths[i] >= start_distance && lengths[i] < end_distance)) continue;
        const std::size_t next = (i + 1) % n;
        const Vector3 r0 = frame_at(static_cast<int>(i)).x();
        const Vector3 r1 = frame_at(static_cast<int>(next)).x();
        // On the closing segment `next` is 0, but `lengths[n]` is the full lap, so the texture
        // coordinate runs on instead of jumping back to 0.
        const auto v0 = static_cast<float>(lengths[i]), v1 = static_cast<float>(lengths[i + 1]);
        for (int s = 0; s < strips; ++s) {
            const auto low = static_cast<float>(math::lerp(inner, outer, static_cast<double>(s) / strips));
            const auto high = static_cast<float>(math::lerp(inner, outer, static_cast<double>(s + 1) / strips));
            const auto a = mesh.add_vertex(points[i] + r0 * low + lift, Vector2(low, v0));
            const auto b = mesh.add_vertex(points[i] + r0 * high + lift, Vector2(high, v0));
            const auto c = mesh.add_vertex(points[next] + r1 * low + lift, Vector2(low, v1));
            const auto d = mesh.add_vertex(points[next] + r1 * high + lift, Vector2(high, v1));
            // Counter-clockwise seen from above: the band faces up.
            mesh.add_triangle(a, b, c);
            mesh.add_triangle(c, b, d);
        }
    }
    mesh.generate_smooth_normals();
    return mesh;
}

}  // namespace velkstra::game
