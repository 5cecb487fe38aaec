/*
 * Shapes a road that splits around islands by adding lateral offsets and whoops to the circuit's
 * main line. One blend weight per station drives carriageway centre, width, outer edge and island
 * together, so they open and close in step. Poses, meshes and map lines take their positions from
 * point(), while projections and island tests ask the circuit for the nearest station and lateral.
 * Driver guidance combines both, and the verge continues from the road's outer edge down to the
 * ground.
 */
#include "game/tracks/selene_route.hpp"

#include <algorithm>
#include <cmath>

#include "engine/math/mathf.hpp"
#include "game/tracks/circuit.hpp"

namespace velkstra::game {

namespace {
Basis axes(const Vector3& right, const Vector3& up, const Vector3& forward) {
    return Basis::from_columns(right, up, -forward);
}
}  // namespace

// The lap is copied once, so the circuit's length must be final before the route is built.
SeleneRoute::SeleneRoute(const Circuit& circuit) : source(circuit), lap(circuit.length) {}

double SeleneRoute::at(double station) const { return math::posmod(station, lap); }

double SeleneRoute::bump(double offset, double span, double height) {
    const double x = std::abs(offset), half = span / 2.0;
    if (x >= half) return 0.0;
    const double toe = 0.12 * span, crest = 0.04 * span;
    const double slope = height / (half - (toe + crest) / 2.0);
    if (x < crest) return height - slope * x * x / (2.0 * crest);
    if (x > half - toe) return slope * (half - x) * (half - x) / (2.0 * toe);
    return slope * (half - x - toe / 2.0);
}

// Offsets are not wrapped, so the station must already lie within the lap; one lap further on
// gives no relief.
double SeleneRoute::relief(double station, double flat_length) {
    double h = 0.0;
    for (double f : {0.1, 0.43, 0.7}) h += bump(station - flat_length * f, 112.0, 5.5);
    for (double f : JUMPS) h += bump(station - flat_length * f, 40.0, 3.4);
    return h;
}

// Returns the split whose centre is less than 42 m plus the margin away, or -1. On a 1000 m lap
// the first split covers stations between 138 and 222.
int SeleneRoute::split_index(double station, double margin) const {
    const double s = at(station);
    for (std::size_t i = 0; i < SPLITS.size(); ++i)
        if (std::abs(s - lap * SPLITS[i]) < SPLIT_SPAN / 2.0 + margin) return static_cast<int>(i);
    return -1;
}

// Full within 18 m of the split's centre, 0.5 at 30 m and zero at 42 m, exactly where split_index
// stops matching, so there is no jump at the window's edge.
double SeleneRoute::weight(double station) const {
    const int i = split_index(station);
    if (i < 0) return 0.0;
    return 1.0 - math::smoothstep(18.0, 42.0, std::abs(at(station) - lap * SPLITS[static_cast<std::size_t>(i)]));
}

double SeleneRoute::width(double station) const { return 10.0 + (BRANCH_HALF_WIDTH - 10.0) * weight(station); }

double SeleneRoute::center(double station, bool left) const {
    const double c = SEPARATION * weight(station);
    return left ? -c : c;
}

double SeleneRoute::extent(double station) const { return SEPARATION * weight(station) + width(station); }

// Half the island's width, measured from the main line. At full weight it is 8.5 - 6.5 - 0.35 =
// 1.65 m; it stays zero until the weight passes about 0.86, so the carriageways separate before an
// island appears.
double SeleneRoute::island_width(double station) const {
    return std::max(0.0, SEPARATION * weight(station) - width(station) - 0.35);
}

double SeleneRoute::ripples(double station, double lane) const {
    // Fades the whoops out toward the left: none at lateral -1 or less, full height from 3.
    const double gain = math::smoothstep(-1.0, 3.0, lane);
    if (gain <= 0.0) return 0.0;
    double h = 0.0;
    for (std::size_t i = 0; i < 2; ++i) {
        // Opposite skews turn the crests into diagonals. At lateral 8.5 they lie 15 m either side
        // of the split's centre, at 12.5 they lie 16.12 m away.
        const double skew = (lane - 8.5) * (i == 0 ? 0.28 : -0.28);
        const double offset = at(station) - lap * 0.52 - WHOOPS[i] + skew;
        // The limit is half of WHOOP_SPAN, where the raised cosine reaches zero, so a whoop ends
        // without a step.
        if (std::abs(offset) < 7.0) h += WHOOP_HEIGHTS[i] * (0.5 + 0.5 * std::cos(math::TAU * offset / WHOOP_SPAN)) * gain;
    }
    return h;
}

Vector3 SeleneRoute::point(double station, double lane) const {
    Vector3 p = source.sample_path(station, lane).origin;
    p.y += static_cast<float>(ripples(station, lane));
    return p;
}

Transform3D SeleneRoute::surface_pose(double s, double lane) const {
    const Vector3 forward = (point(s + 0.2, lane) - point(s - 0.2, lane)).normalized();
    const Vector3 across = (point(s, lane + 0.2) - point(s, lane - 0.2)).normalized();
    const Vector3 up = across.cross(forward).normalized();
    const Vector3 x = forward.cross(up).normalized();
    return {axes(x, up, forward), point(s, lane)};
}

Transform3D SeleneRoute::sample(double s, double lane, bool left) const {
    const double w = width(s);
    const double safe = math::clamp(lane, -w + 2.6, w - 2.6);
    // The centre is evaluated again at each station, so the heading follows the carriageway as it
    // swings away from the main line; surface_pose alone holds the lateral constant.
    const auto o = [&](double x) { return center(x, left) + safe; };
    const Transform3D pose = surface_pose(s, o(s));
    const Vector3 forward = (point(s + 0.2, o(s + 0.2)) - point(s - 0.2, o(s - 0.2))).normalized();
    const Vector3 right = forward.cross(pose.basis.y()).normalized();
    return {axes(right, right.cross(forward).normalized(), forward), pose.origin};
}

// The side of the main line picks the carriageway, and lateral and gap are then measured from that
// carriageway's centre. Outside a split both centres are zero, but branch still reports the side.
RouteProjection SeleneRoute::nearest(const Vector3& p) const {
    const RouteProjection near = source.nearest(p);
    const bool left = near.lateral < 0.0;
    const double o = near.lateral - center(near.distance, left);
    RouteProjection r;
    r.distance = near.distance;
    r.lateral = o;
    r.gap = std::abs(o);
    r.branch = left;
    return r;
}

// Stations are main-line metres, so the travel is divided by the real length of one station metre
// on this carriageway: at a scale of 1.25, 10 m advances 8. The floor of 0.5 limits the step to
// twice the metres asked.
double SeleneRoute::advance(double s, double metres, bool left) const {
    const double scale = point(s + 0.5, center(s + 0.5, left)).distance_to(point(s - 0.5, center(s - 0.5, left)));
    return math::posmod(s + metres / std::max(0.5, scale), lap);
}

bool SeleneRoute::blocked(const Vector3& from, const Vector3& to, double clearance) const {
    // Samples lie at most 2 m apart with both ends included; 5 m gives three steps and four
    // points.
    const int steps = std::max(1, static_cast<int>(std::ceil((to - from).length() / 2.0)));
    for (int i = 0; i <= steps; ++i) {
        const Vector3 p = from + (to - from) * (static_cast<float>(i) / steps);
        const RouteProjection near = source.nearest(p);
        const double r = island_width(near.distance);
        // Without the first test the clearance alone would block the middle of an undivided road.
        if (r > 0.05 && std::abs(near.lateral) < r + clearance) return true;
    }
    return false;
}

Vector3 SeleneRoute::navigation_target(const Vector3& from, const Vector3& to, bool forward_only, bool preference) const {
    const RouteProjection a = source.nearest(from);
    const RouteProjection b = source.nearest(to);
    const double s = a.distance;
    // The half-lap shift gives the shorter signed way round: on a 1000 m lap, from 950 to 50 is
    // +100, not -900.
    const double delta = forward_only ? math::posmod(b.distance - s, lap) : math::posmod(b.distance - s + lap / 2.0, lap) - lap / 2.0;
    const double direction = delta == 0.0 ? 1.0 : math::sign(delta);
    bool left = preference;
    // A driver in a split keeps the side he is on. One within 24 m of the window takes the side of
    // a target that is inside a split; otherwise the preference stands.
    if (weight(s) > 0.05) left = a.lateral < 0.0;
    else if (split_index(s, 24.0) >= 0 && weight(b.distance) > 0.05) left = b.lateral < 0.0;
    if (std::abs(delta) < 18.0 && !blocked(from, to)) return to;
    const int split = split_index(s);
    // The island separates the two, so steer out through the nearer end on the current
    // carriageway, or onward if only forward travel is allowed.
    if (split >= 0 && split_index(b.distance) == split && (a.lateral < 0.0) != (b.lateral < 0.0)) {
        const double centre = lap * SPLITS[static_cast<std::size_t>(split)];
        const double dir = forward_only ? 1.0 : (at(s) >= centre ? 1.0 : -1.0);
        return sample(s + dir * 12.0, 0.0, left).origin;
    }
    // Well off the road, return to it at the same station before making progress along it.
    if (a.gap > extent(s) + 1.0) return sample(s, 0.0, left).origin;
    return sample(s + direction * std::min(std::abs(delta), 12.0), 0.0, left).origin;
}

Vector3 SeleneRoute::avoid_islands(const Vector3& from, const Vector3& target, bool forward_only, bool preference) const {
    return blocked(from, target) ? navigation_target(from, target, forward_only, preference) : target;
}

RouteMesh SeleneRoute::ribbon(double, double outer, double height) const {
    RouteMesh mesh;
    const double shoulder = std::max(0.0, outer - 10.0);
    const int count = static_cast<int>(std::ceil(lap / 0.85));
    const auto emit = [&](double low0, double high0, double low1, double high1, double s0, double s1, int strips, bool left_band) {
        for (int k = 0; k < strips; ++k) {
            const double u0 = static_cast<double>(k) / strips, u1 = static_cast<double>(k + 1) / strips;
            const double lat[4] = {math::lerp(low0, high0, u0), math::lerp(low0, high0, u1), math::lerp(low1, high1, u0),
                                   math::lerp(low1, high1, u1)};
            const double st[4] = {s0, s0, s1, s1};
            std::uint32_t v[4];
            for (int c = 0; c < 4; ++c) {
                Vector3 p = point(st[c], lat[c]);
                p.y += static_cast<float>(height);
                v[c] = mesh.add_vertex(p, Vector2(static_cast<float>(lat[c]), static_cast<float>(st[c])));
            }
            // Both bands face up: the left band runs from the island outward (decreasing lateral).
            if (left_band) {
                mesh.add_triangle(v[0], v[2], v[1]);
                mesh.add_triangle(v[1], v[2], v[3]);
            } else {
                mesh.add_triangle(v[0], v[1], v[2]);
                mesh.add_triangle(v[1], v[3], v[2]);
            }
        }
    };
    for (int i = 0; i < count; ++i) {
        const double s0 = lap * i / count, s1 = lap * (i + 1) / count;
        // A shoulder makes the mesh run straight across the islands. Testing both ends of the
        // slice lets a band start at zero island width, closing the joint with the undivided road.
        const bool divided = shoulder == 0.0 && island_width(s0) + island_width(s1) > 0.001;
        // One quad across the road would flatten the whoops, so slices near them are cut into 24
        // strips.
        const bool whoops = std::abs((s0 + s1) / 2.0 - lap * 0.52) < 29.0;
        if (!divided) {
            const double e0 = extent(s0) + shoulder, e1 = extent(s1) + shoulder;
            emit(-e0, e0, -e1, e1, s0, s1, whoops ? 24 : 1, false);
        } else {
            const int strips = whoops ? 12 : 1;
            emit(-island_width(s0), -extent(s0), -island_width(s1), -extent(s1), s0, s1, strips, true);
            emit(island_width(s0), extent(s0), island_width(s1), extent(s1), s0, s1, strips, false);
        }
    }
    mesh.generate_smooth_normals();
    return mesh;
}

// The main loop takes the right carriageway through each split, so only the left ones need extra
// lines.
std::vector<std::vector<Vector3>> SeleneRoute::map_paths() const {
    std::vector<std::vector<Vector3>> paths(1);
    for (int i = 0; i < 512; ++i) paths[0].push_back(sample(lap * i / 512.0).origin);
    for (double split : SPLITS) {
        std::vector<Vector3> line;
        for (int i = 0; i <= 84; ++i) line.push_back(sample(lap * split - 42.0 + 84.0 * i / 84.0, 0.0, true).origin);
        paths.push_back(std::move(line));
    }
    return paths;
}

namespace selene_ground {

double height(const Circuit& circuit, const Vector3& p) {
    const double x0 = std::floor(p.x / 5.0) * 5.0, z0 = std::floor(p.z / 5.0) * 5.0;
    const double u = (p.x - x0) / 5.0, v = (p.z - z0) / 5.0;
    const auto h = [&](double x, double z) {
        return circuit.terrain_height(Vector3(static_cast<float>(x), 0.0f, static_cast<float>(z)));
    };
    const double h00 = h(x0, z0), h01 = h(x0, z0 + 5.0), h10 = h(x0 + 5.0, z0), h11 = h(x0 + 5.0, z0 + 5.0);
    // Each half of the cell is a flat triangle, interpolated from its right-angled corner. With u
    // = 0.8 and v = 0.6 the weights are 0.4 for h11, 0.2 for h01 and 0.4 for h10.
    if (u + v <= 1.0) return h00 + (h10 - h00) * u + (h01 - h00) * v;
    return h11 + (h01 - h11) * (1.0 - u) + (h10 - h11) * (1.0 - v);
}

}  // namespace selene_ground

namespace selene_verge {

std::vector<Vector3> row(const Circuit& circuit, double station, int side) {
    std::vector<Vector3> out;
    const SeleneRoute* route = circuit.selene_route.get();
    const double s = side < 0 ? -1.0 : 1.0;
    const double edge = (route ? route->extent(station) : circuit.half_width) + SHOULDER;
    Vector3 first = route ? route->point(station, s * edge) : circuit.sample_path(station, s * edge).origin;
    first.y += static_cast<float>(HEIGHT);
    out.push_back(first);
    for (int k = 1; k <= STRIPS; ++k) {
        const double t = static_cast<double>(k) / STRIPS;
        Vector3 p = circuit.sample_path(station, s * (edge + WIDTH * t)).origin;
        const double ground = selene_ground::height(circuit, p) - BURIAL;
        // Only x and z of the sampled point are kept. The height eases from the shoulder's edge to
        // just under the ground, level at both ends; from 2 m down to 0 the sixth strip ends at 1
        // m.
        p.y = static_cast<float>(math::lerp(static_cast<double>(first.y), ground, math::smoothstep(0.0, 1.0, t)));
        out.push_back(p);
    }
    return out;
}

RouteMesh create(const Circuit& circuit) {
    RouteMesh mesh;
    const int count = static_cast<int>(std::ceil(circuit.length / 0.85));
    for (int side : {-1, 1}) {
        std::vector<Vector3> previous = row(circuit, 0.0, side);
        for (int index = 0; index < count; ++index) {
            const std::vector<Vector3> next = row(circuit, circuit.length * (index + 1) / count, side);
            for (int k = 0; k < STRIPS; ++k) {
                const Vector3 c[4] = {previous[static_cast<std::size_t>(k)], previous[static_cast<std::size_t>(k + 1)],
                                      next[static_cast<std::size_t>(k)], next[static_cast<std::size_t>(k + 1)]};
                std::uint32_t v[4];
                for (int j = 0; j < 4; ++j) v[j] = mesh.add_vertex(c[j], Vector2(c[j].x, c[j].z));
                // Facing up on both sides (the left rows run outward to decreasing lateral).
                if (side < 0) {
                    mesh.add_triangle(v[0], v[2], v[1]);
                    mesh.add_triangle(v[1], v[2], v[3]);
                } else {
                    mesh.add_triangle(v[0], v[1], v[2]);
                    mesh.add_triangle(v[1], v[3], v[2]);
                }
            }
            // Neighbouring slices reuse the same row, so their positions match exactly and the
            // smooth normals merge across the joint.
            previous = next;
        }
    }
    mesh.generate_smooth_normals();
    return mesh;
}

}  // namespace selene_verge

}  // namespace velkstra::game
