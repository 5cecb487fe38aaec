/*
 * Builds the canyon's ground, scenery and colliders in one pass. A Builder holds references to the
 * host, its looks, the circuit and the arena; its steps ask the looks to draw a thing and add
 * matching collision to the ground body, mostly through physical_mesh(). Heights come from
 * sand_height() near the road and from the flat floor farther out. The ground body has to exist
 * before the steps that add colliders; the decor kit runs before the merge over the arena, and the
 * distant landscape after it.
 */
#include "game/world/canyon_world.hpp"

#include <cmath>
#include <numbers>
#include <string>

#include "engine/core/random.hpp"
#include "engine/physics/collision_object3d.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "game/models/solid_kit.hpp"
#include "game/tracks/circuit.hpp"
#include "game/world/canyon_landscape.hpp"
#include "game/world/decor_kit.hpp"
#include "game/world/props.hpp"
#include "game/world/solid_shapes.hpp"
#include "game/world/world_host.hpp"
#include "game/world/world_looks.hpp"
#include "game/world/world_math.hpp"

namespace velkstra::game {

namespace canyon_world {

namespace {

constexpr double PI = std::numbers::pi;

class Builder {
public:
    explicit Builder(WorldHost& h) : host(h), looks(h.looks->canyon()), c(*h.circuit), arena(h.arena) {}

    void build() {
        looks.paints(host);
        host.ground = arena->emplace_child<StaticBody3D>("Ground");
        looks.floor(host);
        // The box is 2 m thick and centred at -1.08, which puts its top at the floor height,
        // -0.08.
        solid_box(host.ground, v3(1000, 2, 1000), v3(0, -1.08, 0));
        embankments();
        const RouteMesh shoulder = c.ribbon(-9.5, 9.5, 0.015);
        looks.shoulder(host, shoulder);
        host.ground->emplace_child<CollisionShape3D>("SandShoulder", ConcavePolygonShape3D::make(route_faces(shoulder)));
        looks.road(host);
        sand_zones();
        looks.dashes(host);
        landmarks();
        roadside_mesas();
        desert_details();
        vegas_billboards();
        set_marker(host, "canyon_open_sand", true);
        looks.start_line(host);
        grounded_sign(c.sample(12, -12), "CANYON / VELKSTRA", 9, 3.0);
        looks.grid_lines(host);
        decor_kit::decorate(host);
        host.looks->merge(*arena);
        canyon_landscape::build(host);
    }

private:
    WorldHost& host;
    CanyonLooks& looks;
    const Circuit& c;
    Node3D* arena;

    // The canyon collider of a drawn shape placed by `local` in `parent`: its geometry moved by
    // its world transform (scale included) on the ground body.
    void physical_mesh(const RouteMesh& shape, Node3D& parent, const Transform3D& local, const char* kind) {
        // The parent's transform is baked into the vertices, so it must be final before this call;
        // moving the parent later would leave the collider behind.
        const Transform3D t = parent.global_transform() * local;
        auto* cs = host.ground->emplace_child<CollisionShape3D>(std::string("Canyon_") + kind,
                                                                ConcavePolygonShape3D::make(solid_shapes::faces(shape, t)));
        cs->set_meta("canyon_kind", kind);
        const Basis& b = t.basis;
        cs->set_meta("visual_transform",
                     Record::array({b.x().x, b.x().y, b.x().z, b.y().x, b.y().y, b.y().z, b.z().x, b.z().y, b.z().z,
                                    t.origin.x, t.origin.y, t.origin.z}));
    }

    void physical_box(Node3D& parent, const Vector3& size, const Vector3& at, const char* kind) {
        physical_mesh(solid_shapes::box(size), parent, Transform3D::from_origin(at), kind);
    }

    // Joins the road edge at 9.5 m to the desert at 15 m with one sloping quad per side and route
    // point; j wraps, so the last point connects to the first. The outer edge is pinned at -0.075,
    // 5 mm above the floor, whatever the road's height. sand_height() computes the same slope and
    // must change with these numbers.
    void embankments() {
        RouteMesh m;
        const std::size_t n = c.points.size();
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t j = (i + 1) % n;
            const Vector3 ri = c.tangents[i].cross(Vector3::up()).normalized();
            const Vector3 rj = c.tangents[j].cross(Vector3::up()).normalized();
            for (int s : {-1, 1}) {
                const Vector3 a = c.points[i] + ri * (9.5f * s), cc = c.points[j] + rj * (9.5f * s);
                Vector3 b = c.points[i] + ri * (15.0f * s), d = c.points[j] + rj * (15.0f * s);
                b.y = d.y = -0.075f;
                props::strip_quad(m, s, a, cc, b, d);
            }
        }
        m.generate_smooth_normals();
        looks.embankments(host, m);
        host.ground->emplace_child<CollisionShape3D>("Embankments", ConcavePolygonShape3D::make(route_faces(m)));
    }

    // Without a zones array nothing is added, and a missing number counts as 0. The sign goes 20 m
    // before the zone, on the side of d_min_m: a start of 100 with d_min_m = -4 puts it at station
    // 80, lane -11.
    void sand_zones() {
        if (!c.data.is_object() || !c.data.contains("zones") || !c.data["zones"].is_array()) return;
        for (const Record& z : c.data["zones"]) {
            const double s0 = z.value("s_start_m", 0.0), s1 = z.value("s_end_m", 0.0);
            const double d0 = z.value("d_min_m", 0.0), d1 = z.value("d_max_m", 0.0);
            looks.sand_zone(host, c.ribbon(d0, d1, 0.046, s0, s1));
            grounded_sign(c.sample(s0 - 20, 11.0 * (d0 < 0 ? -1 : 1)), "SABLE", 3.4, 2.4);
        }
    }

    // The foot is at the floor whatever at.y is; at.y only sets the top, which is h above it. With
    // at.y = 2 and h = 5, H is 7.08, the centre lies at 3.46 and the top at 7.
    void mesa(const Vector3& at, double r, double h, int s) {
        const double H = h + at.y + 0.08;
        RouteMesh shape = solid_shapes::cylinder(static_cast<float>(0.77 * r), static_cast<float>(1.14 * r), static_cast<float>(H),
                                                 12 + (s % 4), 7);
        // The warp depends only on the vertex, the sizes and s, so it uses no random draws. sin(PI
        // * t) is 0 at the foot and the top, so both keep their height.
        for (Vector3& v : shape.vertices) {
            const double t = (v.y + H / 2) / H;
            const double ang = std::atan2(v.z, v.x);
            const double e = 1 + 0.055 * std::sin(3 * ang + s) + 0.035 * std::cos(5 * ang - s);
            const double x = v.x * e + 0.045 * r * std::sin(3 * t + s);
            const double z = v.z * e * (0.72 + 0.15 * (s % 3));
            v = v3(x, v.y + 0.018 * H * std::sin(PI * t) * std::sin(2 * ang + s), z);
        }
        const Transform3D place = yawed(0.71 * s, v3(at.x, -0.08 + H / 2, at.z));
        looks.mesa(host, place, r, H, s);
        physical_mesh(shape, *arena, place, "mesa");
    }

    Vector3 map(double x, double y, double z) const { return v3(x, y, z) - c.map_offset; }

    void landmarks() {
        const Vector3 A = map(94.89135, 2.27198, 74.65425);
        mesa(A + v3(-7, 0, 0), 3.8, 10, 1);
        mesa(A + v3(7, 0, 0), 3.8, 10, 1);
        const RouteMesh block = solid_shapes::box(v3(4, 3, 6));
        // Seven blocks follow a half ellipse, one every 30 degrees. The middle one (j = 3) lies
        // unturned 14 m above A; the end ones, centred 9 m up and turned a quarter, span 7 to 11 m
        // and so sink into the two mesas, whose tops are at 10 m.
        for (int j = 0; j < 7; ++j) {
            const double q = PI * j / 6;
            const Transform3D place(Basis(Vector3::back(), static_cast<float>(q - PI / 2)), A + v3(7 * std::cos(q), 9 + 5 * std::sin(q), 0));
            looks.arch_block(host, place);
            physical_mesh(block, *arena, place, "arch");
        }
        mesa(map(253.35697, 2.16043, -30.03972), 13, 22, 2);
        const Vector3 P = map(89.00082, 2.96178, -79.93298);
        mesa(P, 6.2, 2.0, 0);
        looks.lookout_rails(host, P);
    }

    void roadside_mesas() {
        const double L = c.length;
        for (int i = 0; i < 46; ++i) {
            const int s = i % 2 == 0 ? -1 : 1;
            const Transform3D pose = c.sample(i * L / 46, s * (20 + 5 * (i % 4)));
            const double r = 3.0 + 1.2 * (i % 4);
            // The gap is to the nearest part of the route, because a spot clear of its own station
            // may be close to another stretch. A radius of 6.6 needs 18.6 m.
            if (c.nearest(pose.origin).gap < r + 12) continue;
            mesa(pose.origin - v3(0, 1.0, 0), r, 5 + 2.7 * (i % 5), i);
        }
    }

    void cactus(const Vector3& at, double h, double yaw) {
        auto* root = arena->emplace_child<Node3D>("Cactus");
        // Set before physical_mesh(), which reads the root's global transform.
        root->set_transform(yawed(yaw, at));
        looks.cactus_trunk(host, *root, h);
        physical_mesh(solid_shapes::cylinder(0.2f, 0.2f, static_cast<float>(h), 7), *root, Transform3D::from_origin(v3(0, h / 2, 0)),
                      "cactus");
        looks.cactus_arms(host, *root, h);
    }

    void desert_details() {
        // Adding, removing or reordering a draw moves the dunes and plants that come after it. A
        // rejected dune uses three draws and a placed one six; a skipped plant uses one.
        RandomGenerator rng(9102026);
        int dunes = 0;
        const RouteMesh dune = solid_shapes::sphere(1.0f, 2.0f, 24, 8);
        for (int k = 0; k < 160 && dunes < MAX_DUNES; ++k) {
            const double x = rng.u(-208, 208), z = rng.u(-202, 202), R = rng.u(8, 20);
            const double gap = c.nearest(v3(x, 0, z)).gap;
            if (gap < R + 16 || gap > 100) continue;
            const double h = rng.u(2.0, 5.0), depth = rng.u(0.5, 0.8), yaw = rng.u(-PI, PI);
            // Scale applies before yaw, so the dune is stretched along its own axes. Its centre is
            // sunk: with h = 4 it lies at -1.475 and the crest at 2.525.
            const Transform3D place(Basis::from_yaw(yaw) * Basis::from_scale(v3(R, h, R * depth)), v3(x, -0.075 - 0.35 * h, z));
            looks.dune(host, place);
            physical_mesh(dune, *arena, place, "dune");
            ++dunes;
        }
        for (int i = 0; i < 18; ++i) {
            const double q = 2 * PI * i / 18;
            mesa(v3(270 * std::cos(q), -0.08, 250 * std::sin(q)), 18 + 4 * (i % 4), 24 + 5 * (i % 5), i);
        }
        int plants = 0;
        const double L = c.length;
        for (int i = 0; i < 120; ++i) {
            const int s = i % 2 == 0 ? -1 : 1;
            const double lane = s * rng.u(17, 30);
            Vector3 p = c.sample(i * L / 120, lane).origin;
            // A fixed height works because points nearer than 16 m are skipped next, and the sand
            // is flat from 15 m outwards.
            p.y = -0.07f;
            if (c.nearest(p).gap < 16) continue;
            switch (i % 4) {
                case 0: {
                    // Drawn into locals first: C++ leaves the evaluation order of call arguments
                    // open, so draws made inside the call could swap.
                    const double h = rng.u(1.9, 3.8);
                    const double yaw = rng.u(-PI, PI);
                    cactus(p, h, yaw);
                    ++plants;
                    break;
                }
                case 1:
                    looks.dry_bush(host, p);
                    ++plants;
                    break;
                default: {
                    const double Q = 0.7 + 0.3 * (i % 3);
                    const Transform3D place = yawed(1.3 * i, p + v3(0, 0.32 * Q, 0));
                    looks.rock(host, place, Q, i % 4);
                    physical_mesh(solid_shapes::sphere(static_cast<float>(Q), static_cast<float>(1.3 * Q), 6, 3), *arena, place, "rock");
                    break;
                }
            }
        }
        set_marker(host, "desert_dunes", dunes);
        set_marker(host, "desert_plants", plants);
    }

    void vegas_billboards() {
        const double L = c.length;
        for (int i = 0; i < 6; ++i) {
            const int s = i % 2 == 0 ? -1 : 1;
            const Transform3D pose = c.sample(48 + i * L / 6, 16.5 * s);
            auto* root = arena->emplace_child<Node3D>("NeonBillboard" + std::to_string(i));
            const Basis basis = pose.basis * Basis(Vector3::up(), static_cast<float>(-0.28 * s));
            root->set_transform(Transform3D(basis, v3(pose.origin.x, sand_height(c, pose.origin), pose.origin.z)));
            for (double x : {-3.5, 3.5}) {
                looks.billboard_post(host, *root, x);
                physical_box(*root, v3(0.3, 5.3, 0.3), v3(x, 2.65, 0), "sign_post");
            }
            looks.billboard_board(host, *root);
            physical_box(*root, v3(11, 4, 0.35), v3(0, 6, 0), "sign_board");
            looks.billboard_face(host, *root, i);
        }
        set_marker(host, "neon_billboards", 6);
    }

    // The board's centre stands h above the sand at the pose, upright because only the yaw is
    // kept. Each post is measured to the sand under its own foot, so on a slope the two differ in
    // length, with 0.2 m as the least.
    void grounded_sign(const Transform3D& pose, const char* text, double w, double h) {
        const Vector3 base = v3(pose.origin.x, sand_height(c, pose.origin), pose.origin.z);
        auto* sign = arena->emplace_child<Node3D>("GroundedSign");
        sign->set_transform(Transform3D(Basis::from_yaw(yaw_of(pose)), base + v3(0, h, 0)));
        looks.grounded_sign(host, *sign, text, w);
        const double centre_y = base.y + h;
        for (double x : {-0.32 * w, 0.32 * w}) {
            const Vector3 foot = sign->to_global(v3(x, 0, 0));
            const double height = std::max(0.2, centre_y - sand_height(c, foot));
            looks.sign_post(host, *sign, v3(0.18, height, 0.18), v3(x, -height / 2, 0));
            physical_box(*sign, v3(0.18, height, 0.18), v3(x, -height / 2, 0), "sign_post");
        }
        physical_box(*sign, v3(w, 1.45, 0.14), Vector3::zero(), "sign_board");
    }
};

}  // namespace

// With the edge at 3 m, a gap of 12.25 m is halfway down the slope and gives 3 - 3.075 / 2 =
// 1.4625. The edge is sampled on the point's own side; a lateral of 0 counts as the positive side.
double sand_height(const Circuit& circuit, const Vector3& point) {
    const RouteProjection p = circuit.nearest(point);
    if (p.gap >= 15.0) return -0.08;
    const double side = p.lateral < 0 ? -1.0 : 1.0;
    const double e = circuit.sample(p.distance, 9.5 * side).origin.y;
    return e + (-0.075 - e) * std::clamp((p.gap - 9.5) / 5.5, 0.0, 1.0);
}

void build(WorldHost& host) {
    if (host.arena == nullptr || host.circuit == nullptr) return;
    Builder(host).build();
}

}  // namespace canyon_world
}  // namespace velkstra::game
