// The forest's shortcut: a narrower road that leaves the main loop at 6 % of the lap and rejoins
// it at 42 %, through the inside of the loop. Its centre line is a chain of cubic Bézier pieces
// tracing a uniform B-spline, measured on points baked every 1.5 m. Stations inside the window
// [entry, exit] map linearly onto the branch's arc lengths, so a driver on the branch always has
// a main-line station inside the window.
#pragma once

#include <vector>

#include "engine/math/transform3d.hpp"
#include "game/tracks/route_types.hpp"

namespace velkstra::game {

class Circuit;

class ForestRoute {
public:
    static constexpr double HALF_WIDTH = 6.8;
    static constexpr double BAKE_INTERVAL = 1.5;

    // Built from a finished circuit (it samples the main line's entry and exit poses).
    explicit ForestRoute(const Circuit& circuit);

    double entry = 0.0;
    double exit = 0.0;
    double length = 0.0;  // arc length on the baked points
    std::vector<Vector3> baked_points;

    bool contains(double station) const { return entry <= station && station <= exit; }
    double offset(double station) const;
    double station(double at) const;
    Transform3D sample_at(double at, double lane = 0.0) const;
    Transform3D sample(double station, double lane = 0.0) const { return sample_at(offset(station), lane); }
    RouteProjection nearest(const Vector3& point) const;
    bool clear_of_path(const Vector3& point, double radius = 0.0) const;
    // The point to steer to from `from` to reach `to` by the shorter of the main line and the branch.
    Vector3 navigation_target(const Circuit& circuit, const Vector3& from, const Vector3& to) const;
    RouteMesh ribbon(double height = 0.035) const;

private:
    Vector3 position_at(double at) const;
    // Arc length of the baked point nearest to a flattened point, and the horizontal distance.
    double closest_offset(const Vector3& point, double& distance) const;

    std::vector<double> baked_offsets;  // arc length at each baked point
};

}  // namespace velkstra::game
