// FugitifWorld: builds a Fugitif course into the match's course node and then answers the
// pursuers' navigation. The docks (track 0) are the King harbour spread by ROAD_SCALE around the
// wider Fugitif route, on a 350 × 252 m gravel field with three low mounds, closed by two boundary
// walls, with an obstacle map and a 4 m A* grid; tracks 1 to 5 are the King world builders over
// the course route, with navigation along the route.
//
// The colliders are built in code whether or not anyone watches (the host's looks only add
// pictures), so a headless round drives on exactly the colliders a window shows. Nothing here is
// random. The grid and the obstacles never change after `build`; the rigs and pursuers are not
// obstacles. A cell (i, j) stands for the point (−172 + 4i, −122 + 4j).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/math/rect2.hpp"
#include "engine/math/vector3.hpp"
#include "game/world/world_host.hpp"

namespace velkstra::game {

class FugitifTrack;

class FugitifWorld {
public:
    static constexpr int COLUMNS = 87, ROWS = 62;
    static constexpr double CELL = 4.0;
    static constexpr double ORIGIN_X = -172.0, ORIGIN_Z = -122.0;
    static constexpr double LOOKAHEAD = 7.5;

    struct Cell {
        int i = 0, j = 0;
        bool operator==(const Cell&) const = default;
    };

    const FugitifTrack* circuit = nullptr;
    std::vector<Rect2> obstacles;
    std::vector<bool> solid;  // COLUMNS × ROWS, row-major by j; written by fill_grid only

    // Builds the course of the host's track into `host.arena`; sets `host.ground` and fills
    // `host.solid_objects`. `start_boxes` are the pursuers' start poses the docks paint boxes at.
    // False without a course node, or when the course laid no ground.
    bool build(WorldHost& host, const FugitifTrack& track, const std::vector<Transform3D>& start_boxes = {});

    // The obstacle test of the grid: lower edges inside, upper ones outside.
    static bool contains(const Rect2& r, double x, double z);
    // Marks the grid cells whose points lie in an obstacle.
    void fill_grid();
    bool free(Cell c) const;
    Cell nearest_cell(const Vector3& point) const;
    // Grid cells from a to b (both included), nothing when no path exists.
    std::optional<std::vector<Cell>> path(Cell a, Cell b) const;
    static Vector3 cell_point(Cell c);

    // Where a pursuer at `from` heading for `to` should steer now.
    Vector3 navigation_target(const Vector3& from, const Vector3& to) const;
    // The same along the route (tracks 1 to 5).
    Vector3 course_target(const Vector3& from, const Vector3& to) const;

private:
    void build_docks(WorldHost& host, const std::vector<Transform3D>& start_boxes);
    void lay_docks_ground(WorldHost& host);
    void build_walls(WorldHost& host);
    void collect_obstacles(WorldHost& host);
    std::optional<std::vector<Cell>> search_path(Cell a, Cell b) const;

    // The search's working arrays, kept between searches: an entry counts only when stamped with
    // the current search's number, so nothing is cleared or allocated per search.
    struct PathScratch {
        std::vector<double> cost;
        std::vector<int> from;
        std::vector<unsigned> stamp, closed;
        std::vector<std::pair<double, int>> open;
        unsigned search = 0;
    };
    mutable PathScratch scratch_;
    static constexpr std::size_t PATH_CACHE_LIMIT = 4096;
    // Paths already found on the grid `fill_grid` made (it empties them): eight pursuers ask
    // again and again between the same cells.
    mutable std::unordered_map<std::uint64_t, std::optional<std::vector<Cell>>> paths_;
};

}  // namespace velkstra::game
