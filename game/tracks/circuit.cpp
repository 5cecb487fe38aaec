/*
 * Builds a closed route as a loop of points and answers two questions about it: where a position
 * lies along the route, and what pose belongs to a station. build makes the points, shapes their
 * heights, then fixes lengths and tangents and indexes the segments; the queries rely on that
 * order. Segment i runs from point i to the next, wrapping at the end, and lengths holds one entry
 * more than points so that the closing segment has an end. Searches work in x and z alone. The
 * const queries still write to caches and scratch buffers held in the object.
 */
#include "game/tracks/circuit.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/log.hpp"
#include "engine/math/mathf.hpp"
#include "game/tracks/canyon_samples.hpp"
#include "game/tracks/forest_route.hpp"
#include "game/tracks/selene_route.hpp"

namespace velkstra::game {

// Bump places are fractions of the lap, not metres: build_bumps multiplies them by the measured
// lap, so 0.58 on a 400 m lap is station 232.
const std::array<double, 2> Circuit::BUMP_STATIONS = {0.1, 0.58};
const std::array<double, 2> Circuit::FOREST_BUMP_STATIONS = {1.0 / 3.0, 2.0 / 3.0};
const std::array<const char*, Circuit::TRACK_COUNT> Circuit::TITLES = {
    "LES DOCKS", "LA CARRIÈRE", "LE CANYON", "BASE SÉLÈNE", "LE GLACIER", "LA FORÊT"};

namespace {

using Knot = std::array<double, 2>;

// Each knot list is a closed loop of x and z pairs. The first knot is not repeated at the end,
// because wrap supplies the neighbours across the seam.
const std::vector<Knot> DOCKS_KNOTS = {{0, 32},   {42, 32},  {67, 24},   {78, 4},    {67, -25},  {35, -37},
                                       {-20, -37}, {-60, -32}, {-78, -12}, {-76, 12}, {-58, 30}, {-30, 32}};
const std::vector<Knot> QUARRY_KNOTS = {{0, 35},   {40, 35},  {69, 23},   {76, 0},   {61, -18},
                                        {34, -15}, {12, -31}, {-17, -39}, {-53, -32}, {-77, -10},
                                        {-70, 17}, {-46, 34}, {-26, 35}};
const std::vector<Knot> GLACIER_KNOTS = {{0, 57},    {55, 57},   {104, 42},  {124, 8},  {111, -38},
                                         {66, -57},  {19, -43},  {-20, -59}, {-71, -55}, {-117, -28},
                                         {-123, 13}, {-92, 48},  {-45, 57}};
const std::vector<Knot> FOREST_KNOTS = {{0, 95},     {65, 115},   {132, 102}, {164, 65},  {156, 20},  {111, -10},
                                        {112, -63},  {151, -100}, {137, -144}, {78, -157}, {30, -126}, {-15, -105},
                                        {-70, -132}, {-133, -119}, {-159, -70}, {-126, -27}, {-75, 0},   {-83, 46},
                                        {-128, 76},  {-104, 121}, {-45, 125}};

// Lets a spline span reach past either end of the list: with the 12 docks knots, index -1 gives
// knot 11 and index 12 gives knot 0.
const Knot& wrap(const std::vector<Knot>& k, long long i) {
    return k[static_cast<std::size_t>(math::posmod(i, static_cast<long long>(k.size())))];
}

Vector3 flat(double x, double z) { return Vector3(static_cast<float>(x), 0.0f, static_cast<float>(z)); }

// The pose basis of a forward direction: X right, Y up, Z backwards, pitching with the slope.
Basis pose_basis(const Vector3& forward_in) {
    Vector3 forward = forward_in.normalized();
    // A zero direction, such as the tangent between two coinciding neighbours, has no heading, so
    // a fixed one keeps the basis valid.
    if (forward.length_squared() == 0.0f) forward = Vector3::forward();
    Vector3 right = forward.cross(Vector3::up()).normalized();
    // A vertical forward is parallel to up and their cross product vanishes; the world's right
    // stands in for it.
    if (right.length_squared() == 0.0f) right = Vector3::right();
    // Recomputed from right and forward rather than taken as world up, so the three axes stay
    // perpendicular on a slope.
    const Vector3 up = right.cross(forward).normalized();
    return Basis::from_columns(right, up, -forward);
}

}  // namespace

Circuit::~Circuit() = default;

// Returns null when build fails, which happens only for the canyon when its samples cannot be
// loaded. The caller owns the circuit.
std::unique_ptr<Circuit> Circuit::create(int id, bool updated_forest, bool updated_glacier, bool updated_forest_route) {
    std::unique_ptr<Circuit> c(new Circuit());
    if (!c->build(id, updated_forest, updated_glacier, updated_forest_route)) return nullptr;
    return c;
}

// Asking about the canyon loads and checks its file on the first call, so that call can take
// longer and can log an error; later calls use the cached outcome.
bool Circuit::track_available(int id) {
    if (id < 0 || id >= TRACK_COUNT) return false;
    if (id != CANYON) return true;
    return canyon_samples::load().ok;
}

// Falls back to track 0, which is available without any file.
int Circuit::clean_track(int id) { return track_available(id) ? id : 0; }

bool Circuit::inside_bounds(const Vector3& p) const { return bounds.has_point(Vector2(p.x, p.z)); }

// Expects a newly made object: points, lengths, tangents and length are appended to or added to,
// not cleared, so a second build would join two routes together. An id out of range is clamped
// here, unlike in clean_track, which turns it into 0.
bool Circuit::build(int id, bool updated_forest, bool updated_glacier, bool updated_forest_route) {
    track_id = std::clamp(id, 0, TRACK_COUNT - 1);
    forest_update = updated_forest;
    glacier_update = updated_glacier;
    // The local forest route needs both flags; asking for the route without the forest update has
    // no effect.
    forest_local_update = updated_forest && updated_forest_route;
    title = TITLES[static_cast<std::size_t>(track_id)];

    if (track_id == FOREST) {
        half_width = 8.8;
        bounds = Rect2(-215, -212, 440, 390);
        const std::size_t count = FOREST_KNOTS.size();
        for (std::size_t i = 0; i < count; ++i) {
            const auto ii = static_cast<long long>(i);
            const Knot &a = wrap(FOREST_KNOTS, ii - 1), &b = wrap(FOREST_KNOTS, ii), &c = wrap(FOREST_KNOTS, ii + 1),
                       &d = wrap(FOREST_KNOTS, ii + 2);
            for (int j = 0; j < 40; ++j) {
                const double t = j / 40.0, t2 = t * t, t3 = t2 * t;
                // Uniform cubic B-spline weights, which sum to 6 for any t, hence the division by
                // 6 below. At t = 0 they are 1, 4, 1, 0, so the road is drawn towards the knots
                // without passing through them. The first point comes from knots (-45, 125), (0,
                // 95) and (65, 115): x is 20 / 6 * 1.15 = 3.83 and z is 620 / 6 * 1.15 = 118.83.
                const double wa = (1 - t) * (1 - t) * (1 - t), wb = 3 * t3 - 6 * t2 + 4, wc = -3 * t3 + 3 * t2 + 3 * t + 1,
                             wd = t3;
                const double x = (wa * a[0] + wb * b[0] + wc * c[0] + wd * d[0]) / 6.0 * 1.15;
                const double z = (wa * a[1] + wb * b[1] + wc * c[1] + wd * d[1]) / 6.0 * 1.15;
                points.push_back(flat(x, z));
            }
        }
        if (forest_update)
            build_bumps({FOREST_BUMP_STATIONS.begin(), FOREST_BUMP_STATIONS.end()}, FOREST_BUMP_SPAN, FOREST_BUMP_HEIGHT);
        // Comes after the bumps because it measures lengths and tangents from the final heights.
        finish_path();
        // Made last, as it is handed this circuit and the main path, lengths and index are
        // complete by now.
        if (forest_local_update) forest_route = std::make_unique<ForestRoute>(*this);
        return true;
    }

    if (track_id == MOON_BASE) {
        half_width = 10.0;
        bounds = Rect2(-205, -165, 410, 330);
        // A stretched ellipse with a threefold ripple in x; the first point lies at x = 163, z =
        // 0. The height is taken from the finished x and z, so p must be filled in before
        // lunar_height is called.
        for (int i = 0; i < 512; ++i) {
            const double a = math::TAU * i / 512.0;
            Vector3 p = flat(151.0 * std::cos(a) + 12.0 * std::cos(3 * a), 108.0 * std::sin(a));
            p.y = static_cast<float>(lunar_height(p));
            points.push_back(p);
        }
        double lap = 0.0;
        std::vector<double> stations;
        {
            // Stations for the relief are measured flat, in x and z, so they do not depend on the
            // heights being added. The lengths that finish_path works out later include the climbs
            // and come out slightly longer.
            double run = 0.0;
            for (std::size_t i = 0; i < points.size(); ++i) {
                stations.push_back(run);
                const Vector3& p = points[i];
                const Vector3& q = points[(i + 1) % points.size()];
                run += std::hypot(static_cast<double>(q.x) - p.x, static_cast<double>(q.z) - p.z);
            }
            lap = run;
        }
        for (std::size_t i = 0; i < points.size(); ++i)
            points[i].y += static_cast<float>(SeleneRoute::relief(stations[i], lap));
        finish_path();
        selene_route = std::make_unique<SeleneRoute>(*this);
        return true;
    }

    if (track_id == CANYON) {
        half_width = 8.0;
        bounds = Rect2(-194, -185, 388, 370);
        // load_canyon fills lengths and tangents and builds the index itself. Running finish_path
        // afterwards would append a second set of both.
        return load_canyon();
    }

    // The docks values are the defaults; the quarry and the glacier override what differs.
    const std::vector<Knot>* knots = &DOCKS_KNOTS;
    int per_knot = 20;
    half_width = 8.0;
    bounds = Rect2(-112, -74, 224, 148);
    if (track_id == QUARRY) {
        knots = &QUARRY_KNOTS;
        half_width = 8.2;
        per_knot = 80;
    } else if (track_id == GLACIER) {
        knots = &GLACIER_KNOTS;
        half_width = 10.0;
        bounds = Rect2(-164, -123, 328, 246);
        per_knot = glacier_update ? 80 : 20;
    }
    for (std::size_t i = 0; i < knots->size(); ++i) {
        const auto ii = static_cast<long long>(i);
        const Knot &a = wrap(*knots, ii - 1), &b = wrap(*knots, ii), &c = wrap(*knots, ii + 1), &d = wrap(*knots, ii + 2);
        for (int j = 0; j < per_knot; ++j) {
            // t stops short of 1, because that point is the first one of the next span; adding it
            // here would put a zero-length segment at each knot.
            const double t = static_cast<double>(j) / per_knot, t2 = t * t, t3 = t2 * t;
            // A Catmull-Rom span: it equals b at t = 0 and c at t = 1, so the road passes through
            // its knots, with a and d shaping the bend. Halfway it is (-a + 9b + 9c - d) / 16. For
            // the first docks span that gives x = 21.31 and z = 32.5, a little outside the two
            // knots at z = 32.
            double out[2];
            for (int k = 0; k < 2; ++k)
                out[k] = 0.5 * (2 * b[k] + (c[k] - a[k]) * t + (2 * a[k] - 5 * b[k] + 4 * c[k] - d[k]) * t2 +
                                (-a[k] + 3 * b[k] - 3 * c[k] + d[k]) * t3);
            points.push_back(flat(out[0], out[1]));
        }
    }
    if (track_id == DOCKS) {
        build_banking();
    } else if (track_id == QUARRY) {
        build_bumps({BUMP_STATIONS.begin(), BUMP_STATIONS.end()}, BUMP_SPAN, BUMP_HEIGHT);
    } else if (glacier_update) {
        double lap = 0.0;
        // Called for the lap alone; the bumps are not placed yet, so this is the length of the
        // flat road.
        polyline_stations(lap);
        const int count = std::max(1, static_cast<int>(std::lround(lap / GLACIER_BUMP_SPACING)));
        // Centres one bump in each of count equal parts of the lap. With count 4 the fractions are
        // 0.125, 0.375, 0.625 and 0.875, which keeps the first and last bumps the same distance
        // from the start line.
        for (int k = 0; k < count; ++k) glacier_bump_stations.push_back((k + 0.5) / count);
        build_bumps(glacier_bump_stations, GLACIER_BUMP_SPAN, GLACIER_BUMP_HEIGHT);
    }
    finish_path();
    return true;
}

// Takes stations and lap length from the file instead of measuring them, so distances on this
// track agree with the data in the file, such as its zones. Nothing is changed when the file was
// refused.
bool Circuit::load_canyon() {
    const canyon_samples::Result& file = canyon_samples::load();
    if (!file.ok) return false;
    data = file.data;
    // The same numbers are subtracted from the samples below, so adding map_offset to a route
    // point leads back to the file's coordinates. Change them together.
    map_offset = Vector3(149.47748f, 0.0f, 2.85414f);
    for (const canyon_samples::Sample& s : file.samples) {
        points.push_back(Vector3(static_cast<float>(s.x - 149.47748), static_cast<float>(s.y),
                                 static_cast<float>(s.z - 2.85414)));
        lengths.push_back(s.station);
    }
    length = file.length;
    // The closing entry: projection_on and sample_path read lengths[i + 1] for the last segment
    // too.
    lengths.push_back(length);
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i)
        tangents.push_back((points[(i + 1) % n] - points[(i + n - 1) % n]).normalized());
    build_index();
    return true;
}

// Gives the start station of each point and, through lap, the full round including the segment
// from the last point back to the first. Distances include height, so the result depends on
// whether bumps are already in place.
std::vector<double> Circuit::polyline_stations(double& lap) const {
    std::vector<double> stations;
    double run = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        stations.push_back(run);
        run += points[i].distance_to(points[(i + 1) % points.size()]);
    }
    lap = run;
    return stations;
}

// Adds a smooth hump around each station: a rounded crest, a straight ramp and a rounded toe.
// Heights are added, so overlapping bumps pile up. The offset is not wrapped round the lap, so a
// bump's centre has to lie at least half a span from the start line.
void Circuit::build_bumps(const std::vector<double>& bump_stations, double span, double height) {
    double lap = 0.0;
    // Measured once before any point is raised, so lifting one point does not shift the stations
    // of those after it.
    const std::vector<double> stations = polyline_stations(lap);
    const double toe = 8.0 * span / 66.0, crest = 1.5 * span / 66.0, half = span / 2.0;
    // This slope makes the three pieces meet in both height and steepness. With span 66 the toe is
    // 8, the crest 1.5 and half 33, so the divisor is 28.25. A height of 2.825 gives slope 0.1;
    // crest and ramp both give 2.75 at offset 1.5, and ramp and toe both give 0.4 at offset 25.
    const double slope = height / (half - toe / 2.0 - crest / 2.0);
    for (std::size_t i = 0; i < points.size(); ++i) {
        for (double s : bump_stations) {
            const double offset = std::abs(stations[i] - lap * s);
            if (offset >= half) continue;
            double h;
            if (offset < crest) h = height - slope * offset * offset / (2.0 * crest);
            else if (offset > half - toe) h = slope * (half - offset) * (half - offset) / (2.0 * toe);
            else h = slope * (half - offset - toe / 2.0);
            points[i].y += static_cast<float>(h);
        }
    }
}

// Works out a roll for each point from how sharply the road turns there, then smooths it round the
// loop. It reads the points while they are still flat and must run before finish_path.
void Circuit::build_banking() {
    const std::size_t n = points.size();
    const auto at = [&](long long i) -> const Vector3& {
        return points[static_cast<std::size_t>(math::posmod(i, static_cast<long long>(n)))];
    };
    std::vector<double> raw(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto ii = static_cast<long long>(i);
        // Looking five points to either side evens out the small direction changes between
        // neighbouring points.
        const Vector3& before = at(ii - 5);
        const Vector3& after = at(ii + 5);
        const Vector3 incoming = (points[i] - before).normalized();
        const Vector3 outgoing = (after - points[i]).normalized();
        const double turn = signed_yaw(incoming, outgoing);
        // Turn divided by half the chord approximates turn per metre; the floor of 1.0 keeps a
        // very short chord from inflating it.
        const double curvature = std::abs(turn) / std::max(1.0, before.distance_to(after) / 2.0);
        // No bank up to a curvature of 0.01 and the full 16 degrees from 0.035 on. Midway, at
        // 0.0225, it is 8 degrees. The sign of the turn chooses the side.
        raw[i] = math::sign(turn) * math::deg_to_rad(16.0) * math::smoothstep(0.01, 0.035, curvature);
    }
    // A triangular average over 21 points, done twice, so the road rolls gradually into a bend.
    // The weights run 1 to 11 and back to 1 and sum to 121, so a constant bank is left unchanged.
    for (int pass = 0; pass < 2; ++pass) {
        // The results go to a separate list, because the neighbours still to be averaged need the
        // unsmoothed values of this pass.
        std::vector<double> next(n);
        for (std::size_t i = 0; i < n; ++i) {
            double sum = 0.0;
            for (int j = -10; j <= 10; ++j)
                sum += (11 - std::abs(j)) *
                       raw[static_cast<std::size_t>(math::posmod(static_cast<long long>(i) + j, static_cast<long long>(n)))];
            next[i] = sum / 121.0;
        }
        raw = std::move(next);
    }
    banks = std::move(raw);
    // Rolling turns the road about its centreline, so one edge drops. At 16 degrees the edge at
    // 8.0 from the centre falls by about 2.2 and still stays above height 0 with the centreline at
    // 2.45.
    for (Vector3& p : points) p.y = 2.45f;
}

// Call it once, after the last change to the points. It adds to length, which has to start at 0,
// and writes one more entry to lengths than there are points, the last being the full lap.
void Circuit::finish_path() {
    const std::size_t n = points.size();
    lengths.push_back(0.0);
    for (std::size_t i = 0; i < n; ++i) {
        length += points[i].distance_to(points[(i + 1) % n]);
        lengths.push_back(length);
    }
    // The direction at a point is taken from its two neighbours, not from the segment that
    // follows, so headings change smoothly through bends. Point 0 uses the last point and point 1.
    for (std::size_t i = 0; i < n; ++i) tangents.push_back((points[(i + 1) % n] - points[(i + n - 1) % n]).normalized());
    build_index();
}

// ---------------------------------------------------------------------------------------------
// Indexes

void Circuit::build_index() {
    // Old answers belong to the old points, so the memo and the caches are emptied before anything
    // new is built.
    nearest_memo = {};
    build_station_buckets();
    candidate_cache.clear();
    candidate_order.clear();
    spatial.clear();
    query_nodes.clear();
    const std::size_t n = points.size();
    all_segments.segments.resize(n);
    all_segments.chunks.clear();
    // Segment data is kept in parallel arrays of doubles, worked out once from the float points,
    // so the search loops need no wrapping of indices.
    seg_x.assign(n, 0);
    seg_z.assign(n, 0);
    seg_vx.assign(n, 0);
    seg_vz.assign(n, 0);
    seg_len2.assign(n, 0);
    seg_inv_len2.assign(n, 0);
    seg_rx.assign(n, 0);
    seg_rz.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        all_segments.segments[i] = static_cast<int>(i);
        const Vector3& a = points[i];
        const Vector3& b = points[(i + 1) % n];
        seg_x[i] = a.x;
        seg_z[i] = a.z;
        seg_vx[i] = static_cast<double>(b.x) - a.x;
        seg_vz[i] = static_cast<double>(b.z) - a.z;
        seg_len2[i] = seg_vx[i] * seg_vx[i] + seg_vz[i] * seg_vz[i];
        // The floor keeps a zero-length segment from dividing by zero; its vector is zero as well,
        // so its projection stays at the start point.
        seg_inv_len2[i] = 1.0 / std::max(1e-9, seg_len2[i]);
        const double l = std::sqrt(seg_len2[i]);
        // The unit vector to the right in x and z: a segment heading along -z gets (1, 0). A
        // segment with no flat length keeps (0, 0) and reports a lateral of 0.
        if (l > 0.0) {
            seg_rx[i] = -seg_vz[i] / l;
            seg_rz[i] = seg_vx[i] / l;
        }
    }
    if (n == 0) return;
    all_segments.chunks = chunks_of(all_segments.segments);
    // A circuit uses either the tree or the grid of cells; with the tree, spatial stays empty.
    if (uses_tree()) {
        build_tree(all_segments.segments);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const Vector3& a = points[i];
        const Vector3& b = points[(i + 1) % n];
        // floor rather than a plain cast, which would put coordinates just below and just above 0
        // in the same cell.
        const auto ax = static_cast<long long>(std::floor(a.x / CELL)), az = static_cast<long long>(std::floor(a.z / CELL));
        const auto bx = static_cast<long long>(std::floor(b.x / CELL)), bz = static_cast<long long>(std::floor(b.z / CELL));
        // Registers the segment in the whole rectangle of cells between its ends. That may include
        // cells it does not cross, but it misses none that it does.
        for (long long x = std::min(ax, bx); x <= std::max(ax, bx); ++x)
            for (long long z = std::min(az, bz); z <= std::max(az, bz); ++z)
                spatial[CellKey{x, z}].push_back(static_cast<int>(i));
    }
}

// Builds the subtree for these segments and returns its place in query_nodes. The slot is taken
// before the children are built, so the first call gets slot 0, where nearest_tree starts.
int Circuit::build_tree(std::vector<int> segments) {
    const int index = static_cast<int>(query_nodes.size());
    query_nodes.emplace_back();
    TreeNode node;
    node.min_x = node.min_z = std::numeric_limits<double>::infinity();
    node.max_x = node.max_z = -std::numeric_limits<double>::infinity();
    for (int s : segments) {
        const auto i = static_cast<std::size_t>(s);
        for (int end = 0; end < 2; ++end) {
            // end 0 gives the segment's start and end 1 its far point.
            const double x = seg_x[i] + seg_vx[i] * end, z = seg_z[i] + seg_vz[i] * end;
            node.min_x = std::min(node.min_x, x);
            node.max_x = std::max(node.max_x, x);
            node.min_z = std::min(node.min_z, z);
            node.max_z = std::max(node.max_z, z);
        }
    }
    if (segments.size() <= 8) {
        node.segments = std::move(segments);
        query_nodes[static_cast<std::size_t>(index)] = std::move(node);
        return index;
    }
    // Splits along the longer side of the box, so the two halves overlap less and more of them can
    // be skipped in a search.
    const bool along_x = node.max_x - node.min_x > node.max_z - node.min_z;
    auto mid = [&](int s) {
        const auto i = static_cast<std::size_t>(s);
        return along_x ? seg_x[i] + seg_vx[i] * 0.5 : seg_z[i] + seg_vz[i] * 0.5;
    };
    // A stable sort on a strict ordering keeps equal midpoints in index order on every peer.
    std::stable_sort(segments.begin(), segments.end(), [&](int a, int b) { return mid(a) < mid(b); });
    // Splitting by count keeps the halves even whatever the spacing: nine segments become four and
    // five, both small enough for leaves.
    const std::size_t half = segments.size() / 2;
    std::vector<int> left(segments.begin(), segments.begin() + static_cast<std::ptrdiff_t>(half));
    std::vector<int> right(segments.begin() + static_cast<std::ptrdiff_t>(half), segments.end());
    // Stored before the recursion and completed through the index afterwards: the children grow
    // query_nodes, which can move its elements, so a reference held across these calls would
    // dangle.
    query_nodes[static_cast<std::size_t>(index)] = node;
    const int l = build_tree(std::move(left));
    const int r = build_tree(std::move(right));
    query_nodes[static_cast<std::size_t>(index)].left = l;
    query_nodes[static_cast<std::size_t>(index)].right = r;
    return index;
}

// Drops the point onto one segment, seen from above. For a segment from (0, 0) to (0, -10) and a
// point at (3, -4), t is 40 / 100 = 0.4, and lateral and gap are both 3; a point to the left would
// have a negative lateral. Beyond an open end t is clamped, so the gap can exceed the size of the
// lateral.
RouteProjection Circuit::projection_on(int segment, double x, double z, double& d2) const {
    const auto i = static_cast<std::size_t>(segment);
    const double px = x - seg_x[i], pz = z - seg_z[i];
    double t = (px * seg_vx[i] + pz * seg_vz[i]) * seg_inv_len2[i];
    t = math::clamp(t, 0.0, 1.0);
    const double ox = px - seg_vx[i] * t, oz = pz - seg_vz[i] * t;
    d2 = ox * ox + oz * oz;
    RouteProjection r;
    // The flat fraction t is applied to the stored stations, which may include climbs or come from
    // the file.
    r.distance = lengths[i] + t * (lengths[i + 1] - lengths[i]);
    r.lateral = ox * seg_rx[i] + oz * seg_rz[i];
    r.gap = std::sqrt(d2);
    return r;
}

// Cuts the list into runs of up to CHUNK entries, each with a box round its segments. begin and
// end are positions in the list, not segment numbers.
std::vector<Circuit::SegmentChunk> Circuit::chunks_of(const std::vector<int>& segments) const {
    std::vector<SegmentChunk> chunks;
    for (std::size_t begin = 0; begin < segments.size(); begin += CHUNK) {
        SegmentChunk c;
        c.begin = static_cast<int>(begin);
        c.end = static_cast<int>(std::min(segments.size(), begin + CHUNK));
        c.min_x = c.min_z = std::numeric_limits<double>::infinity();
        c.max_x = c.max_z = -std::numeric_limits<double>::infinity();
        for (int k = c.begin; k < c.end; ++k) {
            const auto i = static_cast<std::size_t>(segments[static_cast<std::size_t>(k)]);
            for (const Vector3& p : {points[i], points[(i + 1) % points.size()]}) {
                c.min_x = std::min(c.min_x, static_cast<double>(p.x));
                c.max_x = std::max(c.max_x, static_cast<double>(p.x));
                c.min_z = std::min(c.min_z, static_cast<double>(p.z));
                c.max_z = std::max(c.max_z, static_cast<double>(p.z));
            }
        }
        // A micrometre of slack: a segment's rounded distance never falls below its box's.
        c.min_x -= 1e-6;
        c.min_z -= 1e-6;
        c.max_x += 1e-6;
        c.max_z += 1e-6;
        chunks.push_back(c);
    }
    return chunks;
}

// The squared distance from (x, z) to segment i, by the same sums as projection_on.
double Circuit::segment_d2(std::size_t i, double x, double z) const {
    const double px = x - seg_x[i], pz = z - seg_z[i];
    const double t = math::clamp((px * seg_vx[i] + pz * seg_vz[i]) * seg_inv_len2[i], 0.0, 1.0);
    const double ox = px - seg_vx[i] * t, oz = pz - seg_vz[i] * t;
    return ox * ox + oz * oz;
}

RouteProjection Circuit::nearest_segments(double x, double z, const CandidateList& candidates, bool& found,
                                          double cap_d2) const {
    // The winner is the first of the list at the least squared distance, whatever order the
    // runs are searched in: the nearest run first gives a bound that skips most of the others,
    // and a tie goes to the earlier entry. The projection is worked out once, for the winner.
    const std::size_t count = candidates.chunks.size();
    // Shared scratch space kept between calls to avoid an allocation; each search overwrites it.
    chunk_bounds.resize(count);
    std::size_t nearest_chunk = 0;
    for (std::size_t c = 0; c < count; ++c) {
        const SegmentChunk& box = candidates.chunks[c];
        const double dx = std::max({box.min_x - x, 0.0, x - box.max_x});
        const double dz = std::max({box.min_z - z, 0.0, z - box.max_z});
        chunk_bounds[c] = dx * dx + dz * dz;
        if (chunk_bounds[c] < chunk_bounds[nearest_chunk]) nearest_chunk = c;
    }
    // An entry has to be strictly nearer than the cap to count. When none is, best_at stays -1 and
    // found comes back false.
    double best_d2 = cap_d2;
    int best_at = -1;
    const auto search = [&](std::size_t c) {
        const SegmentChunk& box = candidates.chunks[c];
        for (int k = box.begin; k < box.end; ++k) {
            const double d2 = segment_d2(static_cast<std::size_t>(candidates.segments[static_cast<std::size_t>(k)]), x, z);
            // The nearest run is searched out of order, so a later entry may already hold the best
            // distance; on a tie the lower position takes it over.
            if (d2 < best_d2 || (d2 == best_d2 && k < best_at)) {
                best_d2 = d2;
                best_at = k;
            }
        }
    };
    if (count > 0) search(nearest_chunk);
    // A run whose bound equals the best distance is still searched, since it may hold an earlier
    // entry at that same distance.
    for (std::size_t c = 0; c < count; ++c)
        if (c != nearest_chunk && !(chunk_bounds[c] > best_d2)) search(c);
    found = best_at >= 0;
    if (!found) return {};
    double d2 = 0.0;
    return projection_on(candidates.segments[static_cast<std::size_t>(best_at)], x, z, d2);
}

// Collects the segments registered in the cell of the point and its eight neighbours and caches
// the list for that cell. The reference is good until the entry is evicted or the index is
// rebuilt.
Circuit::CandidateList& Circuit::candidates_near(double x, double z) const {
    const CellKey cell{static_cast<long long>(std::floor(x / CELL)), static_cast<long long>(std::floor(z / CELL))};
    auto cached = candidate_cache.find(cell);
    if (cached == candidate_cache.end()) {
        CandidateList candidates;
        // A segment can be registered in several of the nine cells; this keeps it to one entry in
        // the list.
        std::vector<char> seen(points.size(), 0);
        for (long long dx = -1; dx <= 1; ++dx)
            for (long long dz = -1; dz <= 1; ++dz) {
                const auto it = spatial.find(CellKey{cell.x + dx, cell.z + dz});
                if (it == spatial.end()) continue;
                for (int s : it->second)
                    if (!seen[static_cast<std::size_t>(s)]) {
                        seen[static_cast<std::size_t>(s)] = 1;
                        candidates.segments.push_back(s);
                    }
            }
        candidates.chunks = chunks_of(candidates.segments);
        // The low corner of the cell, from which nearest_in_square works out which square a point
        // falls in.
        candidates.origin_x = static_cast<double>(cell.x) * CELL;
        candidates.origin_z = static_cast<double>(cell.z) * CELL;
        // Drops the entry that was added longest ago, however often it is used. candidate_order
        // must list the same cells as the cache, so both are changed together.
        if (candidate_cache.size() >= CANDIDATE_CACHE_LIMIT && !candidate_order.empty()) {
            candidate_cache.erase(candidate_order.front());
            candidate_order.pop_front();
        }
        cached = candidate_cache.emplace(cell, std::move(candidates)).first;
        candidate_order.push_back(cell);
    }
    return cached->second;
}

void Circuit::build_square(CandidateList& list, int sx, int sz) const {
    constexpr double SIDE = CELL / SQUARES;
    // A point is searched in the square its coordinates round into; each square is taken a
    // centimetre larger all round, so a point near an edge lies inside the square it is searched
    // in, and a millimetre of slack keeps every rounding of the distances on the safe side.
    constexpr double MARGIN = 0.01, SLACK = 0.001;
    Square& square = (*list.squares)[static_cast<std::size_t>(sx * SQUARES + sz)];
    square.positions.clear();
    square.positions.reserve(32);
    const double min_x = list.origin_x + sx * SIDE - MARGIN, max_x = list.origin_x + (sx + 1) * SIDE + MARGIN;
    const double min_z = list.origin_z + sz * SIDE - MARGIN, max_z = list.origin_z + (sz + 1) * SIDE + MARGIN;
    // No point of the square is farther than `reach` from the entry nearest its centre.
    const double cx = (min_x + max_x) / 2, cz = (min_z + max_z) / 2;
    bool found = false;
    const RouteProjection centre = nearest_segments(cx, cz, list, found);
    const double half_diagonal = std::sqrt((max_x - cx) * (max_x - cx) + (max_z - cz) * (max_z - cz));
    // Every point of the square is within half_diagonal of the centre, so the centre's nearest
    // entry is at most this far from it. With a gap of 5 and a half diagonal of 3, entries more
    // than 8.001 from the square can be left out.
    const double reach = centre.gap + half_diagonal + SLACK;
    // An entry whose box lies farther than `reach` from the square is never the nearest; whole
    // runs of entries are passed over by their own box.
    const auto gap = [&](double lo_x, double lo_z, double hi_x, double hi_z) {
        const double dx = std::max({lo_x - max_x, 0.0, min_x - hi_x});
        const double dz = std::max({lo_z - max_z, 0.0, min_z - hi_z});
        return std::sqrt(dx * dx + dz * dz);
    };
    for (const SegmentChunk& chunk : list.chunks) {
        if (found && gap(chunk.min_x, chunk.min_z, chunk.max_x, chunk.max_z) > reach) continue;
        for (int k = chunk.begin; k < chunk.end; ++k) {
            // The entry's own box is tested, not its true distance: that may keep an entry too
            // many but does not drop one that could win. Positions are added in ascending order,
            // which the tie rule of nearest_in_square needs.
            const auto i = static_cast<std::size_t>(list.segments[static_cast<std::size_t>(k)]);
            const double ex = seg_x[i] + seg_vx[i], ez = seg_z[i] + seg_vz[i];
            if (!found || gap(std::min(seg_x[i], ex), std::min(seg_z[i], ez), std::max(seg_x[i], ex), std::max(seg_z[i], ez)) <= reach)
                square.positions.push_back(k);
        }
    }
    square.built = true;
}

// Gives the same winner as nearest_segments on the same list while testing fewer entries. x and z
// must be finite, as the square's index is cast from them; nearest_legacy checks that first.
RouteProjection Circuit::nearest_in_square(double x, double z, CandidateList& candidates, bool& found) const {
    if (!candidates.squares) candidates.squares = std::make_unique<std::array<Square, SQUARES * SQUARES>>();
    constexpr double SIDE = CELL / SQUARES;
    // The square's index, clamped to the cell (truncation is the floor from 0 on).
    const auto index = [](double offset) {
        const double s = offset / SIDE;
        return s < 0.0 ? 0 : (s >= SQUARES ? SQUARES - 1 : static_cast<int>(s));
    };
    const int sx = index(x - candidates.origin_x), sz = index(z - candidates.origin_z);
    Square& square = (*candidates.squares)[static_cast<std::size_t>(sx * SQUARES + sz)];
    // Squares are filled on their first use, so those that are never asked about cost no search.
    if (!square.built) build_square(candidates, sx, sz);
    // In list order, so the first entry at the least distance wins as in nearest_segments.
    double best_d2 = std::numeric_limits<double>::infinity();
    int best_at = -1;
    for (const int k : square.positions) {
        const double d2 = segment_d2(static_cast<std::size_t>(candidates.segments[static_cast<std::size_t>(k)]), x, z);
        if (d2 < best_d2) {
            best_d2 = d2;
            best_at = k;
        }
    }
    found = best_at >= 0;
    if (!found) return {};
    double d2 = 0.0;
    return projection_on(candidates.segments[static_cast<std::size_t>(best_at)], x, z, d2);
}

RouteProjection Circuit::nearest_legacy(double x, double z) const {
    bool found = false;
    CandidateList& near = candidates_near(x, z);
    // Squares are worth building only for cells that are asked about repeatedly. If CELL_AFTER
    // were 3, the first two calls would search the whole list and the third would switch over. The
    // first test stops the count from growing after that.
    const bool busy = !near.segments.empty() && (near.asked >= CELL_AFTER || ++near.asked >= CELL_AFTER);
    RouteProjection r = busy && std::isfinite(x) && std::isfinite(z) ? nearest_in_square(x, z, near, found)
                                                                     : nearest_segments(x, z, near, found);
    // The nine cells are sure to hold everything within CELL of the point, but not beyond. At a
    // gap of CELL or more a segment outside them might be nearer, so the whole route is searched.
    if (!found || r.gap >= CELL) r = nearest_segments(x, z, all_segments, found);
    return r;
}

// A cheaper question than nearest: how near the route is, when distances from limit up need not be
// told apart. With limit 5 and the road 7 away, the cell search returns 5, but the fallback to
// nearest returns 7, so callers should treat any result of at least limit alike.
double Circuit::nearest_gap(const Vector3& point, double limit) const {
    // The cells around a point hold every segment within CELL of it, so below `limit` their
    // nearest is the route's nearest, and the search over the whole route is never needed.
    if (points.empty() || uses_tree() || !(limit <= CELL) || !std::isfinite(point.x) || !std::isfinite(point.z))
        return nearest(point).gap;
    const double x = point.x, z = point.z;
    bool found = false;
    const RouteProjection r = nearest_segments(x, z, candidates_near(x, z), found, limit * limit);
    return found ? r.gap : limit;
}

// Walks the tree depth first, skipping boxes farther away than the best segment so far. Equal
// distances go to the lowest segment number, so the answer does not depend on the order of the
// walk.
RouteProjection Circuit::nearest_tree(double x, double z) const {
    RouteProjection best;
    double best_d2 = std::numeric_limits<double>::infinity();
    int best_segment = std::numeric_limits<int>::max();
    auto rect_d2 = [&](const TreeNode& n) {
        const double dx = std::max({n.min_x - x, 0.0, x - n.max_x});
        const double dz = std::max({n.min_z - z, 0.0, z - n.max_z});
        return dx * dx + dz * dz;
    };
    std::vector<int>& stack = tree_stack;
    stack.assign(1, 0);
    while (!stack.empty()) {
        const TreeNode& node = query_nodes[static_cast<std::size_t>(stack.back())];
        stack.pop_back();
        // Tested when the node is taken off the stack, since the best distance may have shrunk
        // after it was pushed. An equal distance is not skipped, as it may hold a lower segment
        // number.
        if (rect_d2(node) > best_d2) continue;
        if (node.left >= 0) {
            const double dl = rect_d2(query_nodes[static_cast<std::size_t>(node.left)]);
            const double dr = rect_d2(query_nodes[static_cast<std::size_t>(node.right)]);
            // The nearer child is pushed last so it is searched first; on a tie the right one.
            if (dl < dr) {
                stack.push_back(node.right);
                stack.push_back(node.left);
            } else {
                stack.push_back(node.left);
                stack.push_back(node.right);
            }
            continue;
        }
        for (int s : node.segments) {
            double d2 = 0.0;
            const RouteProjection r = projection_on(s, x, z, d2);
            if (d2 < best_d2 || (d2 == best_d2 && s < best_segment)) {
                best_d2 = d2;
                best_segment = s;
                best = r;
            }
        }
    }
    return best;
}

// Finds the nearest place on the main route, ignoring the point's height, and remembers recent
// answers. An empty route gives a default projection.
RouteProjection Circuit::nearest(const Vector3& point) const {
    if (points.empty()) return {};
    std::uint32_t bx = 0, bz = 0;
    std::memcpy(&bx, &point.x, sizeof bx);
    std::memcpy(&bz, &point.z, sizeof bz);
    // The top four bits of the mixed coordinates choose the slot, and the mask keeps it inside the
    // table, which needs NEAREST_MEMO to be a power of two. Points that share a slot simply
    // replace one another.
    NearestMemo& memo = nearest_memo[((bx * 2654435761u) ^ (bz * 40503u)) >> 28 & (NEAREST_MEMO - 1)];
    // Compares bits, not values, so a hit means exactly the same input; 0.0 and -0.0 count as
    // different points and merely cost a second search.
    if (memo.used && std::memcmp(&memo.x, &point.x, sizeof bx) == 0 && std::memcmp(&memo.z, &point.z, sizeof bz) == 0)
        return memo.answer;
    memo.answer = uses_tree() ? nearest_tree(point.x, point.z) : nearest_legacy(point.x, point.z);
    memo.x = point.x;
    memo.z = point.z;
    memo.used = true;
    return memo.answer;
}

// Like nearest, but takes in the side routes. In the forest the branch wins only when strictly
// nearer, so where both are equally near the main road is reported.
RouteProjection Circuit::drive_nearest(const Vector3& point) const {
    if (selene_route) return selene_route->nearest(point);
    RouteProjection main = nearest(point);
    if (forest_route) {
        const RouteProjection b = forest_route->nearest(point);
        if (b.gap < main.gap) return b;
    }
    return main;
}

// ---------------------------------------------------------------------------------------------
// Poses

Transform3D Circuit::sample_path(double distance, double lane) const {
    const std::size_t n = points.size();
    if (n == 0 || !(length > 0.0)) return {};
    // Any finite distance is brought into one lap: on a 400 m lap, -10 becomes 390. A non-finite
    // one counts as station 0.
    const double at = math::posmod(std::isfinite(distance) ? distance : 0.0, length);
    const std::size_t lo = segment_at_station(at);
    const std::size_t next = (lo + 1) % n;
    // The floor of 0.001 guards against division by zero where two stations coincide.
    const double t = (at - lengths[lo]) / std::max(0.001, lengths[lo + 1] - lengths[lo]);
    const auto tf = static_cast<float>(t);
    Basis basis = pose_basis(tangents[lo].lerp(tangents[next], tf));
    if (!banks.empty()) {
        const double roll = math::lerp(banks[lo], banks[next], t);
        // Rolls about the pose's own backward axis, so the heading and pitch are kept and only
        // right and up turn.
        basis = Basis(basis.z(), static_cast<float>(roll)) * basis;
    }
    // The lane offset follows the rolled right axis, so on a banked road a side lane also rises or
    // drops.
    const Vector3 origin = points[lo].lerp(points[next], tf) + basis.x() * static_cast<float>(std::isfinite(lane) ? lane : 0.0);
    return {basis, origin};
}

// Finds lo with lengths[lo] <= at < lengths[lo + 1]. Where stations repeat, the last of them is
// taken.
std::size_t Circuit::segment_at_station(double at) const {
    const std::size_t n = points.size();
    // The buckets are used only if they were built for the present lengths; otherwise the binary
    // search below does the work.
    if (station_buckets_for == lengths.size() && lengths.size() == n + 1 && !station_buckets.empty() && std::isfinite(at)) {
        // The answer is the last segment whose start is at or before `at` (the first when none
        // is): from a start on either side of it, walking down then up reaches that one segment.
        const double k = std::max(0.0, at * station_scale);
        // The bucket is just a starting guess. The cap at 4e9 keeps the cast to an integer in
        // range for a huge station.
        std::size_t lo = station_buckets[std::min(station_buckets.size() - 1, static_cast<std::size_t>(std::min(k, 4e9)))];
        lo = std::min(lo, n - 1);
        while (lo > 0 && lengths[lo] > at) --lo;
        while (lo + 1 < n && lengths[lo + 1] <= at) ++lo;
        return lo;
    }
    std::size_t lo = 0, hi = n;  // lengths[lo] <= at < lengths[hi]
    // hi starts at n and its entry is never read, so a station at or past the lap end gives the
    // last segment. With lengths 0, 10, 25, 40 and at = 25, lo goes 0, 1, 2.
    while (hi - lo > 1) {
        const std::size_t mid = (lo + hi) / 2;
        if (lengths[mid] <= at) lo = mid;
        else hi = mid;
    }
    return lo;
}

// Prepares the starting guesses for segment_at_station; lengths must be complete. The fields are
// reset first, so an early return for unordered or non-finite lengths leaves the buckets switched
// off.
void Circuit::build_station_buckets() {
    station_buckets.clear();
    station_scale = 0.0;
    station_buckets_for = 0;
    const std::size_t n = points.size();
    if (n < 2 || lengths.size() != n + 1 || n >= 0xffffffffu) return;
    for (std::size_t i = 0; i < lengths.size(); ++i)
        if (!std::isfinite(lengths[i]) || (i > 0 && !(lengths[i] >= lengths[i - 1]))) return;
    const double lap = lengths[n];
    if (!(lap > 0.0)) return;
    // About one segment a bucket.
    station_scale = static_cast<double>(n) / lap;
    station_buckets.resize(n);
    std::size_t lo = 0;
    // Both bucket starts and lengths ascend, so lo only moves forward. With lengths 0, 10, 30, 70,
    // 80 the buckets start at 0, 20, 40 and 60 and hold segments 0, 1, 2 and 2.
    for (std::size_t k = 0; k < n; ++k) {
        const double start = static_cast<double>(k) / station_scale;
        while (lo + 1 < n && lengths[lo + 1] <= start) ++lo;
        station_buckets[k] = static_cast<std::uint32_t>(lo);
    }
    // Set last, as this is what marks the buckets as usable.
    station_buckets_for = lengths.size();
}

Transform3D Circuit::sample(double distance, double lane) const {
    if (selene_route) return selene_route->surface_pose(distance, lane);
    return sample_path(distance, lane);
}

// The branch flag matters only where the forest branch covers the station; elsewhere the pose
// comes from the main road.
Transform3D Circuit::drive_sample(double distance, double lane, bool branch) const {
    if (selene_route) return selene_route->sample(distance, lane, branch);
    const double at = math::posmod(distance, length);
    if (branch && forest_route && forest_route->contains(at)) return forest_route->sample(at, lane);
    return sample(at, lane);
}

// Moves a station forward by metres actually driven. On the forest branch, stations still run from
// entry to exit, but its own length differs, so metres are scaled. With entry 100, exit 160 and a
// branch of 80 m, 50 m from station 90 uses 10 m to reach the entry, and the other 40 m count as
// 30, ending at 130.
double Circuit::advance_route(double distance, double metres, bool branch) const {
    if (selene_route) return selene_route->advance(distance, metres, branch);
    if (!branch || !forest_route) return math::posmod(distance + metres, length);
    double at = math::posmod(distance, length);
    // Negative metres count as 0 with the branch chosen, while the main road above accepts them
    // and moves back.
    double left = std::max(0.0, metres);
    const double entry = forest_route->entry, exit = forest_route->exit;
    const double branch_length = std::max(1e-6, forest_route->length);
    int guard = 0;
    // Each pass goes at most to the next boundary: the entry, the exit or the lap end. The guard
    // bounds the loop when metres is huge or rounding leaves tiny steps.
    while (left > 1e-6 && guard++ < 64) {
        const bool inside = entry <= at && at < exit;
        const double ratio = inside ? (exit - entry) / branch_length : 1.0;
        const double boundary = inside ? exit : (at < entry ? entry : length);
        const double step = std::min(left, (boundary - at) / ratio);
        at += step * ratio;
        left -= step;
        // Starts the next lap from exactly 0; the tolerance catches a sum that rounding left just
        // short of the lap end.
        if (at >= length - 1e-6) at = 0.0;
    }
    return at;
}

// The frame at a point itself, without interpolation, as sample_path gives at the start of that
// segment. The index wraps, so -1 means the last point.
Basis Circuit::frame_at(int index) const {
    if (points.empty()) return {};
    const auto i = static_cast<std::size_t>(math::posmod(static_cast<long long>(index), static_cast<long long>(points.size())));
    Basis basis = pose_basis(tangents[i]);
    if (!banks.empty()) basis = Basis(basis.z(), static_cast<float>(banks[i])) * basis;
    return basis;
}

// Measures the roll from the finished pose as the angle between its right axis and a level one; it
// is positive when the right side is raised.
double Circuit::bank_at(double distance) const {
    if (banks.empty()) return 0.0;
    const Transform3D pose = sample(distance);
    const Vector3 x = pose.basis.x();
    const Vector3 flat_right = (-pose.basis.z()).cross(Vector3::up()).normalized();
    return std::atan2(static_cast<double>(x.y), static_cast<double>(x.dot(flat_right)));
}

// A smooth ground height from x and z alone; p.y is ignored, which lets build call it before the
// height is set. Results stay between -1.5 and 19.5.
double Circuit::lunar_height(const Vector3& p) {
    return 9.0 + 6.0 * std::sin(p.x / 72.0) + 4.5 * std::cos(p.z / 58.0);
}

}  // namespace velkstra::game
