/*
 * Builds the quarry and the moon base with one Builder, which branches on the track. The ground
 * body comes first because the road band, verge and shoulders hang their colliders on it; details,
 * route marks and decor follow, and the merge closes the run. TerrainLooks draws while the Builder
 * makes the colliders from the same meshes and sizes. On the moon things are set on the ground
 * through surface_y(), which is 0 on other tracks, so rock() can serve both.
 */
#include "game/world/terrain_world.hpp"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "engine/core/random.hpp"
#include "engine/physics/collision_object3d.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "game/models/solid_kit.hpp"
#include "game/tracks/circuit.hpp"
#include "game/tracks/selene_route.hpp"
#include "game/world/decor_kit.hpp"
#include "game/world/props.hpp"
#include "game/world/solid_shapes.hpp"
#include "game/world/world_host.hpp"
#include "game/world/world_looks.hpp"
#include "game/world/world_math.hpp"

namespace velkstra::game {

namespace terrain_world {

namespace {

constexpr double PI = std::numbers::pi;

class Builder {
public:
    explicit Builder(WorldHost& h)
        : host(h), looks(h.looks->terrain()), c(*h.circuit), arena(h.arena),
          moon(h.track_id == Circuit::MOON_BASE), selene(moon ? h.circuit->selene_route.get() : nullptr) {}

    void build() {
        looks.paints(host);
        host.ground = arena->emplace_child<StaticBody3D>("Ground");
        if (moon) {
            lunar_ground();
        } else {
            looks.quarry_floor(host);
            solid_box(host.ground, v3(650, 1, 500), v3(0, -0.5, 0));
        }
        const double w = c.half_width;
        // The band reaches 1.5 m past the road on both sides and lies 15 mm up, clear of the flat
        // floor.
        ground_mesh(c.ribbon(-(w + 1.5), w + 1.5, 0.015), "RoadBand");
        if (moon)
            ground_mesh(selene_verge::create(c), "Verge");
        else
            quarry_bump_shoulders();
        looks.road(host);
        if (moon) {
            lunar_islands();
            lunar_details();
            lunar_fine_details();
        } else {
            quarry_details();
        }
        mark_route();
        decor_kit::decorate(host);
        // Runs after the last item has been added, so that the whole arena is there to merge.
        host.looks->merge(*arena);
    }

private:
    WorldHost& host;
    TerrainLooks& looks;
    const Circuit& c;
    Node3D* arena;
    // Must stay declared before selene: members are initialised in declaration order, and selene's
    // initialiser reads moon.
    const bool moon;
    const SeleneRoute* selene;

    double sy(const Vector3& p) const { return surface_y(c, p); }
    // On the moon the drivable half-width varies along the lap, so clearances there are asked per
    // station. Without a Selene route the circuit's constant half-width stands in.
    double extent(double station) const { return selene != nullptr ? selene->extent(station) : c.half_width; }

    // A soil strip drawn under the arena and a triangle-mesh collider of its faces on the ground.
    void ground_mesh(const RouteMesh& mesh, const char* name) {
        // Drawn and collided from one mesh, so wheels meet the surface that is seen. The name only
        // labels the collider, as in "RoadBandCollider".
        looks.soil(host, mesh);
        host.ground->emplace_child<CollisionShape3D>(std::string(name) + "Collider", ConcavePolygonShape3D::make(route_faces(mesh)));
    }

    // Makes a boulder by denting a sphere; `index` shifts the phase of the waves, so equal sizes
    // still differ without any random draws. The incoming at.y is an offset above the ground.
    void rock(Vector3 at, double radius, double height, int index, bool solid = true) {
        RouteMesh shape = solid_shapes::sphere(static_cast<float>(radius), static_cast<float>(height), moon ? 18 : 9, moon ? 10 : 5);
        for (Vector3& v : shape.vertices) {
            const double ang = std::atan2(v.z, v.x);
            // The factor stays between 0.72 and 1.04. The angle is used in whole multiples, so
            // both sides of the seam, where atan2 jumps from pi to -pi, get the same dent.
            const double k = 0.88 + 0.1 * std::sin(3 * ang + index) + 0.06 * std::cos(2 * v.y + index);
            const double y0 = v.y;
            v.x = static_cast<float>(v.x * k);
            v.z = static_cast<float>(v.z * 0.8 * k);
            // The last sine is zero at the top and bottom, so the vertices that meet at a pole
            // stay together; the ripple is fullest at mid-height.
            if (moon) v.y = static_cast<float>(y0 + std::sin(4 * ang + index) * height * 0.035 * std::sin((y0 / height + 0.5) * PI));
        }
        // The centre sits less than half the height above ground, which buries the base: a moon
        // rock 2.3 m high has its centre 0.46 m up and about 0.69 m below the surface.
        at.y = static_cast<float>(at.y + sy(at) + (moon ? 0.2 : 0.32) * height);
        if (solid) {
            auto* body = arena->emplace_child<StaticBody3D>("Boulder");
            body->set_position(at);
            looks.rock(host, body, shape, Vector3::zero());
            // The hull spans the dented corners, so small hollows in the drawn rock are filled in
            // for collisions.
            body->emplace_child<CollisionShape3D>("CollisionShape3D", ConvexPolygonShape3D::make(solid_shapes::points(shape)));
            host.solid_objects.push_back(body);
        } else {
            looks.rock(host, arena, shape, at);
        }
    }

    // ---- quarry ----

    void quarry_bump_shoulders() {
        const double W = c.half_width + 1.5;
        RouteMesh m;
        // Starts at the road band's edge and at its height, so the two meshes meet without a lip.
        // The strip runs the whole lap, flat parts included.
        props::shoulder_strips(m, c, W, W + 10, 0.015f, false);
        m.generate_smooth_normals();
        ground_mesh(m, "QuarryShoulders");
    }

    void quarry_details() {
        const double w = c.half_width;
        const Vector2 infield[9] = {{-54, 3}, {-34, -14}, {-29, 13}, {-4, -10}, {9, 13}, {27, 0}, {43, 9}, {-9, 20}, {55, 1}};
        for (int i = 0; i < 9; ++i) {
            const double radius = 2.3 + 0.7 * (i % 3), height = 2.0 + 0.65 * (i % 3);
            const Vector3 at = v3(infield[i].x, 0, infield[i].y);
            // The clearance grows with the rock: with a radius of 3.7 m the centre must be more
            // than 5.7 m beyond the road's half-width.
            if (c.nearest(at).gap > radius + w + 2) rock(at, radius, height, i);
        }
        const bool scenery = c.quarry_scenery_update;
        // One hull shape serves all 84 slabs; they differ in position alone.
        auto slab_shape = ConvexPolygonShape3D::make(solid_shapes::frustum(14, 11, 5, 8));
        // Stays null without the scenery update; the slabs are then drawn but have no colliders.
        StaticBody3D* cliffs = nullptr;
        if (scenery) {
            cliffs = arena->emplace_child<StaticBody3D>("QuarryCliffs");
            host.solid_objects.push_back(cliffs);
        }
        for (int i = 0; i < 28; ++i) {
            const double theta = 2 * PI * i / 28;
            for (int k = 0; k < 3; ++k) {
                // The tiers step outwards as they rise: at angle 0 they stand at x = 122, 128.71
                // and 135.42, at heights 0, 3.5 and 7. The slabs are 5 m tall, so neighbouring
                // tiers overlap by 1.5 m.
                const double g = 1 + 0.055 * k;
                const Vector3 at = v3(122 * g * std::cos(theta), 3.5 * k, 85 * g * std::sin(theta));
                looks.cliff_slab(host, at);
                if (cliffs != nullptr) cliffs->emplace_child<CollisionShape3D>("CollisionShape3D", slab_shape)->set_position(at);
            }
        }
        conveyor(v3(-13, 0, 2));
        looks.quarry_yard(host);
        for (int i = 0; i < 11; ++i)
            rock(v3(-68 + 13 * i, 0, 65 + 8 * (i % 2)), 4.5 + (i % 3), 3.8 + (i % 4), i, scenery);
        looks.quarry_lamps(host);
        // Counts the solid objects at this moment, so it has to come after the quarry's own bodies
        // and before the decor kit runs.
        set_marker(host, "shortcut_obstacles", static_cast<int>(host.solid_objects.size()));
        set_marker(host, "interior_open", true);
    }

    void conveyor(const Vector3& at) {
        auto* body = arena->emplace_child<StaticBody3D>("QuarryConveyor");
        body->set_position(at);
        host.solid_objects.push_back(body);
        for (int sx : {-1, 1}) {
            for (int sz : {-1, 1}) {
                looks.conveyor_leg(host, *body, v3(6 * sx, 2.65, 1.8 * sz));
                solid_box(body, v3(0.3, 5.3, 0.3), v3(6 * sx, 2.65, 1.8 * sz));
            }
            looks.conveyor_brace(host, *body, sx);
        }
        looks.conveyor_frame(host, *body);
        // The beam spans heights 5.0 to 5.6 m, which leaves 5 m of headroom between the legs.
        solid_box(body, v3(18, 0.6, 2.4), v3(0, 5.3, 0));
        looks.conveyor_belt(host, *body);
        rock(at + v3(11, 0, 0), 3.2, 3.5, 4);
    }

    // ---- moon base ----

    void lunar_ground() {
        // With 5 m cells, 93 by 79 points cover x from -230 to 230 and z from -195 to 195.
        constexpr int NX = 93, NZ = 79;
        RouteMesh grid;
        for (int k = 0; k < NZ; ++k)
            for (int i = 0; i < NX; ++i) {
                const double x = -230 + 5 * i, z = -195 + 5 * k;
                grid.vertices.push_back(v3(x, ground_y(c, v3(x, 0, z)), z));
                grid.uvs.emplace_back(static_cast<float>(x), static_cast<float>(z));
            }
        // Vertices were pushed row by row along x, so the index must use the same layout.
        auto at = [](int i, int k) { return static_cast<std::uint32_t>(k * NX + i); };
        for (int k = 0; k + 1 < NZ; ++k)
            for (int i = 0; i + 1 < NX; ++i) {
                // The cell's diagonal runs from (x + 5, z) to (x, z + 5), as the ground height rule.
                grid.indices.insert(grid.indices.end(), {at(i, k), at(i, k + 1), at(i + 1, k)});
                grid.indices.insert(grid.indices.end(), {at(i, k + 1), at(i + 1, k + 1), at(i + 1, k)});
            }
        looks.lunar_ground(host, grid);
        // Made from the grid that is drawn, so the collider has the same facets.
        host.ground->emplace_child<CollisionShape3D>("LunarGroundCollider", ConcavePolygonShape3D::make(solid_shapes::faces(grid)));
        looks.lunar_skirt(host);
    }

    void lunar_islands() {
        if (selene == nullptr) return;
        const double us[4] = {-1, -0.45, 0.35, 1};
        for (int k = 0; k < 3; ++k) {
            const double S = selene->lap * SeleneRoute::SPLITS[static_cast<std::size_t>(k)];
            std::vector<Vector3> triangles;
            // One-metre slices from 42 m before the split to 42 m after it.
            for (int step = 0; step < 84; ++step) {
                const double t0 = S - 42 + step, t1 = t0 + 1;
                // Slices with almost no width at both ends are skipped; they would give sliver
                // triangles.
                if (selene->island_width(t0) + selene->island_width(t1) < 0.01) continue;
                Vector3 A[4], B[4];
                for (int side = 0; side < 2; ++side) {
                    const double t = side == 0 ? t0 : t1;
                    const double r = selene->island_width(t);
                    // The ridge rises with the half-width, so the island's tips come down to the
                    // road: nothing at zero width, the full 2.4 m from 1.65 m on.
                    const double top = 2.4 * smoothstep(0, 1.65, r);
                    for (int q = 0; q < 4; ++q) {
                        Vector3 p = selene->point(t, us[q] * r) + v3(0, 0.02, 0);
                        // Lifts the two inner points and leaves the edges low. The ripple changes
                        // the height by at most 8% and follows the station, so neighbouring slices
                        // agree where they meet.
                        if (std::abs(us[q]) < 0.9) p.y += static_cast<float>(top * (1 + 0.08 * std::sin(0.7 * t + k)));
                        (side == 0 ? A : B)[q] = p;
                    }
                }
                for (int m = 0; m < 3; ++m) {
                    // Three quads across, two triangles each, make 18 corners per slice.
                    triangles.insert(triangles.end(), {A[m], A[m + 1], B[m], A[m + 1], B[m + 1], B[m]});
                }
            }
            char name[32];
            std::snprintf(name, sizeof name, "SeleneIsland%d", k);
            auto* body = arena->emplace_child<StaticBody3D>(name);
            looks.island(host, *body, triangles);
            const Transform3D none;
            std::vector<Vector3> faces;
            faces.reserve(triangles.size() - triangles.size() % 3);
            for (std::size_t i = 0; i < triangles.size() - triangles.size() % 3; ++i) faces.push_back(none.xform(triangles[i]));
            body->emplace_child<CollisionShape3D>("CollisionShape3D", ConcavePolygonShape3D::make(std::move(faces)));
            host.solid_objects.push_back(body);
        }
        set_marker(host, "selene_revision", SeleneRoute::REVISION);
        set_marker(host, "selene_splits", Record(std::vector<double>(SeleneRoute::SPLITS.begin(), SeleneRoute::SPLITS.end())));
        set_marker(host, "selene_jumps", Record(std::vector<double>(SeleneRoute::JUMPS.begin(), SeleneRoute::JUMPS.end())));
        set_marker(host, "selene_whoops", Record(std::vector<double>(SeleneRoute::WHOOPS.begin(), SeleneRoute::WHOOPS.end())));
    }

    // A leg from `top` (in `root`) down into the ground under it, drawn and solid.
    void lunar_support(Node3D* root, const Vector3& top, double width) {
        // Finds the leg's foot in the root's own frame by subtracting its height alone, so the
        // root must be placed before the call and stand upright. The foot goes 6 cm into the soil.
        const double bottom = sy(root->to_global(top)) - root->global_position().y - 0.06;
        // For a top at 0.4 and ground 0.1 below the root, the bottom is -0.16 and the leg 0.56
        // long. The minimum keeps the box valid where the ground rises to the top or above it.
        const double height = std::max(0.12, top.y - bottom);
        const Vector3 centre = v3(top.x, top.y - height / 2, top.z);
        looks.support(host, *root, v3(width, height, width), centre);
        solid_box(root, v3(width, height, width), centre);
    }

    void lunar_station(Vector3 at) {
        at.y = static_cast<float>(sy(at));
        auto* r = arena->emplace_child<StaticBody3D>("SeleneHabitat");
        // Must come before the supports, which look up the ground under their world position.
        r->set_position(at);
        host.solid_objects.push_back(r);
        for (double z : {-7.0, 7.0}) {
            looks.habitat_hull(host, *r, z);
            solid_box(r, v3(15, 4.5, 5), v3(0, 2.4, z));
            // The body is level while the ground is not, so each leg finds its own length. The
            // tops at 0.4 lie inside the hull, whose underside is at 0.15.
            for (double x : {-6.5, 6.5})
                for (double dz : {-2.0, 2.0}) lunar_support(r, v3(x, 0.4, z + dz), 0.4);
            looks.habitat_trim(host, *r, z);
        }
        looks.habitat_tube(host, *r);
        solid_box(r, v3(2.3, 2.3, 5.0), v3(0, 1.9, 0));
        for (double x : {17.0, 24.0})
            for (double z : {-7.0, 3.0}) {
                const Basis tilt(Vector3::back(), -0.18f);
                looks.solar_panel(host, *r, Transform3D(tilt, v3(x, 3, z)));
                auto* cs = solid_box(r, v3(5.5, 0.35, 7), Vector3::zero());
                // The box is made at the origin and then given the panel's pose, since solid_box()
                // is passed just a size and a centre.
                cs->set_transform(Transform3D(tilt, v3(x, 3, z)));
                lunar_support(r, v3(x, 2.7, z), 0.25);
            }
        looks.habitat_dish(host, *r);
        lunar_support(r, v3(-12, 10, 0), 0.3);
        looks.habitat_sign(host, *r);
        for (double x : {-3.0, 3.0}) lunar_support(r, v3(x, 4.1, 9.6), 0.2);
    }

    void lunar_details() {
        RandomGenerator rng(11092026);
        for (int i = 0; i < 75; ++i) {
            // All three values are drawn before the spot is tested, so a rejected rock shifts
            // neither the later rocks nor the stars.
            const double x = rng.u(-198, 198), z = rng.u(-155, 155), radius = rng.u(1.0, 3.3);
            const Vector3 p = v3(x, 0, z);
            const RouteProjection pr = c.nearest(p);
            if (pr.gap < extent(pr.distance) + 4 + radius) continue;
            rock(p, radius, 1.15 * radius, i);
        }
        for (int i = 0; i < 16; ++i) {
            const double th = 2 * PI * i / 16;
            looks.crater(host, v3(270 * std::cos(th), 0, 225 * std::sin(th)), 12 + 4 * (i % 4));
            // The far ring of hills is drawn without colliders.
            rock(v3(300 * std::cos(th), 0, 265 * std::sin(th)), 18 + 6 * (i % 4), 22 + 9 * (i % 3), i, false);
        }
        for (int i = 0; i < 10; ++i) {
            const Vector3 p = c.sample(50 + 78 * i, 26).origin;
            const double radius = 4 + (i % 3);
            // A crater 26 m to the side of one stretch can come close to another, so its centre is
            // checked against the whole route.
            if (c.nearest(p).gap > c.half_width + 1.35 * radius + 4) looks.crater(host, p, radius);
        }
        lunar_station(v3(-15, 0, 0));
        // The stars take the generator's last draws; whoever draws the sky places them.
        std::vector<Vector3> stars;
        for (int s = 0; s < 110; ++s) {
            const double h = rng.u(-PI, PI), e = rng.u(0.16, 1.4);
            // Points on a sphere of radius 740, between about 9 and 80 degrees above the horizon.
            stars.push_back(v3(740 * std::cos(h) * std::cos(e), 740 * std::sin(e), 740 * std::sin(h) * std::cos(e)));
        }
        looks.sky(host, stars);
        set_marker(host, "moon_hills", true);
    }

    void lunar_fine_details() {
        // A separate generator, so the number of pebbles tried has no effect on the rocks or the
        // stars.
        RandomGenerator rng(12092026);
        std::vector<TerrainLooks::Pebble> pebbles;
        const double L = c.length;
        // Stops at 600 pebbles or 1800 tries, whichever comes first, so a route with little free
        // ground cannot hold up the build.
        for (int a = 0; a < 1800 && pebbles.size() < 600; ++a) {
            const double s = rng.randf() * L;
            double lane = rng.u(13.5, 38.0);
            // Sides alternate by try and not by pebble placed, so the two sides may end up with
            // different numbers.
            if (a % 2 == 0) lane = -lane;
            Vector3 p = c.sample(s, lane).origin;
            const RouteProjection pr = c.nearest(p);
            if (pr.gap < extent(pr.distance) + 2.7) continue;
            p.y = static_cast<float>(sy(p) + 0.03);
            const double k = rng.u(0.08, 0.4);
            const double yaw = rng.randf() * 2 * PI;
            const double shade = rng.u(0.65, 1.1);
            const Basis b = Basis::from_scale(v3(k, 0.8 * k, 0.75 * k)) * Basis::from_yaw(yaw);
            pebbles.push_back({Transform3D(b, p), static_cast<float>(shade)});
        }
        looks.pebbles(host, pebbles);

        auto* rover = arena->emplace_child<StaticBody3D>("LunarSurveyRover");
        rover->set_position(v3(42, sy(v3(42, 0, 18)) - 0.05, 18));
        looks.rover_body(host, *rover);
        solid_box(rover, v3(4.4, 2.7, 5.2), v3(0, 1.35, 0));
        looks.rover_gear(host, *rover);
        for (int i = 0; i < 3; ++i) {
            Vector3 at = v3(-44 + 7 * i, 0, 24);
            // The three tanks are 7 m apart on uneven ground, and each takes the height under its
            // own centre.
            at.y = static_cast<float>(sy(at));
            auto* tank = arena->emplace_child<StaticBody3D>("StaticBody3D");
            tank->set_position(at);
            looks.tank(host, *tank);
            solid_box(tank, v3(3.2, 6, 3.2), v3(0, 3, 0));
        }
        set_marker(host, "lunar_pebbles", static_cast<int>(pebbles.size()));
    }

    // ---- both ----

    void mark_route() {
        const double L = c.length;
        const double w = c.half_width;
        // Rounded down, so the last beacon keeps at least 12 m from the first: a 100 m lap would
        // have 8 stations, the last at 84 m.
        const int count = static_cast<int>(std::floor(L / 12));
        for (int i = 0; i < count; ++i) {
            for (int s : {-1, 1}) {
                const double lateral = moon ? s * (extent(12.0 * i) + 1.25) : s * (w + 1.9);
                Vector3 o = c.sample(12.0 * i, lateral).origin;
                if (moon) o.y -= 0.02f;
                looks.beacon(host, o);
            }
        }
        looks.start_marks(host);
        if (!moon) {
            const Transform3D V = c.sample(15, -12);
            looks.welcome_sign(host, V.origin + v3(0, 3, 0), yaw_of(V));
        } else {
            // Negative is left of travel. With an extent of 8 m the sign stands 21.5 m from the
            // centre line, and its height is then taken from the ground there.
            Transform3D V = c.sample(15, -(extent(15) + 1.5 + 6.0 + 4.0 + 2.0));
            V.origin.y = static_cast<float>(sy(V.origin));
            const Vector3 centre = V.origin + v3(0, 3, 0);
            looks.welcome_sign(host, centre, yaw_of(V));
            // The posts' body gets no transform of its own, so the sign's centre can be passed on
            // as a point in its frame.
            auto* posts = arena->emplace_child<StaticBody3D>("SeleneWelcomePosts");
            host.solid_objects.push_back(posts);
            const Vector3 right = V.basis.x().normalized();
            for (int s : {-1, 1}) lunar_support(posts, centre + right * (2.8f * s), 0.2);
        }
    }
};

}  // namespace

// Inside the half extents this is the circuit's terrain height. Further out the point is pulled
// back along its line to the origin onto the rectangle's edge, and the height there sinks smoothly
// to -2 at twice the extents. Halfway, at f = 1.5, an edge height of 1 has become -0.5.
double ground_y(const Circuit& circuit, const Vector3& at) {
    const double fx = std::abs(at.x) / MOON_HALF_X, fz = std::abs(at.z) / MOON_HALF_Z;
    const double f = std::max(fx, fz);
    if (f > 1.0) {
        const Vector3 pulled = at / static_cast<float>(f);
        return lerp(Circuit::lunar_height(pulled), -2.0, smoothstep(1, 2, f));
    }
    return circuit.terrain_height(at);
}

// The height that objects stand on. Inside the moon's half extents it comes from selene_ground,
// while the base grid is built from ground_y(); outside them the two agree.
double surface_y(const Circuit& circuit, const Vector3& at) {
    if (circuit.track_id != Circuit::MOON_BASE) return 0.0;
    if (std::abs(at.x) <= MOON_HALF_X && std::abs(at.z) <= MOON_HALF_Z) return selene_ground::height(circuit, at);
    return ground_y(circuit, at);
}

// Returns before the Builder is made if there is no arena or circuit, because its constructor
// reads through the circuit pointer.
void build(WorldHost& host) {
    if (host.arena == nullptr || host.circuit == nullptr) return;
    Builder(host).build();
}

}  // namespace terrain_world
}  // namespace velkstra::game
