// The moon base's road: one wide road over rolling lunar ground that divides three times into two
// carriageways around a narrow central island, with three hills and two jumps in its centre line
// and two diagonal whoops on the right carriageway of the middle split.
//
// The route holds a reference to its circuit, which owns it. The split stations are fractions of
// the 3D lap; the relief uses fractions of the horizontal lap (the two differ slightly).
#pragma once

#include <array>
#include <vector>

#include "engine/math/transform3d.hpp"
#include "game/tracks/route_types.hpp"

namespace velkstra::game {

class Circuit;

class SeleneRoute {
public:
    static constexpr int REVISION = 3;
    static constexpr std::array<double, 3> SPLITS = {0.18, 0.52, 0.76};
    static constexpr double SPLIT_SPAN = 84.0;
    static constexpr double SEPARATION = 8.5;
    static constexpr double BRANCH_HALF_WIDTH = 6.5;
    static constexpr std::array<double, 2> JUMPS = {0.34, 0.9};
    static constexpr std::array<double, 2> WHOOPS = {-15.0, 15.0};
    static constexpr double WHOOP_SPAN = 14.0;
    static constexpr std::array<double, 2> WHOOP_HEIGHTS = {0.65, 0.7};

    explicit SeleneRoute(const Circuit& circuit);

    const Circuit& source;
    double lap = 0.0;

    static double bump(double offset, double span, double height);
    static double relief(double station, double flat_length);

    int split_index(double station, double margin = 0.0) const;
    double weight(double station) const;
    double width(double station) const;
    double center(double station, bool left) const;
    double extent(double station) const;
    double island_width(double station) const;
    double ripples(double station, double lane) const;
    Vector3 point(double station, double lane) const;
    Transform3D surface_pose(double station, double lane = 0.0) const;
    Transform3D sample(double station, double lane = 0.0, bool left = false) const;
    RouteProjection nearest(const Vector3& point) const;
    double advance(double station, double metres, bool left) const;
    bool blocked(const Vector3& from, const Vector3& to, double clearance = 1.4) const;
    Vector3 navigation_target(const Vector3& from, const Vector3& to, bool forward_only = false,
                              bool preference = false) const;
    Vector3 avoid_islands(const Vector3& from, const Vector3& target, bool forward_only = false,
                          bool preference = false) const;
    RouteMesh ribbon(double inner, double outer, double height) const;
    // The main loop (512 points), then the left carriageway across each split (85 points each).
    std::vector<std::vector<Vector3>> map_paths() const;

private:
    double at(double station) const;
};

namespace selene_ground {
// Height of the lunar ground mesh: 5 m cells of terrain heights, each split along the diagonal
// from (x0 + 5, z0) to (x0, z0 + 5). The moon world's mesh uses the same grid and diagonal.
double height(const Circuit& circuit, const Vector3& point);
}  // namespace selene_ground

namespace selene_verge {
inline constexpr double SHOULDER = 1.5;
inline constexpr double HEIGHT = 0.015;
inline constexpr double WIDTH = 6.0;
inline constexpr int STRIPS = 12;
inline constexpr double BURIAL = 0.025;
// One cross-section of 13 points from the shoulder's edge outward (side -1 left, +1 right).
std::vector<Vector3> row(const Circuit& circuit, double station, int side);
// The verge on both sides, joining the road's shoulder to the ground.
RouteMesh create(const Circuit& circuit);
}  // namespace selene_verge

}  // namespace velkstra::game
