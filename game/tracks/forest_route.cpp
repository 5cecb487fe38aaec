/*
 * Builds the forest's shortcut as a smooth curve between two stations of the main loop and answers
 * position, projection and steering queries on it. The constructor samples the circuit, so the
 * main path must be finished first; it bakes the curve into points with running offsets, which the
 * queries then read. Places on the branch are held as offsets in metres along it, while
 * projections report main-loop stations, and `offset` and `station` convert between the two.
 * `navigation_target` joins both roads into a small graph to find the shorter way.
 */
#include "game/tracks/forest_route.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "engine/math/mathf.hpp"
#include "game/tracks/circuit.hpp"

namespace velkstra::game {

namespace {

Vector3 bezier(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, double t) {
    const double u = 1.0 - t;
    const auto w0 = static_cast<float>(u * u * u), w1 = static_cast<float>(3 * u * u * t),
               w2 = static_cast<float>(3 * u * t * t), w3 = static_cast<float>(t * t * t);
    return a * w0 + b * w1 + c * w2 + d * w3;
}

// Passes through `p1` at t = 0 and `p2` at t = 1; the outer two points only shape the slope there.
Vector3 catmull_rom(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3, double t) {
    const auto f = static_cast<float>(t);
    const float f2 = f * f, f3 = f2 * f;
    return (p1 * 2.0f + (p2 - p0) * f + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * f2 + (p3 + p1 * 3.0f - p2 * 3.0f - p0) * f3) *
           0.5f;
}

double horizontal(const Vector3& v) { return std::hypot(static_cast<double>(v.x), static_cast<double>(v.z)); }

}  // namespace

ForestRoute::ForestRoute(const Circuit& circuit) {
    entry = 0.06 * circuit.length;
    exit = 0.42 * circuit.length;
    const Transform3D start = circuit.sample(entry);
    const Transform3D finish = circuit.sample(exit);
    const Vector3 start_forward = -start.basis.z();
    const Vector3 finish_forward = -finish.basis.z();

    // The second and second-last points lie straight ahead of the entry and straight behind the
    // exit, so the branch leaves and rejoins along the main road's direction.
    std::vector<Vector3> polygon = {start.origin, start.origin + start_forward * 32.0f,
                                    Vector3(120, 0, 96), Vector3(103, 0, 60), Vector3(65, 0, 46), Vector3(77, 0, 2),
                                    Vector3(43, 0, -38), Vector3(77, 0, -76), Vector3(89, 0, -118),
                                    Vector3(128, 0, -133), Vector3(143, 0, -161),
                                    finish.origin - finish_forward * 24.0f, finish.origin};
    // With the polygon's own end point, each end stands three times in the list. That makes the
    // spline begin exactly at the entry and finish exactly at the exit.
    std::vector<Vector3> p = {start.origin, start.origin};
    p.insert(p.end(), polygon.begin(), polygon.end());
    p.push_back(finish.origin);
    p.push_back(finish.origin);

    struct CurvePoint {
        Vector3 position, in, out;
    };
    std::vector<CurvePoint> curve;
    for (std::size_t i = 0; i <= 13; ++i) {
        // Turns a uniform cubic B-spline into Bézier pieces: knots are weighted 1-4-1 and handles
        // are a sixth of the neighbours' difference. The curve is drawn towards the inner polygon
        // points without passing through them.
        const Vector3 h = (p[i + 2] - p[i]) / 6.0f;
        curve.push_back({(p[i] + p[i + 1] * 4.0f + p[i + 2]) / 6.0f, -h, h});
    }
    // The knot that three copies of the finish would give, with zero handles.
    curve.push_back({finish.origin, Vector3(), Vector3()});

    // Dense polyline along the Bézier chain, then points every BAKE_INTERVAL along it.
    std::vector<Vector3> dense;
    constexpr int SUBDIVISIONS = 64;
    for (std::size_t i = 0; i + 1 < curve.size(); ++i) {
        const CurvePoint &a = curve[i], &b = curve[i + 1];
        for (int k = 0; k < SUBDIVISIONS; ++k)
            dense.push_back(bezier(a.position, a.position + a.out, b.position + b.in, b.position,
                                   static_cast<double>(k) / SUBDIVISIONS));
    }
    dense.push_back(curve.back().position);
    baked_points.push_back(dense.front());
    double carried = 0.0;  // distance walked since the last baked point
    for (std::size_t i = 0; i + 1 < dense.size(); ++i) {
        const Vector3 a = dense[i], b = dense[i + 1];
        const double seg = a.distance_to(b);
        double used = 0.0;
        // Distance left over from one dense piece counts towards the next. If the interval were 1
        // m, with 0.75 m carried into a 0.5 m piece, a point would fall at its middle. A
        // zero-length piece never enters the loop, so the division is sound.
        while (carried + (seg - used) >= BAKE_INTERVAL) {
            used += BAKE_INTERVAL - carried;
            carried = 0.0;
            baked_points.push_back(a.lerp(b, static_cast<float>(used / seg)));
        }
        carried += seg - used;
    }
    // The last step is usually shorter than the interval; without this point the branch would stop
    // short of the exit.
    if (baked_points.back().distance_to(dense.back()) > 1e-4f) baked_points.push_back(dense.back());
    baked_offsets.push_back(0.0);
    for (std::size_t i = 1; i < baked_points.size(); ++i)
        baked_offsets.push_back(baked_offsets.back() + baked_points[i - 1].distance_to(baked_points[i]));
    length = baked_offsets.back();
}

double ForestRoute::offset(double station) const {
    const double window = exit - entry;
    if (!(window > 0.0)) return 0.0;
    // Proportional, not metre for metre: with entry 60 and exit 420, station 240 maps to half the
    // branch. Stations before the entry give 0, those past the exit the full length.
    return math::clamp01((station - entry) / window) * length;
}

double ForestRoute::station(double at) const {
    return entry + (exit - entry) * (length > 0.0 ? math::clamp01(at / length) : 0.0);
}

Vector3 ForestRoute::position_at(double at) const {
    const std::size_t n = baked_points.size();
    if (n == 1) return baked_points[0];
    at = math::clamp(at, 0.0, length);
    const auto it = std::upper_bound(baked_offsets.begin(), baked_offsets.end(), at);
    std::size_t i = it == baked_offsets.begin() ? 0 : static_cast<std::size_t>(it - baked_offsets.begin()) - 1;
    // At the very end the search gives the last point, which starts no segment; stepping back one
    // yields t = 1 on the final segment.
    i = std::min(i, n - 2);
    const double span = baked_offsets[i + 1] - baked_offsets[i];
    const double t = span > 0.0 ? (at - baked_offsets[i]) / span : 0.0;
    // At either end the missing neighbour is replaced by the end point itself.
    const Vector3& p0 = baked_points[i == 0 ? 0 : i - 1];
    const Vector3& p3 = baked_points[std::min(n - 1, i + 2)];
    return catmull_rom(p0, baked_points[i], baked_points[i + 1], p3, t);
}

Transform3D ForestRoute::sample_at(double at, double lane) const {
    at = math::clamp(std::isfinite(at) ? at : 0.0, 0.0, length);
    const Vector3 p = position_at(at);
    // The direction comes from positions 0.25 m either side; at an end the clamped side leaves a
    // 0.25 m difference instead of 0.5 m.
    Vector3 forward = (position_at(std::min(length, at + 0.25)) - position_at(std::max(0.0, at - 0.25))).normalized();
    if (forward.length_squared() == 0.0f) forward = Vector3::forward();
    // Built from world up, so the right axis is level and the branch has no banking.
    const Vector3 right = forward.cross(Vector3::up()).normalized();
    const Vector3 up = right.cross(forward).normalized();
    return {Basis::from_columns(right, up, -forward), p + right * static_cast<float>(lane)};
}

// Scans every baked segment in the horizontal plane, ignoring height. On a tie the earlier segment
// stays.
double ForestRoute::closest_offset(const Vector3& point, double& distance) const {
    double best_d2 = std::numeric_limits<double>::infinity();
    double best_at = 0.0;
    const double x = point.x, z = point.z;
    for (std::size_t i = 0; i + 1 < baked_points.size(); ++i) {
        const Vector3& a = baked_points[i];
        const Vector3& b = baked_points[i + 1];
        const double vx = static_cast<double>(b.x) - a.x, vz = static_cast<double>(b.z) - a.z;
        const double l2 = vx * vx + vz * vz;
        double t = l2 > 0.0 ? ((x - a.x) * vx + (z - a.z) * vz) / l2 : 0.0;
        t = math::clamp01(t);
        const double dx = x - (a.x + vx * t), dz = z - (a.z + vz * t);
        const double d2 = dx * dx + dz * dz;
        if (d2 < best_d2) {
            best_d2 = d2;
            best_at = baked_offsets[i] + t * (baked_offsets[i + 1] - baked_offsets[i]);
        }
    }
    distance = std::sqrt(best_d2);
    return best_at;
}

RouteProjection ForestRoute::nearest(const Vector3& point) const {
    double unused = 0.0;
    const double at = closest_offset(point, unused);
    // The gap is measured again from the smoothed pose, as the search used straight chords; gap
    // and lateral thus agree with `sample_at`.
    const Transform3D pose = sample_at(at);
    const Vector3 d = point - pose.origin;
    RouteProjection r;
    r.distance = station(at);
    r.gap = horizontal(d);
    r.lateral = d.dot(pose.basis.x());
    r.branch = true;
    return r;
}

bool ForestRoute::clear_of_path(const Vector3& point, double radius) const {
    double distance = 0.0;
    closest_offset(point, distance);
    return distance > HALF_WIDTH + radius;
}

// Runs Dijkstra's search over four nodes: 0 is `from`, 1 is `to`, 2 the entry and 3 the exit. The
// result is a point a short way along the first leg worth driving.
Vector3 ForestRoute::navigation_target(const Circuit& circuit, const Vector3& from, const Vector3& to) const {
    const RouteProjection a = circuit.drive_nearest(from);
    const RouteProjection b = circuit.drive_nearest(to);
    const double lap = circuit.length;
    const std::array<double, 4> stations = {a.distance, b.distance, entry, exit};
    const std::array<bool, 4> on_branch = {a.branch, b.branch, false, false};
    // The shorter signed way round the lap: on 1000 m, a difference of 900 becomes -100.
    const auto wrapped = [&](double d) { return math::posmod(d + lap / 2.0, lap) - lap / 2.0; };
    const double INF = std::numeric_limits<double>::infinity();
    std::array<double, 4> cost = {0.0, INF, INF, INF};
    std::array<int, 4> previous = {-1, -1, -1, -1};
    std::array<bool, 4> by_branch = {false, false, false, false};
    std::array<bool, 4> visited = {false, false, false, false};
    for (int round = 0; round < 4; ++round) {
        int u = -1;
        for (int k = 0; k < 4; ++k)
            if (!visited[static_cast<std::size_t>(k)] && (u < 0 || cost[static_cast<std::size_t>(k)] < cost[static_cast<std::size_t>(u)])) u = k;
        const auto su = static_cast<std::size_t>(u);
        visited[su] = true;
        if (cost[su] == INF) continue;
        for (int v = 0; v < 4; ++v) {
            if (v == u) continue;
            const auto sv = static_cast<std::size_t>(v);
            const bool main_ok = !on_branch[su] && !on_branch[sv];
            // Entry and exit lie on both roads, so they count as branch nodes here and as main
            // nodes above. A car on one road can reach the other only through them.
            const bool branch_ok = (u >= 2 || on_branch[su]) && (v >= 2 || on_branch[sv]);
            const double main_w = main_ok ? std::abs(wrapped(stations[sv] - stations[su])) : INF;
            const double branch_w = branch_ok ? std::abs(offset(stations[sv]) - offset(stations[su])) : INF;
            // Between entry and exit both roads are open and the shorter wins; the choice is kept
            // per node so the leg can be walked on the right road.
            const bool use_branch = branch_ok && branch_w < main_w;
            const double w = use_branch ? branch_w : main_w;
            if (w == INF) continue;
            if (cost[su] + w < cost[sv]) {
                cost[sv] = cost[su] + w;
                previous[sv] = u;
                by_branch[sv] = use_branch;
            }
        }
    }
    if (previous[1] < 0) return to;
    std::vector<int> path = {1};
    // Predecessors lead from the target back to the start, hence the reversal below.
    while (path.back() != 0 && previous[static_cast<std::size_t>(path.back())] >= 0 && path.size() < 5)
        path.push_back(previous[static_cast<std::size_t>(path.back())]);
    std::reverse(path.begin(), path.end());
    for (std::size_t k = 0; k + 1 < path.size(); ++k) {
        const auto s = static_cast<std::size_t>(path[k]), e = static_cast<std::size_t>(path[k + 1]);
        const bool branch_leg = by_branch[e];
        const double d = branch_leg ? offset(stations[e]) - offset(stations[s]) : wrapped(stations[e] - stations[s]);
        // A leg under 1 m is treated as done, so a car at a junction aims along the next leg
        // rather than at the spot it stands on.
        if (std::abs(d) < 1.0) continue;
        // A car too far from the centre line is first sent back to the nearest point of its own
        // road.
        if (a.gap > HALF_WIDTH) return circuit.drive_sample(a.distance, 0.0, a.branch).origin;
        // Looks at most 14 m ahead and never past the leg's end; a leg of -40 m gives a step of
        // -14.
        const double step = math::sign(d) * std::min(std::abs(d), 14.0);
        if (branch_leg) return sample_at(offset(stations[s]) + step).origin;
        return circuit.sample(stations[s] + step).origin;
    }
    // All legs are under 1 m, so the target itself is near enough to aim at.
    return to;
}

RouteMesh ForestRoute::ribbon(double height) const {
    RouteMesh mesh;
    // Pieces are at most 2 m long and equal: 101 m gives 51 of about 1.98 m.
    const int count = std::max(1, static_cast<int>(std::ceil(length / 2.0)));
    const Vector3 lift(0.0f, static_cast<float>(height), 0.0f);
    const auto hw = static_cast<float>(HALF_WIDTH);
    for (int i = 0; i < count; ++i) {
        const double va = length * i / count, vb = length * (i + 1) / count;
        const Transform3D a = sample_at(va), b = sample_at(vb);
        const auto al = mesh.add_vertex(a.origin - a.basis.x() * hw + lift, Vector2(-hw, static_cast<float>(va)));
        const auto ar = mesh.add_vertex(a.origin + a.basis.x() * hw + lift, Vector2(hw, static_cast<float>(va)));
        const auto bl = mesh.add_vertex(b.origin - b.basis.x() * hw + lift, Vector2(-hw, static_cast<float>(vb)));
        const auto br = mesh.add_vertex(b.origin + b.basis.x() * hw + lift, Vector2(hw, static_cast<float>(vb)));
        // Counter-clockwise seen from above.
        mesh.add_triangle(al, ar, bl);
        mesh.add_triangle(ar, br, bl);
    }
    mesh.generate_smooth_normals();
    return mesh;
}

}  // namespace velkstra::game
