/*
 * Builds the forest track's world: floor, road, trees, ferns, log piles, sponsor boards, route
 * markers, undergrowth and the finish gate. The steps depend on each other through shared lists.
 * Sponsor positions are reserved first so that trees keep away from them, and the planted trees
 * then decide whether a log pile has room. Scattered items come from seeded generators, so the
 * same circuit gives the same forest, and the order and number of draws is part of the layout.
 * Solid props are noted as they are made and published as markers near the end.
 */
#include "game/world/forest_world.hpp"

#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <tuple>

#include "engine/core/random.hpp"
#include "engine/physics/collision_object3d.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "game/tracks/circuit.hpp"
#include "game/tracks/forest_route.hpp"
#include "game/models/solid_kit.hpp"
#include "game/world/props.hpp"
#include "game/world/world_host.hpp"
#include "game/world/world_looks.hpp"
#include "game/world/world_math.hpp"

namespace velkstra::game::forest_world {

namespace {

constexpr double PI = std::numbers::pi;
Record vec_record(const Vector3& v) { return Record::array({v.x, v.y, v.z}); }

// Holds the state of one build. The rng member feeds trees, belts and ferns in turn, so an extra
// draw in one step moves what is drawn after it, except where belts() cuts the chain. The branch
// is null when the circuit has no forest route, and each use checks for that.
class Builder {
public:
    explicit Builder(WorldHost& h)
        : host(h), looks(h.looks->forest()), c(*h.circuit), arena(h.arena),
          branch(h.circuit->forest_route.get()), rng(26092605) {}

    void build() {
        host.ground = arena->emplace_child<StaticBody3D>("Ground");
        looks.floor(host);
        solid_box(host.ground, v3(1300, 1, 1200), v3(0, -0.5, 0));
        looks.road(host);
        if (c.forest_update) build_bump_ground();
        if (branch != nullptr) {
            looks.branch_road(host, branch->ribbon());
            set_marker(host, "forest_branch",
                       Record{{"width", 2 * ForestRoute::HALF_WIDTH}, {"entry", branch->entry}, {"exit", branch->exit}});
        }
        const double L = c.length;
        // Reserves the eight board positions before any tree is planted; safe() reads them. The
        // station and side formulas must match the advertising() calls below, or trees would clear
        // the wrong places. A board refused later still keeps its spot free.
        for (int i = 0; i < 8; ++i)
            sponsor_spots.push_back(c.sample(45 + i * L / 8, (c.half_width + 9.0) * (i % 2 == 0 ? 1 : -1)).origin);
        trees_step();
        belts();
        ferns();
        // Runs after the trees, because safe() turns a pile away when a trunk is within 12.5 m.
        for (double station : {160.0, 440.0, 710.0, 970.0}) log_pile(station);
        for (int i = 0; i < 8; ++i) advertising(45 + i * L / 8, i % 2 == 0 ? 1 : -1, i + 1);
        markers();
        undergrowth();
        finish_gate();
        looks.start_marks(host);

        set_marker(host, "forest_scenery", true);
        set_marker(host, "interior_open", true);
        Record records = Record::array();
        for (const PropPlacement& p : placements) records.push_back(p.to_record());
        set_marker(host, "forest_placements", std::move(records));
        set_marker(host, "forest_advertising", ads);
        Record positions = Record::array();
        for (const Vector3& t : trees) positions.push_back(vec_record(t));
        set_marker(host, "forest_trees", std::move(positions));
        // Comes last, when all the nodes this builder makes are in the arena.
        host.looks->merge(*arena);
    }

private:
    WorldHost& host;
    ForestLooks& looks;
    const Circuit& c;
    Node3D* arena;
    const ForestRoute* branch;
    RandomGenerator rng;
    std::vector<PropPlacement> placements;
    Record ads = Record::array();
    std::vector<Vector3> trees;
    std::vector<Vector3> sponsor_spots;

    // The height of the given point is ignored: the node is set on the terrain under its x and z.
    Node3D* root(const Vector3& at, const char* name, double yaw) {
        auto* r = arena->emplace_child<Node3D>(name);
        r->set_transform(yawed(yaw, v3(at.x, c.terrain_height(at), at.z)));
        return r;
    }

    // Needs the node's final transform, since the noted pose is taken from it at once. The centre
    // is in the node's coordinates. It may be called several times for one node, as the finish
    // gate does.
    void solid(Node3D* node, const Vector3& size, const Vector3& centre) {
        auto* body = node->emplace_child<StaticBody3D>(node->name() + "Body");
        solid_box(body, size, centre);
        host.solid_objects.push_back(body);
        placements.push_back({node->global_transform() * Transform3D::from_origin(centre), size});
    }

    // Tells whether an object of this radius may stand at p. The margins grow with the radius: a
    // tree asks with 3.8, so it stays half width + 8.8 m from the centre line and 12.3 m from
    // other solid trunks. Belt trees are not in the list and do not count.
    bool safe(const Vector3& p, double radius) const {
        if (c.nearest(p).gap < c.half_width + 5 + radius) return false;
        if (open_crossing(p)) return false;
        if (branch != nullptr && !branch->clear_of_path(p, radius + 3.0)) return false;
        for (const Vector3& s : sponsor_spots)
            if (p.distance_to(s) < 9.0 + radius) return false;
        for (const Vector3& t : trees)
            if (p.distance_to(t) < 8.5 + radius) return false;
        return true;
    }

    // The yaw is drawn for every tree, solid or not. Non-solid trees get no body and are left out
    // of the list that safe() and the tree marker use.
    void tree(const Vector3& at, double h, int species, bool physical) {
        Node3D* r = root(at, species == 0 ? "ForestPine" : "ForestOak", rng.randf() * 2 * PI);
        looks.tree(host, *r, h, species, physical);
        if (physical) {
            // The collider is a thin post over the lower 66% of the tree: at 10 m tall it is 6.6 m
            // high, centred at 3.3 m, so its foot is on the ground.
            solid(r, v3(0.68, 0.66 * h, 0.68), v3(0, 0.33 * h, 0));
            trees.push_back(v3(at.x, 0, at.z));
        }
    }

    void trees_step() {
        for (int i = 0; i < 1350; ++i) {
            const double x = rng.u(-210, 220), z = rng.u(-206, 172);
            const Vector3 p = v3(x, 0, z);
            // A refused attempt uses up two draws and an accepted one four, so changing safe() or
            // its margins shifts the trees that follow as well. Species go by attempt number, not
            // by trees planted: remainders 0, 1 and 2 give species 0, 2 and 3.
            if (!safe(p, 3.8)) continue;
            const double h = rng.u(7.5, 13.5);
            tree(p, h, i % 3 == 0 ? 0 : (i % 3 == 1 ? 2 : 3), true);
        }
    }

    void belts() {
        const std::uint64_t saved = rng.state();
        for (int b = 0; b < 3; ++b)
            for (int i = 0; i < 145; ++i) {
                // Each ring is turned 0.37 of a step from the one before, so its trees do not line
                // up with those in front. The rings are ellipses around z = -20; the first has
                // half axes of 282 to 307 m in x and 246 to 268 m in z.
                const double angle = (i + 0.37 * b) * 2 * PI / 145;
                const double x = (282 + 25 * b + 25 * rng.randf()) * std::cos(angle);
                const double z = -20 + (246 + 25 * b + 22 * rng.randf()) * std::sin(angle);
                const double h = rng.u(13, 23);
                tree(v3(x, 0, z), h, i % 3, false);
            }
        // Going back to the saved state and then skipping a fixed 580 draws makes the ferns
        // independent of the belts: ring counts can change without moving a fern. Changing the 580
        // moves them.
        rng.set_state(saved);
        for (int k = 0; k < 580; ++k) rng.randf();
    }

    void ferns() {
        for (int i = 0; i < 230; ++i) {
            const double x = rng.u(-208, 216), z = rng.u(-205, 168);
            const Vector3 p = v3(x, 0, z);
            // Looser than safe(): ferns may grow beside trunks, boards and in the open crossings,
            // and need just the road and branch clear.
            if (!(c.nearest(p).gap > 12.5) || (branch != nullptr && !branch->clear_of_path(p, 1.5))) continue;
            Node3D* r = root(p, "Fern", rng.randf() * 2 * PI);
            looks.fern(host, *r);
        }
    }

    // A pile without room is dropped, not moved. The pose is 23 m to the side of the centre line,
    // and the pile takes the road's heading there.
    void log_pile(double station) {
        const Transform3D pose = c.sample(station, 23);
        if (!safe(pose.origin, 4)) return;
        Node3D* r = root(pose.origin, "ForestTimber", yaw_of(pose));
        looks.log_pile(host, *r);
        solid(r, v3(2.5, 1.55, 4.3), v3(0, 0.78, 0));
    }

    void advertising(double station, int side, int index) {
        const Transform3D pose = c.sample(station, side * (c.half_width + 9.0));
        // The board stands half width + 9 m from its own stretch, so the first test fails when
        // another stretch of road passes closer. Refusing here leaves no node, body or record, and
        // the other boards keep their numbers.
        if (c.nearest(pose.origin).gap < c.half_width + 8 || open_crossing(pose.origin)) return;
        char name[24];
        std::snprintf(name, sizeof name, "ForestSponsor%02d", index);
        auto* r = arena->emplace_child<Node3D>(name);
        // Multiplying by -side turns the board's z axis back towards the road on both sides.
        // Taking up × z as the x axis keeps the basis right-handed, so the board is not mirrored.
        const Vector3 z = pose.basis.x().normalized() * static_cast<float>(-side);
        const Basis facing = Basis::from_columns(Vector3::up().cross(z).normalized(), Vector3::up(), z);
        r->set_transform(Transform3D(facing, v3(pose.origin.x, c.terrain_height(pose.origin), pose.origin.z)));
        looks.sponsor_board(host, *r, index);
        solid(r, v3(6.8, 3.8, 0.5), v3(0, 1.9, 0));
        r->set_meta("advertising_slot", index);
        char id[24];
        std::snprintf(id, sizeof id, "forest_%02d", index);
        ads.push_back(Record{{"id", id}, {"station_m", station}, {"side", side}, {"width_m", 6.5}, {"height_m", 1.18}});
    }

    void markers() {
        // Rounding up keeps the last pair short of the lap's end: 100 m gives 5 pairs, at 0 to 96
        // m, and 96 m gives 4, with none doubled on the start.
        const int count = static_cast<int>(std::ceil(c.length / 24));
        for (int i = 0; i < count; ++i)
            for (int side : {-1, 1}) {
                const Transform3D pose = c.sample(24.0 * i, 10.4 * side);
                auto* r = arena->emplace_child<Node3D>("FlexibleRouteMarker");
                r->set_transform(pose);
                looks.route_marker(host, *r);
            }
    }

    void finish_gate() {
        const Transform3D pose = c.sample(12.5);
        auto* r = arena->emplace_child<Node3D>("ForestFinishGate");
        r->set_transform(pose);
        for (int side : {-1, 1}) {
            looks.gate_post(host, *r, side);
            solid(r, v3(0.55, 7.5, 0.7), v3(12 * side, 3.75, 0));
            looks.gate_post_band(host, *r, side);
        }
        looks.gate_beam(host, *r);
        // The beam's collider spans 6.75 to 7.45 m above the road pose, which leaves 6.75 m of
        // headroom between the posts.
        solid(r, v3(25, 0.7, 0.8), v3(0, 7.1, 0));
        looks.gate_sign(host, *r);
    }

    void build_bump_ground() {
        host.ground->emplace_child<CollisionShape3D>("RoadCollider",
                                                     ConcavePolygonShape3D::make(route_faces(c.ribbon(-10.7, 10.7, 0.018))));
        RouteMesh m;
        // The strips start at 10.7 with the same 0.018 lift as the road collider, so the two
        // surfaces meet. When there are none, neither a mesh nor a collider is made.
        props::shoulder_strips(m, c, 10.7, 20.7, 0.018f, true);
        if (!m.indices.empty()) {
            m.generate_smooth_normals();
            looks.shoulders(host, m);
            host.ground->emplace_child<CollisionShape3D>("ShoulderCollider", ConcavePolygonShape3D::make(route_faces(m)));
        }
        set_marker(host, "forest_bumps", Record{{"stations", Record::array({1.0 / 3.0, 2.0 / 3.0})},
                                                {"height", Circuit::FOREST_BUMP_HEIGHT},
                                                {"span", Circuit::FOREST_BUMP_SPAN}});
    }

    void undergrowth() {
        // A generator of its own keeps the tufts in place when trees or ferns change, and the
        // other way round.
        RandomGenerator u(2609261908ULL);
        std::map<std::tuple<int, int, int>, std::vector<ForestLooks::Tuft>> batches;
        int count = 0;
        auto add = [&](const Vector3& at, int kind, const Vector3& scale, double yaw, const Color& colour) {
            const Transform3D t(Basis::from_yaw(yaw) * Basis::from_scale(scale), at);
            // Batches are keyed by 64 m tile and kind. Rounding must go down, not towards zero: x
            // = -10 belongs to tile -1 and x = 10 to tile 0, while a plain cast would put both in
            // tile 0.
            batches[{static_cast<int>(std::floor(at.x / 64)), static_cast<int>(std::floor(at.z / 64)), kind}].push_back({t, colour});
            ++count;
        };
        auto refused = [&](const Vector3& p) {
            return c.nearest(p).gap < 11.4 || (branch != nullptr && !branch->clear_of_path(p, 1.2));
        };
        for (int i = 0; i < 9000; ++i) {
            const double x = u.u(-213, 220), z = u.u(-206, 172);
            Vector3 p = v3(x, 0.035, z);
            if (refused(p)) continue;
            const bool crossing = open_crossing(p);
            // The test for 3 comes before the test for 7: i = 21 gives kind 1, i = 7 gives kind 2
            // and i = 8 gives kind 0. Crossings take kind 0 at a fixed low height, which also
            // skips one draw.
            const int kind = crossing ? 0 : (i % 3 == 0 ? 1 : (i % 7 == 0 ? 2 : 0));
            const double size = u.u(0.7, 1.7);
            const double hf = crossing ? 0.28 : u.u(0.65, 1.25);
            const float blend = static_cast<float>(u.randf());
            const Color colour = kind == 0 ? Color::hex("#344F2B").lerp(Color::hex("#69753C"), blend)
                                           : Color::hex("#25432C").lerp(Color::hex("#4A632F"), blend);
            // Replaces the 0.035 base height for kind 2 with one that follows its height scale:
            // 0.38 at scale 1.
            if (kind == 2) p.y = static_cast<float>(0.38 * hf);
            const double yaw = u.randf() * 2 * PI;
            add(p, kind, v3(size, hf, size), yaw, colour);
        }
        const int rows = static_cast<int>(std::ceil(c.length / 3.5));
        for (int i = 0; i < rows; ++i)
            for (int s : {-1, 1}) {
                const double lane = s * u.u(11.8, 15.5);
                const Vector3 o = c.sample(3.5 * i, lane).origin;
                // The lane already clears its own stretch of road, so this catches places where
                // another stretch or the branch runs close by.
                if (refused(o)) continue;
                const bool low = open_crossing(o);
                add(o + v3(0, 0.03, 0), low ? 0 : 1, v3(1.1, low ? 0.32 : 0.8, 1.1), u.randf() * 2 * PI, Color::hex("#456330"));
            }
        std::vector<ForestLooks::TuftBatch> tiles;
        for (auto& [key, items] : batches) {
            const auto [kx, kz, kind] = key;
            // Moving the tufts out empties the vectors but leaves the map's keys, so the batch
            // count published below still holds.
            tiles.push_back({kx, kz, kind, std::move(items)});
        }
        looks.undergrowth(host, tiles);
        set_marker(host, "forest_understory_count", count);
        set_marker(host, "forest_understory_batches", static_cast<int>(batches.size()));
    }
};

}  // namespace

// True inside any of three open areas, judged by x and z alone: a winding band along z, another
// along x around z = -18, and a 21 m circle around (24, 12). The bands reach 7 m to each side. For
// (40, -30) the second test gives -30 + 18 + 10.0 = -2.0, which is inside.
bool open_crossing(const Vector3& p) {
    if (std::abs(p.x - 12 * std::sin(0.024 * p.z)) < 7) return true;
    if (std::abs(p.z + 18 + 13 * std::sin(0.022 * p.x)) < 7) return true;
    const double dx = p.x - 24, dz = p.z - 12;
    return std::sqrt(dx * dx + dz * dz) < 21;
}

// Without an arena or circuit nothing is built and the host's ground stays as it was; otherwise a
// new ground body replaces the pointer.
void build(WorldHost& host) {
    if (host.arena == nullptr || host.circuit == nullptr) return;
    Builder(host).build();
}

}  // namespace velkstra::game::forest_world
