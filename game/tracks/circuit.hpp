// Route model of one King track: a closed centre line with its stations (metres along the lap),
// tangents, optional bank angles, half width, title and world bounds, two spatial indexes, and
// every query the game asks of a route: projection of a point (RouteProjection), the pose at a
// station and lateral offset, branch-aware poses and advances, the natural ground beside the
// road, the surface under a point (SurfaceSample) and road-shaped meshes (ribbons).
//
// No randomness and no clock: every peer builds exactly the same geometry from the track id and
// the three update flags. Poses have X to the right of the direction of travel, Y up and Z
// backwards; the origin lies on the road surface. Every station query wraps its argument onto
// [0, length).
//
// On the forest the circuit owns the shortcut branch (ForestRoute), on the moon base the
// split-carriageway route (SeleneRoute), and hands its branch-aware queries to them.
//
// The canyon's centre line comes from `assets/tracks/canyon.json`; when that file is missing or
// malformed the canyon cannot be built (create returns null and track_available(2) is false).
//
// Not thread-safe: `nearest` on the grid tracks fills a candidate cache.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/record.hpp"
#include "engine/math/rect2.hpp"
#include "engine/math/transform3d.hpp"
#include "game/tracks/route_types.hpp"

namespace velkstra::game {

class ForestRoute;
class SeleneRoute;

class Circuit {
public:
    static constexpr int DOCKS = 0, QUARRY = 1, CANYON = 2, MOON_BASE = 3, GLACIER = 4, FOREST = 5;
    static constexpr int TRACK_COUNT = 6;
    static constexpr double CELL = 24.0;
    static constexpr std::size_t CANDIDATE_CACHE_LIMIT = 256;
    static constexpr double BUMP_SPAN = 66.0, BUMP_HEIGHT = 6.0;
    static constexpr double FOREST_BUMP_SPAN = 44.0, FOREST_BUMP_HEIGHT = 4.0;
    static constexpr double GLACIER_BUMP_SPACING = 150.0, GLACIER_BUMP_SPAN = 18.0, GLACIER_BUMP_HEIGHT = 0.85;
    static const std::array<double, 2> BUMP_STATIONS;
    static const std::array<double, 2> FOREST_BUMP_STATIONS;
    static const std::array<const char*, TRACK_COUNT> TITLES;

    // The route of track `id` (clamped to 0-5); null only for the canyon when its sample file is
    // unusable (the reason is logged once).
    static std::unique_ptr<Circuit> create(int id = 0, bool updated_forest = true, bool updated_glacier = true,
                                           bool updated_forest_route = true);
    // False only for the canyon without a usable sample file; ids outside 0-5 are not tracks.
    static bool track_available(int id);
    // A track id as a profile may hold it: 0-5 and available, else 0.
    static int clean_track(int id);

    virtual ~Circuit();
    Circuit(const Circuit&) = delete;
    Circuit& operator=(const Circuit&) = delete;

    int track_id = 0;
    std::string title;
    std::vector<Vector3> points;
    std::vector<double> lengths;  // n + 1 stations; the last equals `length`
    double length = 0.0;
    std::vector<Vector3> tangents;
    std::vector<double> banks;    // empty: no banking
    double half_width = 8.0;
    Rect2 bounds;                 // x and z: min <= c < min + size
    Record data = Record::object();  // the parsed canyon file on the canyon
    Vector3 map_offset;
    std::unique_ptr<ForestRoute> forest_route;
    std::unique_ptr<SeleneRoute> selene_route;
    bool forest_update = true;
    bool glacier_update = true;
    bool forest_local_update = true;
    bool quarry_scenery_update = true;  // read by the worlds, not by the circuit
    std::vector<double> glacier_bump_stations;

    bool inside_bounds(const Vector3& point) const;

    RouteProjection nearest(const Vector3& point) const;
    // nearest(point).gap where it is below `limit` (at most CELL), else a value of at least
    // `limit`: a rule that stops changing past some distance need not find a far road exactly.
    double nearest_gap(const Vector3& point, double limit) const;
    RouteProjection drive_nearest(const Vector3& point) const;
    Transform3D sample(double distance, double lane = 0.0) const;
    Transform3D sample_path(double distance, double lane = 0.0) const;
    Transform3D drive_sample(double distance, double lane = 0.0, bool branch = false) const;
    double advance_route(double distance, double metres, bool branch = false) const;
    Basis frame_at(int index) const;
    double bank_at(double distance) const;
    double terrain_height(const Vector3& point) const;
    static double lunar_height(const Vector3& point);
    SurfaceSample surface_at(const Vector3& point) const;
    RouteMesh ribbon(double inner, double outer, double height, double start_distance = 0.0,
                     double end_distance = std::numeric_limits<double>::infinity()) const;

    // Recomputes lengths, length and tangents from the points (appending: a subclass that moves
    // the points first empties lengths, tangents and banks and zeroes length), then the indexes.
    void finish_path();
    void build_index();

    // The closed polyline's flat stations (points at their current heights) and its lap.
    std::vector<double> polyline_stations(double& lap) const;

protected:
    Circuit() = default;
    // Builds track `id` into this object; false only for a canyon without usable samples.
    bool build(int id, bool updated_forest, bool updated_glacier, bool updated_forest_route);

private:
    struct TreeNode {
        double min_x = 0, min_z = 0, max_x = 0, max_z = 0;
        int left = -1, right = -1;
        std::vector<int> segments;  // leaves only
    };
    struct CellKey {
        long long x, z;
        bool operator==(const CellKey&) const = default;
    };
    struct CellHash {
        std::size_t operator()(const CellKey& k) const {
            return std::hash<long long>()(k.x * 73856093LL ^ k.z * 19349663LL);
        }
    };

    bool uses_tree() const { return track_id == QUARRY || track_id == MOON_BASE || track_id == FOREST; }
    RouteProjection nearest_legacy(double x, double z) const;
    RouteProjection nearest_tree(double x, double z) const;
    // A run of consecutive entries of a candidate list and the box of their end points, so a
    // search skips whole runs that lie farther than the best segment found so far.
    struct SegmentChunk {
        double min_x = 0, min_z = 0, max_x = 0, max_z = 0;
        int begin = 0, end = 0;
    };
    // A cell asked about often (from its CELL_AFTER-th question on: the terrain asks a few
    // hundred times a cell while the world is built, the cars and the trailer every step) also
    // keeps, for each square of a SQUARES × SQUARES split of it, once that square is asked about,
    // the positions in `segments` (in list order) of the entries that can be nearest to a point
    // of that square: the others lie farther from the whole square than the entry nearest its
    // centre can be from any of its points. The route's whole list has no squares.
    static constexpr int SQUARES = 8;
    static constexpr int CELL_AFTER = 600;
    struct Square {
        bool built = false;
        std::vector<int> positions;
    };
    struct CandidateList {
        std::vector<int> segments;
        std::vector<SegmentChunk> chunks;
        int asked = 0;
        double origin_x = 0.0, origin_z = 0.0;  // the cell's low corner
        std::unique_ptr<std::array<Square, SQUARES * SQUARES>> squares;  // made once the cell is busy
    };
    static constexpr int CHUNK = 8;
    std::vector<SegmentChunk> chunks_of(const std::vector<int>& segments) const;
    double segment_d2(std::size_t i, double x, double z) const;
    // Nothing at or beyond `cap_d2` counts as found.
    RouteProjection nearest_segments(double x, double z, const CandidateList& candidates, bool& found,
                                     double cap_d2 = std::numeric_limits<double>::infinity()) const;
    CandidateList& candidates_near(double x, double z) const;
    void build_square(CandidateList& list, int sx, int sz) const;
    // nearest_segments over a busy cell's list for a finite point, searching only the point's
    // square.
    RouteProjection nearest_in_square(double x, double z, CandidateList& candidates, bool& found) const;
    RouteProjection projection_on(int segment, double x, double z, double& d2) const;
    int build_tree(std::vector<int> segments);
    void build_banking();
    void build_bumps(const std::vector<double>& stations, double span, double height);
    bool load_canyon();

    // Per segment, horizontal.
    std::vector<double> seg_x, seg_z, seg_vx, seg_vz, seg_len2, seg_inv_len2, seg_rx, seg_rz;
    CandidateList all_segments;
    std::unordered_map<CellKey, std::vector<int>, CellHash> spatial;
    mutable std::unordered_map<CellKey, CandidateList, CellHash> candidate_cache;
    mutable std::deque<CellKey> candidate_order;
    std::vector<TreeNode> query_nodes;
    // The last answers of `nearest`, by the point's bits: within a step the rescue, the road
    // memory and the bots ask about the same car positions. Emptied with the index.
    struct NearestMemo {
        float x = 0.0f, z = 0.0f;
        bool used = false;
        RouteProjection answer;
    };
    static constexpr std::size_t NEAREST_MEMO = 16;
    mutable std::array<NearestMemo, NEAREST_MEMO> nearest_memo{};
    // For the station of a pose: station_buckets[k] is the last segment starting at or before
    // k / station_scale metres, so a query starts a segment or two before its answer instead of
    // bisecting the whole list. Made with the index for the `lengths` of that moment (their
    // count is kept); empty where those are not ascending finite numbers.
    std::vector<std::uint32_t> station_buckets;
    double station_scale = 0.0;
    std::size_t station_buckets_for = 0;
    void build_station_buckets();
    std::size_t segment_at_station(double at) const;
    mutable std::vector<int> tree_stack;      // nearest_tree's walk, kept to spare an allocation a query
    mutable std::vector<double> chunk_bounds;  // nearest_segments' lower bounds, likewise
};

}  // namespace velkstra::game
