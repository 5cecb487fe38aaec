/*
 * Builds the glacier track's world under the host's arena, from the ground up to the markers. A
 * Builder lives for one run: GlacierLooks draws the items, and the Builder adds the colliders,
 * sized from the same numbers. solid() and shard() push to host.solid_objects and to placements
 * together, so the Builder's entries in both lists pair up in order. The sizes and positions that
 * vary by chance come from one generator, so moving, adding or skipping a draw changes whatever is
 * placed after it.
 */
#include "game/world/glacier_world.hpp"

#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <tuple>

#include "engine/core/random.hpp"
#include "engine/physics/collision_object3d.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "game/tracks/circuit.hpp"
#include "game/world/decor_kit.hpp"
#include "game/models/solid_kit.hpp"
#include "game/world/world_host.hpp"
#include "game/world/world_looks.hpp"
#include "game/world/world_math.hpp"

namespace velkstra::game {

namespace glacier_relief {

// Joins each route point to the next with five quads between the six lanes; the last segment wraps
// round to point 0, so the strip closes. A route without points gives no triangles.
RouteMesh mesh(const Circuit& c) {
    static constexpr double LANES[6] = {-16, -13, -10, 10, 13, 16};
    RouteMesh m;
    // Neighbouring quads ask for the same corner again, and the exact position finds the vertex
    // already made. Without this sharing the smooth normals would break at each quad's edge.
    std::map<std::tuple<float, float, float>, std::uint32_t> shared;
    auto corner = [&](std::size_t k, double x) {
        const Vector3 t = c.tangents[k];
        const Vector3 r = v3(-t.z, 0, t.x).normalized();
        Vector3 p = c.points[k] + r * static_cast<float>(x);
        // The road's height holds out to 10 m and fades to the field at 16 m, plus a 12 mm lift.
        // On a 2 m bump the corner at 13 m lies halfway through the fade, at 1.012 m.
        p.y = static_cast<float>(c.points[k].y * (1 - smoothstep(10.0, 16.0, std::abs(x))) + 0.012);
        const auto key = std::make_tuple(p.x, p.y, p.z);
        auto found = shared.find(key);
        if (found != shared.end()) return found->second;
        const std::uint32_t index = m.add_vertex(p, {p.x, p.z});
        shared.emplace(key, index);
        return index;
    };
    const std::size_t n = c.points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        for (int s = 0; s < 5; ++s) {
            const std::uint32_t q0 = corner(i, LANES[s]), q1 = corner(i, LANES[s + 1]);
            const std::uint32_t q2 = corner(j, LANES[s]), q3 = corner(j, LANES[s + 1]);
            // Counter-clockwise seen from above.
            m.add_triangle(q0, q1, q2);
            m.add_triangle(q2, q1, q3);
        }
    }
    m.generate_smooth_normals();
    return m;
}

}  // namespace glacier_relief

namespace glacier_world {

namespace {

constexpr double PI = std::numbers::pi;

class Builder {
public:
    explicit Builder(WorldHost& h)
        : host(h), looks(h.looks->glacier()), c(*h.circuit), arena(h.arena), rng(240923) {}

    void build() {
        const bool updated = c.glacier_update;

        host.ground = arena->emplace_child<StaticBody3D>("Ground");
        looks.floor(host);
        // One metre thick and centred at -0.5, so its top is the field at y = 0.
        solid_box(host.ground, v3(1100, 1, 900), v3(0, -0.5, 0));
        if (updated) {
            const RouteMesh relief = glacier_relief::mesh(c);
            looks.relief(host, relief);
            host.ground->emplace_child<CollisionShape3D>("GlacierReliefCollider",
                                                         ConcavePolygonShape3D::make(route_faces(relief)));
        } else {
            looks.snowfield(host);
        }
        looks.road(host);
        snowbanks(updated);
        // The inner spires draw before the ring, so the two variants give the ring different sizes
        // from the same seed.
        if (!updated) frozen_lake();
        // Thirty spires stand 12 degrees apart on an ellipse, with a peak 55 m further out: for i
        // = 0 the spire is at x = 205 and its peak at x = 260. Width and height are drawn in
        // separate statements to fix their order.
        for (int i = 0; i < 30; ++i) {
            const double q = 2 * PI * i / 30;
            const Vector3 at = v3(205 * std::cos(q), 0, 151 * std::sin(q));
            const double w = 11 + 8 * rng.randf();
            const double h = 20 + 25 * rng.randf();
            shard(at, w, h, q);
            Node3D* peak = root(at + v3(55 * std::cos(q), 0, 55 * std::sin(q)), "DistantPeak", 0);
            looks.distant_peak(host, *peak);
        }
        // These are 84 tries, not 84 trees. A rejected spot has used two draws and a planted one
        // three, so changing a test below moves the pines that follow.
        for (int i = 0; i < 84; ++i) {
            const double x = rng.u(-155, 155), z = rng.u(-114, 114);
            const Vector3 at = v3(x, 0, z);
            const RouteProjection p = c.nearest(at);
            if (p.gap < 23) continue;
            if (std::abs(x) < 86 && std::abs(z) < 30) continue;
            if (updated && p.lateral < 0) continue;
            // Keeps pines off the ground where the cabin (12, 88) and the snowcat (39, 85) are set
            // down next.
            if (z > 71 && std::abs(x) < 64) continue;
            tree(at, 4 + 5 * rng.randf());
        }
        cabin(v3(12, 0, 88), PI, "GLACIER / BASE CAMP");
        snowcat(v3(39, 0, 85), -0.4);
        static const char* CAPTIONS[8] = {"VELKSTRA", "VOTRE MARQUE ICI", "GLISSE. RÉSISTE. GAGNE.", "ESPACE PARTENAIRE",
                                          "VELKSTRA", "VOTRE MARQUE ICI", "GLACIER CUP",           "ESPACE PARTENAIRE"};
        const double L = c.length;
        // Boards are an eighth of a lap apart and alternate sides, starting on the right: with an
        // 800 m lap they stand at 35, 135, 235 and so on to 735.
        for (int i = 0; i < 8; ++i) advertising(35 + i * L / 8, i % 2 == 0 ? 1 : -1, i + 1, CAPTIONS[i]);
        looks.start_marks(host);
        decor_kit::decorate(host);

        set_marker(host, "glacier_scenery", true);
        Record records = Record::array();
        for (const PropPlacement& p : placements) records.push_back(p.to_record());
        set_marker(host, "glacier_placements", std::move(records));
        set_marker(host, "glacier_advertising", ads);
        // Comes last, when everything has been hung under the arena.
        host.looks->merge(*arena);
    }

private:
    WorldHost& host;
    GlacierLooks& looks;
    const Circuit& c;
    Node3D* arena;
    RandomGenerator rng;
    std::vector<PropPlacement> placements;
    Record ads = Record::array();

    Node3D* root(const Vector3& at, const char* name, double yaw) {
        auto* r = arena->emplace_child<Node3D>(name);
        r->set_transform(yawed(yaw, at));
        return r;
    }

    // The node must have its transform before this call, because the placement is taken from its
    // global transform.
    void solid(Node3D* node, const Vector3& size, const Vector3& centre) {
        auto* body = node->emplace_child<StaticBody3D>(node->name() + "Body");
        solid_box(body, size, centre);
        host.solid_objects.push_back(body);
        placements.push_back({node->global_transform() * Transform3D::from_origin(centre), size});
    }

    void snowbanks(bool updated) {
        // One station per 8 m, rounded up: an 836 m lap gives 105 stations, the last at 832 m.
        // Stations 8 m and 16 m, just past the start, stay open.
        const int count = static_cast<int>(std::ceil(c.length / 8));
        for (int i = 0; i < count; ++i) {
            if (i == 1 || i == 2) continue;
            for (int s : {-1, 1}) {
                if (updated && s < 0) continue;
                Transform3D pose = c.sample(8.0 * i, 15.3 * s);
                // The bank stands on the terrain beside the road, so its height comes from there
                // and not from the sampled route pose.
                pose.origin.y = static_cast<float>(c.terrain_height(pose.origin));
                auto* r = arena->emplace_child<Node3D>("Snowbank");
                r->set_transform(pose);
                looks.snowbank(host, *r);
                // At 7.8 m long on an 8 m spacing the boxes nearly close the line, and they reach
                // 7 cm below the bank's origin.
                solid(r, v3(2.2, 0.9, 7.8), v3(0, 0.38, 0));
                if (i % 2 == 0) looks.snowbank_pole(host, *r, s);
            }
        }
    }

    // Apart from the width, height and yaw passed in, the shape follows from the position alone
    // and takes no draws.
    void shard(const Vector3& at, double w, double h, double yaw) {
        Node3D* r = root(at, "IceSpire", yaw);
        const double sum = at.x + at.z;
        const long rounded = std::lround(sum);  // halves away from zero
        // C++ keeps the sign in a remainder, so 3 is added before the second one: a sum of -4
        // gives -1, then 2, and the spire gets 7 sides.
        const int k = static_cast<int>(((rounded % 3) + 3) % 3);
        const double top = w * (0.12 + 0.17 * (0.5 + 0.5 * std::sin(0.27 * at.x)));
        const Basis tilt(Vector3::back(), static_cast<float>(0.1 * std::sin(at.x)));
        const Basis shape_basis = tilt * Basis::from_scale(v3(1, 1, 0.66 + 0.28 * (0.5 + 0.5 * std::sin(at.z))));
        const Transform3D place(shape_basis, v3(0, h / 2, 0));
        const GlacierLooks::Spire spire{static_cast<float>(top), static_cast<float>(w), static_cast<float>(h), 5 + k, place};
        looks.ice_spire(host, *r, spire);
        auto* body = r->emplace_child<StaticBody3D>("IceSpireBody");
        // The hull uses the same radii, side count and pose as the drawn spire, so a change to one
        // must reach both.
        body->emplace_child<CollisionShape3D>(
            "CollisionShape3D", ConvexPolygonShape3D::make(cylinder_points(spire.top, spire.bottom, spire.height, spire.sides, place)));
        host.solid_objects.push_back(body);
        placements.push_back({r->global_transform() * place, v3(2 * w, h, 2 * w)});
        looks.ice_spire_cap(host, *r, w, spire.sides, Transform3D(shape_basis, place.xform(v3(0, h / 2 + 0.02, 0))));
    }

    void frozen_lake() {
        looks.frozen_lake(host);
        for (int i = 0; i < 19; ++i) {
            const Vector3 at = v3(-72 + 7.2 * i, 0, -10 + 6 * std::sin(0.58 * i));
            // Tested before the draws, so a spire too near the road uses none. Written as a
            // negation, it also skips a gap that is not a number.
            if (!(c.nearest(at).gap > 23)) continue;
            const double w = 3.4 + 2.3 * rng.randf();
            const double h = 8 + 13 * rng.randf();
            const double yaw = rng.randf() * 2 * PI;
            shard(at, w, h, yaw);
        }
        looks.lake_cracks(host);
    }

    void tree(const Vector3& at, double h) {
        Node3D* r = root(at, "SnowPine", 0);
        looks.tree(host, *r, h);
        // A slim box over the lower 68% of the tree, standing on the ground: a 6 m pine is solid
        // up to 4.08 m, and its top can be passed through.
        solid(r, v3(0.52, 0.68 * h, 0.52), v3(0, 0.34 * h, 0));
    }

    void cabin(const Vector3& at, double yaw, const char* nameplate) {
        Node3D* r = root(at, "AlpineCabin", yaw);
        looks.cabin(host, *r, nameplate);
        solid(r, v3(10.5, 5.4, 8), v3(0, 2.7, 0.5));
    }

    void snowcat(const Vector3& at, double yaw) {
        Node3D* r = root(at, "SnowGroomer", yaw);
        looks.snowcat(host, *r);
        solid(r, v3(4.3, 3.3, 5.3), v3(0, 1.65, -0.45));
    }

    void advertising(double station, int side, int index, const char* caption) {
        const Transform3D pose = c.sample(station, side * (c.half_width + 7.8));
        char name[24];
        std::snprintf(name, sizeof name, "SponsorSlot%02d", index);
        auto* r = arena->emplace_child<Node3D>(name);
        // The board's front axis points back across the road: on the right side it is the reverse
        // of the route's right, on the left side it is that right itself.
        const Vector3 z = pose.basis.x().normalized() * static_cast<float>(-side);
        r->set_transform(Transform3D(Basis::from_columns(Vector3::up().cross(z).normalized(), Vector3::up(), z), pose.origin));
        looks.sponsor_board(host, *r, index, caption);
        solid(r, v3(8.3, 4.1, 0.8), v3(0, 2.05, 0));
        r->set_meta("advertising_slot", index);
        r->set_meta("creative_aspect", 5.5);
        char id[24];
        std::snprintf(id, sizeof id, "glacier_%02d", index);
        ads.push_back(Record{{"id", id}, {"station_m", station}, {"side", side}, {"width_m", 8.0}, {"height_m", 1.45},
                             {"caption", caption}});
    }
};

}  // namespace

// The Builder's constructor dereferences the circuit, so a host without an arena or a circuit is
// turned away first and stays unchanged.
void build(WorldHost& host) {
    if (host.arena == nullptr || host.circuit == nullptr) return;
    Builder(host).build();
}

}  // namespace glacier_world
}  // namespace velkstra::game
