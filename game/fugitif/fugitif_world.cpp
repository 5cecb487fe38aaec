/*
 * Sets up the course's ground, scenery and walls, then tells pursuers which point to steer for. On
 * the docks the colliders are turned into flat rectangles, the rectangles into a grid of blocked
 * cells, and the grid is searched with A* between the cells nearest to pursuer and target.
 * Elsewhere the steering point is read off the route itself. build has to run before the queries,
 * which are const but share a mutable path cache and search scratch.
 */
#include "game/fugitif/fugitif_world.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "engine/math/mathf.hpp"
#include "engine/physics/collision_object3d.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "engine/physics/shape3d.hpp"
#include "game/fugitif/fugitif_config.hpp"
#include "game/fugitif/fugitif_track.hpp"
#include "game/models/solid_kit.hpp"
#include "game/world/decor_kit.hpp"
#include "game/world/docks_ground.hpp"
#include "game/world/docks_scenery.hpp"
#include "game/world/solid_shapes.hpp"
#include "game/world/world_looks.hpp"
#include "game/world/props.hpp"
#include "game/world/world_builder.hpp"

namespace velkstra::game {
namespace {

namespace cfg = fugitif_config;

Vector3 vec(double x, double y, double z) { return Vector3(float(x), float(y), float(z)); }

// Moves a node outwards from the field's centre and leaves its height alone. The scale is
// multiplied on the right of the basis, so a mesh stretches along its own x and z axes, whichever
// way it is turned.
void spread(Node3D& node, bool scale_mesh) {
    Transform3D t = node.transform();
    const float s = float(cfg::ROAD_SCALE);
    t.origin.x *= s;
    t.origin.z *= s;
    if (scale_mesh) t.basis = t.basis * Basis::from_scale(Vector3(s, 1.0f, s));
    node.set_transform(t);
}

void mark_obstacles(WorldHost& host) {
    for (StaticBody3D* body : host.solid_objects)
        if (body) body->set_meta("fugitif_obstacle", true);
}

// Footprints of the box and cylinder colliders under a node, grown by 2 m.
void footprints(const Node& node, std::vector<Rect2>& out) {
    for (const auto& child : node.children()) {
        if (const auto* cs = dynamic_cast<const CollisionShape3D*>(child.get()); cs && cs->shape()) {
            Vector3 s;
            if (auto box = std::dynamic_pointer_cast<BoxShape3D>(cs->shape())) s = box->size();
            else if (auto cyl = std::dynamic_pointer_cast<CylinderShape3D>(cs->shape()))
                s = Vector3(cyl->radius() * 2, cyl->height(), cyl->radius() * 2);
            else {
                // Other shapes add no rectangle themselves, but their children are still searched.
                footprints(*child, out);
                continue;
            }
            const Transform3D g = cs->global_transform();
            // The half extents of the turned shape along world x and z, plus the margin. A box 4
            // by 2 m under a quarter turn has X.x = 0 and Z.x = 1, so ex = 2 / 2 + 2 = 3 and ez =
            // 4 / 2 + 2 = 4, a rectangle of 6 by 8 m.
            const Vector3 X = g.basis.x(), Z = g.basis.z();
            const double ex = (std::abs(X.x) * s.x + std::abs(Z.x) * s.z) / 2 + 2.0;
            const double ez = (std::abs(X.z) * s.x + std::abs(Z.z) * s.z) / 2 + 2.0;
            out.emplace_back(float(g.origin.x - ex), float(g.origin.z - ez), float(2 * ex), float(2 * ez));
        }
        footprints(*child, out);
    }
}

}  // namespace

// Rect2 is two-dimensional: its y carries world z throughout this class.
bool FugitifWorld::contains(const Rect2& r, double x, double z) {
    return x >= r.position.x && x < r.position.x + r.size.x && z >= r.position.y && z < r.position.y + r.size.y;
}

bool FugitifWorld::build(WorldHost& host, const FugitifTrack& track, const std::vector<Transform3D>& start_boxes) {
    // Only the address is kept, so the track has to outlive this object's navigation queries.
    circuit = &track;
    if (!host.arena) return false;
    host.circuit = &track;
    host.track_id = track.track_id;
    if (track.track_id != Circuit::DOCKS) {
        world_builder::build(host);
        mark_obstacles(host);
        return host.ground != nullptr;
    }
    build_docks(host, start_boxes);
    return host.ground != nullptr;
}

// The order matters: King scenery is placed and spread first, then ground and road are laid to the
// wide route, then the decor kit is added and moved, and the obstacles are read last, from
// colliders in their final places.
void FugitifWorld::build_docks(WorldHost& host, const std::vector<Transform3D>& start_boxes) {
    auto ground = std::make_unique<StaticBody3D>("DocksDuelGround");
    ground->set_collision_layer(1);
    host.ground = host.arena->add(std::move(ground));

    // The harbour is laid out along the King docks route, then spread to the Fugitif one.
    const std::unique_ptr<Circuit> king = Circuit::create(Circuit::DOCKS);
    // A copy that shares the course node but carries the King route, so decorate places things
    // along the narrow road. Its solid_objects list is separate and has to be copied back by hand.
    WorldHost harbour = host;
    harbour.circuit = king.get();
    harbour.track_id = Circuit::DOCKS;
    docks_scenery::decorate(harbour);
    DocksLooks& looks = host.looks->docks();
    for (const auto& child : host.arena->children()) {
        auto* node = dynamic_cast<Node3D*>(child.get());
        if (!node || node == host.ground) continue;
        spread(*node, looks.stretches(*node));
    }
    host.solid_objects = harbour.solid_objects;
    // Ground and road follow the spread route already, so they come after the loop above, which
    // would scale whatever they hang on the course node a second time.
    lay_docks_ground(host);
    looks.duel_road(host, start_boxes);

    // Remembers where the decor kit's nodes will start, so the loop below leaves the scenery that
    // is already spread where it is.
    const std::size_t before = host.arena->child_count();
    harbour.solid_objects = host.solid_objects;
    decor_kit::decorate(harbour);
    host.solid_objects = harbour.solid_objects;
    for (std::size_t k = before; k < std::size_t(host.arena->child_count()); ++k) {
        auto* node = dynamic_cast<Node3D*>(host.arena->child(int(k)));
        if (!node || node->name().rfind("DecorKit_", 0) != 0) continue;
        Transform3D t = node->transform();
        // The basis is rebuilt from the heading of the node's z axis alone, which drops tilt and
        // scale, and the node is set at height 0. The gantry's widening has to follow, or it would
        // be lost with the old basis.
        const Vector3 f = t.basis.z();
        t.basis = Basis::from_yaw(std::atan2(f.x, f.z));
        t.origin = vec(t.origin.x * cfg::ROAD_SCALE, 0.0, t.origin.z * cfg::ROAD_SCALE);
        if (node->name() == "DecorKit_docks_gantry") t.basis = t.basis * Basis::from_scale(vec(1.38, 1, 1));
        node->set_transform(t);
    }
    build_walls(host);
    collect_obstacles(host);
    fill_grid();
    looks.duel_merge(host);
}

void FugitifWorld::lay_docks_ground(WorldHost& host) {
    // The harbour's own smaller gravel floor goes; this field replaces it.
    host.looks->docks().clear_quay_floor(host);
    // The colliders are gathered first because removing a child while walking the child list would
    // upset the loop.
    std::vector<Node*> doomed;
    for (const auto& child : host.ground->children())
        if (dynamic_cast<CollisionShape3D*>(child.get())) doomed.push_back(child.get());
    for (Node* n : doomed) host.ground->remove_child(n);

    // Points stand 2 m apart, so 176 by 127 of them reach from -175 to 175 in x and from -126 to
    // 126 in z.
    constexpr int NX = 176, NZ = 127;
    const float inv = float(1.0 / cfg::ROAD_SCALE);
    RouteMesh grid;
    for (int k = 0; k < NZ; ++k)
        for (int i = 0; i < NX; ++i) {
            const double x = -175.0 + 2.0 * i, z = -126.0 + 2.0 * k;
            double y = 0.0;
            // Heights are asked for only in this middle rectangle; beyond it the field stays at 0
            // and the route search is skipped. height_at is given King measures, so position and
            // gap are both divided by ROAD_SCALE, while the height it returns is used unscaled.
            if (std::abs(x) < 42.0 && std::abs(z) < 35.0) {
                const double gap = circuit->nearest(vec(x, 0, z)).gap;
                y = docks_ground::height_at(Vector2(float(x) * inv, float(z) * inv), gap * inv);
            }
            grid.vertices.push_back(vec(x, y, z));
            grid.uvs.emplace_back(float(x), float(z));
        }
    auto at = [](int i, int k) { return std::uint32_t(k * NX + i); };
    for (int k = 0; k + 1 < NZ; ++k)
        for (int i = 0; i + 1 < NX; ++i) {
            // Wound to face up.
            grid.indices.insert(grid.indices.end(), {at(i, k), at(i, k + 1), at(i + 1, k)});
            grid.indices.insert(grid.indices.end(), {at(i + 1, k), at(i, k + 1), at(i + 1, k + 1)});
        }
    host.looks->docks().duel_gravel(host, grid);
    host.ground->emplace_child<CollisionShape3D>("DocksDuelGroundCollider", ConcavePolygonShape3D::make(solid_shapes::faces(grid)));
}

// Each body carries one long and one short wall, meeting in a corner: side -1 takes z = -124 and x
// = -173, side 1 the opposite pair. The outermost grid points, at x = ±172 and z = ±122, lie just
// inside them.
void FugitifWorld::build_walls(WorldHost& host) {
    for (int side : {-1, 1}) {
        auto made = std::make_unique<StaticBody3D>("DocksBoundary" + std::to_string(side));
        made->set_meta("fugitif_obstacle", true);
        StaticBody3D* wall = host.arena->add(std::move(made));
        DocksLooks& looks = host.looks->docks();
        looks.duel_wall(host, *wall, vec(348, 0.8, 0.65), vec(0, 0.4, 124 * side));
        solid_box(wall, vec(348, 0.8, 0.65), vec(0, 0.4, 124 * side));
        looks.duel_wall(host, *wall, vec(0.65, 0.8, 248), vec(173 * side, 0.4, 0));
        solid_box(wall, vec(0.65, 0.8, 248), vec(173 * side, 0.4, 0));
        looks.duel_wall_caps(host, *wall, side);
    }
}

// Starts the list over with the basin, whose rectangle gets no margin, and adds the footprints of
// the solid objects.
void FugitifWorld::collect_obstacles(WorldHost& host) {
    obstacles.clear();
    obstacles.emplace_back(-35.0f, -14.0f, 70.0f, 28.0f);  // the inner harbour basin
    for (StaticBody3D* body : host.solid_objects) {
        if (!body) continue;
        body->set_meta("fugitif_obstacle", true);
        footprints(*body, obstacles);
    }
}

// Tests the cell's point, not its whole 4 m square, which is why footprints carry a margin. The
// basin alone blocks columns 35 to 51 (x from -32 to 32) and rows 27 to 33 (z from -14 to 10); row
// 34 at z = 14 falls on the open upper edge and stays free.
void FugitifWorld::fill_grid() {
    paths_.clear();  // found on the grid this replaces
    solid.assign(std::size_t(COLUMNS) * ROWS, false);
    for (int j = 0; j < ROWS; ++j)
        for (int i = 0; i < COLUMNS; ++i) {
            const Vector3 p = cell_point({i, j});
            for (const Rect2& r : obstacles)
                if (contains(r, p.x, p.z)) {
                    solid[std::size_t(j) * COLUMNS + i] = true;
                    break;
                }
        }
}

// Cells off the grid count as blocked, which also guards the index below. Before any grid is
// filled, cells within the bounds count as free.
bool FugitifWorld::free(Cell c) const {
    if (c.i < 0 || c.j < 0 || c.i >= COLUMNS || c.j >= ROWS) return false;
    return solid.empty() || !solid[std::size_t(c.j) * COLUMNS + c.i];
}

Vector3 FugitifWorld::cell_point(Cell c) { return vec(ORIGIN_X + CELL * c.i, 0, ORIGIN_Z + CELL * c.j); }

FugitifWorld::Cell FugitifWorld::nearest_cell(const Vector3& point) const {
    Cell p{int(std::round((point.x - ORIGIN_X) / CELL)), int(std::round((point.z - ORIGIN_Z) / CELL))};
    p.i = std::clamp(p.i, 0, COLUMNS - 1);
    p.j = std::clamp(p.j, 0, ROWS - 1);
    if (free(p)) return p;
    // Widens a square up to 19 cells and takes the first free cell in scan order, lowest dx and
    // then lowest dz, which need not be the closest. With only the basin blocked, the point (0, 0)
    // rounds to cell (43, 31) and yields (40, 34) at radius 3.
    for (int radius = 1; radius <= 19; ++radius)
        for (int dx = -radius; dx <= radius; ++dx)
            for (int dz = -radius; dz <= radius; ++dz)
                if (free({p.i + dx, p.j + dz})) return {p.i + dx, p.j + dz};
    // Nothing free was found, so a blocked cell goes back; a path to it from another cell then
    // fails.
    return p;
}

std::optional<std::vector<FugitifWorld::Cell>> FugitifWorld::path(Cell a, Cell b) const {
    if (a == b) return std::vector<Cell>{a};
    // The cache is emptied whole when full, which bounds its size and costs only repeated
    // searches.
    if (paths_.size() >= PATH_CACHE_LIMIT) paths_.clear();
    // Each cell packs into 32 bits, column above row, so a and b fill the 64-bit key without
    // overlapping. The direction counts: a to b and b to a are separate entries. Failed searches
    // are stored as well.
    const auto key = [](Cell c) { return std::uint64_t(std::uint16_t(c.i)) << 16 | std::uint16_t(c.j); };
    const std::uint64_t id = key(a) << 32 | key(b);
    if (const auto found = paths_.find(id); found != paths_.end()) return found->second;
    return paths_.emplace(id, search_path(a, b)).first->second;
}

// A* over the grid, eight neighbours, no corner cutting.
std::optional<std::vector<FugitifWorld::Cell>> FugitifWorld::search_path(Cell a, Cell b) const {
    const int n = COLUMNS * ROWS;
    auto index = [](Cell c) { return c.j * COLUMNS + c.i; };
    PathScratch& w = scratch_;
    // Runs on first use and before the counter would wrap. Stamps are zeroed and live searches
    // count from 1, so an old entry cannot pass for a current one.
    if (w.stamp.size() != std::size_t(n) || w.search == std::numeric_limits<unsigned>::max()) {
        w.cost.assign(std::size_t(n), 0.0);
        w.from.assign(std::size_t(n), -1);
        w.stamp.assign(std::size_t(n), 0);
        w.closed.assign(std::size_t(n), 0);
        w.search = 0;
    }
    const unsigned search = ++w.search;
    auto cost = [&](int k) { return w.stamp[std::size_t(k)] == search ? w.cost[std::size_t(k)] : 1e300; };
    auto closed = [&](int k) { return w.closed[std::size_t(k)] == search; };
    // The straight-line distance is never longer than a way along the grid, so the first time b
    // leaves the heap its path is a shortest one.
    auto estimate = [&](Cell c) { return std::hypot(double(c.i - b.i), double(c.j - b.j)) * CELL; };
    using Entry = std::pair<double, int>;
    // A binary heap worked exactly as std::priority_queue works its container.
    std::vector<Entry>& open = w.open;
    open.clear();
    const auto push = [&](Entry e) {
        open.push_back(e);
        std::push_heap(open.begin(), open.end(), std::greater<>());
    };
    // The start is entered without asking whether it is free, so a search can lead out of a
    // blocked cell.
    w.stamp[std::size_t(index(a))] = search;
    w.cost[std::size_t(index(a))] = 0;
    w.from[std::size_t(index(a))] = -1;
    push({estimate(a), index(a)});
    while (!open.empty()) {
        const int at = open.front().second;
        std::pop_heap(open.begin(), open.end(), std::greater<>());
        open.pop_back();
        // A cell is pushed again whenever a cheaper way to it turns up; the dearer entries left in
        // the heap are dropped here.
        if (closed(at)) continue;
        w.closed[std::size_t(at)] = search;
        const Cell c{at % COLUMNS, at / COLUMNS};
        if (c == b) break;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dz = -1; dz <= 1; ++dz) {
                if (!dx && !dz) continue;
                const Cell next{c.i + dx, c.j + dz};
                if (!free(next)) continue;
                // A diagonal step needs both cells beside it free, or the path would clip an
                // obstacle's corner.
                if (dx && dz && (!free({c.i + dx, c.j}) || !free({c.i, c.j + dz}))) continue;
                const double step = (dx && dz ? std::sqrt(2.0) : 1.0) * CELL;
                const int k = index(next);
                if (cost(at) + step < cost(k)) {
                    w.stamp[std::size_t(k)] = search;
                    w.cost[std::size_t(k)] = cost(at) + step;
                    w.from[std::size_t(k)] = at;
                    push({w.cost[std::size_t(k)] + estimate(next), k});
                }
            }
    }
    // b is closed before the loop breaks, so an open b means the heap ran dry without reaching it.
    if (!closed(index(b))) return std::nullopt;
    std::vector<Cell> out;
    for (int at = index(b); at >= 0; at = w.from[std::size_t(at)]) out.push_back({at % COLUMNS, at / COLUMNS});
    std::reverse(out.begin(), out.end());
    return out;
}

Vector3 FugitifWorld::navigation_target(const Vector3& from, const Vector3& to) const {
    if (!circuit || circuit->track_id != Circuit::DOCKS) return course_target(from, to);
    const auto cells = path(nearest_cell(from), nearest_cell(to));
    // With no path the pursuer's own position is returned, not a line through the obstacles.
    if (!cells) return from;
    if (cells->size() == 1) return to;
    const Vector3 flat(from.x, 0, from.z);
    // Skips the pursuer's own cell and takes the first cell point more than LOOKAHEAD away. From a
    // cell point along a straight row, the next one at 4 m is passed over and the one at 8 m is
    // chosen. If the whole path is nearer than that, the target itself is returned.
    for (std::size_t k = 1; k < cells->size(); ++k) {
        const Vector3 p = cell_point((*cells)[k]);
        if (p.distance_to(flat) > LOOKAHEAD) return p;
    }
    return to;
}

Vector3 FugitifWorld::course_target(const Vector3& from, const Vector3& to) const {
    if (!circuit) return to;
    const RouteProjection a = circuit->nearest(from), b = circuit->nearest(to);
    const double lap = circuit->length;
    double d = b.distance - a.distance;
    // Folds the difference into half a lap either way, so the shorter direction wins. On a 400 m
    // lap, from 390 to 10 gives d = -380, which becomes 20: forwards across the line.
    if (lap > 0) d = math::posmod(d + lap / 2, lap) - lap / 2;
    if (std::abs(d) < 18.0 && a.gap <= circuit->half_width && b.gap <= circuit->half_width) return to;
    // Off the road, the pursuer first heads back to the route's centre at its own station, before
    // following it.
    if (a.gap > circuit->half_width) return circuit->sample(a.distance).origin;
    // Aims at most 14 m along the route, backwards when d is negative.
    return circuit->sample(a.distance + (d < 0 ? -1 : 1) * std::min(std::abs(d), 14.0)).origin;
}

}  // namespace velkstra::game
