#include "game/world/glacier_world.hpp"

#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <tuple>

#include "engine/core/random.hpp"
#include "engine/physics/collision_object3d.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/primitive_meshes.hpp"
#include "game/tracks/circuit.hpp"
#include "game/world/decor_kit.hpp"
#include "game/models/model_kit.hpp"
#include "game/world/props.hpp"
#include "game/world/scenery.hpp"
#include "game/world/world_host.hpp"
#include "game/world/world_math.hpp"

namespace velkstra::game {

namespace glacier_relief {

RouteMesh mesh(const Circuit& c) {
    static constexpr double LANES[6] = {-16, -13, -10, 10, 13, 16};
    RouteMesh m;
    std::map<std::tuple<float, float, float>, std::uint32_t> shared;
    auto corner = [&](std::size_t k, double x) {
        const Vector3 t = c.tangents[k];
        const Vector3 r = v3(-t.z, 0, t.x).normalized();
        Vector3 p = c.points[k] + r * static_cast<float>(x);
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
const Color SNOW = Color::hex("#E1ECF0");
const Color BLUE = Color::hex("#3296BC");
const Color DARK = Color::hex("#243F53");
const Color ORANGE = Color::hex("#F47C40");
const Color PINE = Color::hex("#2E5F64");

class Builder {
public:
    explicit Builder(WorldHost& h) : host(h), f(*h.models), c(*h.circuit), arena(h.arena), rng(240923) {
        signs.factory = h.models;
        signs.arena = h.arena;
    }

    void build() {
        ice = std::make_shared<ShaderMaterial>("glacier_ice");
        auto snow_shader = std::make_shared<ShaderMaterial>("snow");
        snow = snow_shader;
        auto packed_shader = std::static_pointer_cast<ShaderMaterial>(snow_shader->duplicate());
        packed_shader->set_shader_parameter("track", true);
        packed = packed_shader;
        const bool updated = c.glacier_update;

        host.ground = arena->emplace_child<StaticBody3D>("Ground");
        if (MeshInstance3D* floor = host.box(host.ground, v3(1100, 1, 900), v3(0, -0.5, 0), SNOW, true))
            floor->material_override = snow;
        if (updated) {
            MeshRef relief = props::route_mesh(glacier_relief::mesh(c), snow);
            f.shape(arena, relief, Vector3::zero(), snow);
            host.ground->emplace_child<CollisionShape3D>("GlacierReliefCollider",
                                                         ConcavePolygonShape3D::make(mesh_faces(*relief)));
        } else {
            f.shape(arena, props::route_mesh(c.ribbon(-11.8, 11.8, 0.018), snow), Vector3::zero(), snow);
        }
        f.shape(arena, props::route_mesh(c.ribbon(-10, 10, 0.029), packed), Vector3::zero(), packed);
        MaterialRef line = f.mat(BLUE);
        for (double lane : {-9.7, 9.7})
            f.shape(arena, props::route_mesh(c.ribbon(lane - 0.075, lane + 0.075, 0.036), line), Vector3::zero(), line);
        snowbanks(updated);
        if (!updated) frozen_lake();
        for (int i = 0; i < 30; ++i) {
            const double q = 2 * PI * i / 30;
            const Vector3 at = v3(205 * std::cos(q), 0, 151 * std::sin(q));
            const double w = 11 + 8 * rng.randf();
            const double h = 20 + 25 * rng.randf();
            shard(at, w, h, q);
            Node3D* peak = root(at + v3(55 * std::cos(q), 0, 55 * std::sin(q)), "DistantPeak", 0);
            cone(peak, v3(0, 26, 0), 36, 75, Color::hex("#6A9CAF"));
            cone(peak, v3(0, 42, 0), 19, 45, SNOW);
        }
        for (int i = 0; i < 84; ++i) {
            const double x = rng.u(-155, 155), z = rng.u(-114, 114);
            const Vector3 at = v3(x, 0, z);
            const RouteProjection p = c.nearest(at);
            if (p.gap < 23) continue;
            if (std::abs(x) < 86 && std::abs(z) < 30) continue;
            if (updated && p.lateral < 0) continue;
            if (z > 71 && std::abs(x) < 64) continue;
            tree(at, 4 + 5 * rng.randf());
        }
        cabin(v3(12, 0, 88), PI, "GLACIER / BASE CAMP");
        snowcat(v3(39, 0, 85), -0.4);
        static const char* CAPTIONS[8] = {"VELKSTRA", "VOTRE MARQUE ICI", "GLISSE. RÉSISTE. GAGNE.", "ESPACE PARTENAIRE",
                                          "VELKSTRA", "VOTRE MARQUE ICI", "GLACIER CUP",           "ESPACE PARTENAIRE"};
        const double L = c.length;
        for (int i = 0; i < 8; ++i) advertising(35 + i * L / 8, i % 2 == 0 ? 1 : -1, i + 1, CAPTIONS[i]);
        Scenery().start_marks(host);
        decor_kit::decorate(host);

        set_marker(host, "glacier_scenery", true);
        Record records = Record::array();
        for (const PropPlacement& p : placements) records.push_back(p.to_record());
        set_marker(host, "glacier_placements", std::move(records));
        set_marker(host, "glacier_advertising", ads);
        if (host.draws) merge_static_meshes(arena, StaticMerge{true, true});
    }

private:
    WorldHost& host;
    ModelKit& f;
    const Circuit& c;
    Node3D* arena;
    RandomGenerator rng;
    Scenery signs;
    MaterialRef ice, snow, packed;
    std::vector<PropPlacement> placements;
    Record ads = Record::array();

    Node3D* root(const Vector3& at, const char* name, double yaw) {
        auto* r = arena->emplace_child<Node3D>(name);
        r->set_transform(yawed(yaw, at));
        return r;
    }

    void solid(Node3D* node, const Vector3& size, const Vector3& centre) {
        auto* body = node->emplace_child<StaticBody3D>(node->name() + "Body");
        f.solid_box(body, size, centre);
        host.solid_objects.push_back(body);
        placements.push_back({node->global_transform() * Transform3D::from_origin(centre), size});
    }

    MeshInstance3D* cone(Node3D* parent, const Vector3& centre, double radius, double height, Color colour) {
        auto mesh = std::make_shared<CylinderMesh>(0.06f, static_cast<float>(radius), static_cast<float>(height), 8);
        return f.shape(parent, mesh, centre, f.mat(colour));
    }

    void snowbanks(bool updated) {
        const int count = static_cast<int>(std::ceil(c.length / 8));
        for (int i = 0; i < count; ++i) {
            if (i == 1 || i == 2) continue;
            for (int s : {-1, 1}) {
                if (updated && s < 0) continue;
                Transform3D pose = c.sample(8.0 * i, 15.3 * s);
                pose.origin.y = static_cast<float>(c.terrain_height(pose.origin));
                auto* r = arena->emplace_child<Node3D>("Snowbank");
                r->set_transform(pose);
                auto* mound = f.shape(r, std::make_shared<SphereMesh>(1.0f, 2.0f, 8, 4), Vector3::zero(), snow);
                mound->set_transform(Transform3D(Basis::from_scale(v3(1.3, 0.7, 4.1)), v3(0, 0.18, 0)));
                solid(r, v3(2.2, 0.9, 7.8), v3(0, 0.38, 0));
                if (i % 2 == 0) {
                    f.box(r, v3(0.13, 1.8, 0.13), v3(-1.3 * s, 0.9, 0), BLUE);
                    f.box(r, v3(0.15, 0.4, 0.15), v3(-1.3 * s, 1.55, 0), ORANGE);
                }
            }
        }
    }

    void shard(const Vector3& at, double w, double h, double yaw) {
        Node3D* r = root(at, "IceSpire", yaw);
        const double sum = at.x + at.z;
        const long rounded = std::lround(sum);  // halves away from zero
        const int k = static_cast<int>(((rounded % 3) + 3) % 3);
        const double top = w * (0.12 + 0.17 * (0.5 + 0.5 * std::sin(0.27 * at.x)));
        const Basis tilt(Vector3::back(), static_cast<float>(0.1 * std::sin(at.x)));
        const Basis shape_basis = tilt * Basis::from_scale(v3(1, 1, 0.66 + 0.28 * (0.5 + 0.5 * std::sin(at.z))));
        const Transform3D place(shape_basis, v3(0, h / 2, 0));
        auto mesh = std::make_shared<CylinderMesh>(static_cast<float>(top), static_cast<float>(w), static_cast<float>(h), 5 + k);
        auto* spire = f.shape(r, mesh, Vector3::zero(), ice);
        spire->set_transform(place);
        auto* body = r->emplace_child<StaticBody3D>("IceSpireBody");
        body->emplace_child<CollisionShape3D>("CollisionShape3D", ConvexPolygonShape3D::make(mesh_points(*mesh, place)));
        host.solid_objects.push_back(body);
        placements.push_back({r->global_transform() * place, v3(2 * w, h, 2 * w)});
        auto cap = std::make_shared<CylinderMesh>(static_cast<float>(0.24 * w), static_cast<float>(0.32 * w), 0.24f, 5 + k);
        auto* cap_node = f.shape(r, cap, Vector3::zero(), snow);
        cap_node->set_transform(Transform3D(shape_basis, place.xform(v3(0, h / 2 + 0.02, 0))));
    }

    void frozen_lake() {
        auto* lake = f.shape(arena, std::make_shared<CylinderMesh>(1.0f, 1.0f, 0.016f, 56), Vector3::zero(), ice);
        lake->set_transform(Transform3D(Basis::from_scale(v3(43, 1, 23)), v3(-4, 0.015, 3)));
        for (int i = 0; i < 19; ++i) {
            const Vector3 at = v3(-72 + 7.2 * i, 0, -10 + 6 * std::sin(0.58 * i));
            if (!(c.nearest(at).gap > 23)) continue;
            const double w = 3.4 + 2.3 * rng.randf();
            const double h = 8 + 13 * rng.randf();
            const double yaw = rng.randf() * 2 * PI;
            shard(at, w, h, yaw);
        }
        for (int i = 0; i < 7; ++i) {
            auto* crack = f.box(arena, v3(0.1, 0.015, 7.0), Vector3::zero(), Color::hex("#477E9B"));
            crack->set_transform(yawed(0.8 * i, v3(-33 + 10 * i, 0.033, 12 + 4 * std::sin(i))));
        }
    }

    void tree(const Vector3& at, double h) {
        Node3D* r = root(at, "SnowPine", 0);
        f.cylinder(r, 0.2, 0.65 * h, v3(0, 0.325 * h, 0), Color::hex("#526264"), 0, 8);
        for (int k = 0; k < 3; ++k) {
            const double ck = h * (0.44 + 0.2 * k), rk = h * (0.26 - 0.055 * k);
            cone(r, v3(0, ck, 0), rk, 0.46 * h, PINE);
            cone(r, v3(0, ck + 0.19, 0), 0.94 * rk, 0.44 * h, SNOW);
        }
        solid(r, v3(0.52, 0.68 * h, 0.52), v3(0, 0.34 * h, 0));
    }

    void cabin(const Vector3& at, double yaw, const char* nameplate) {
        Node3D* r = root(at, "AlpineCabin", yaw);
        const Color wood = Color::hex("#7A4E32"), plank = Color::hex("#5E3B26");
        f.box(r, v3(10, 4.2, 6.5), v3(0, 2.1, 0), wood);
        for (int k = 0; k < 6; ++k) f.box(r, v3(10.05, 0.06, 6.55), v3(0, 0.5 + 0.65 * k, 0), plank);
        for (int s : {-1, 1}) {
            const Basis pitch(Vector3::forward(), static_cast<float>(0.35 * s));
            auto* roof = f.box(r, v3(5.6, 0.3, 7.4), Vector3::zero(), DARK);
            roof->set_transform(Transform3D(pitch, v3(2.6 * s, 5.0, 0)));
            auto* cover = f.box(r, v3(5.6, 0.2, 7.5), Vector3::zero(), SNOW);
            cover->set_transform(Transform3D(pitch, v3(2.6 * s, 5.22, 0)));
        }
        for (double x : {-3.0, 3.0}) f.box(r, v3(1.4, 1.2, 0.08), v3(x, 2.4, 3.3), Color::hex("#FFD98A"));
        f.box(r, v3(1.2, 2.3, 0.08), v3(0, 1.15, 3.3), plank);
        f.box(r, v3(3.0, 0.25, 1.2), v3(0, 0.125, 3.9), plank);
        f.box(r, v3(0.7, 1.6, 0.7), v3(-3.0, 6.2, -1.0), Color::hex("#6B6F73"));
        signs.signboard(r, v3(0, 4.25, 3.7), nameplate, 7.2, 0);
        solid(r, v3(10.5, 5.4, 8), v3(0, 2.7, 0.5));
    }

    void snowcat(const Vector3& at, double yaw) {
        Node3D* r = root(at, "SnowGroomer", yaw);
        for (int s : {-1, 1}) {
            f.box(r, v3(0.9, 1.1, 4.3), v3(1.2 * s, 0.55, 0), DARK);
            for (int k = 0; k < 13; ++k) f.box(r, v3(0.95, 0.08, 0.12), v3(1.2 * s, 1.12, -2.05 + 0.34 * k), Color::hex("#5C6670"));
        }
        f.box(r, v3(2.2, 1.0, 3.6), v3(0, 1.6, 0.2), ORANGE);
        f.box(r, v3(1.9, 1.2, 1.8), v3(0, 2.7, -0.4), ORANGE);
        f.box(r, v3(1.95, 0.6, 1.3), v3(0, 2.9, -0.7), Color::hex("#1D2A3A"));
        f.box(r, v3(2.0, 0.15, 1.9), v3(0, 3.35, -0.4), SNOW);
        f.box(r, v3(4.3, 0.9, 0.25), v3(0, 0.6, -2.95), BLUE);
        for (int s : {-1, 1}) f.rod(r, v3(0.8 * s, 1.0, -1.6), v3(0.8 * s, 0.7, -2.8), 0.08, DARK);
        solid(r, v3(4.3, 3.3, 5.3), v3(0, 1.65, -0.45));
    }

    void advertising(double station, int side, int index, const char* caption) {
        const Transform3D pose = c.sample(station, side * (c.half_width + 7.8));
        char name[24];
        std::snprintf(name, sizeof name, "SponsorSlot%02d", index);
        auto* r = arena->emplace_child<Node3D>(name);
        const Vector3 z = pose.basis.x().normalized() * static_cast<float>(-side);
        r->set_transform(Transform3D(Basis::from_columns(Vector3::up().cross(z).normalized(), Vector3::up(), z), pose.origin));
        for (double x : {-3.0, 3.0}) {
            f.box(r, v3(0.22, 3.5, 0.22), v3(x, 1.75, 0), DARK);
            f.box(r, v3(0.75, 0.3, 0.75), v3(x, 0.15, 0), SNOW);
        }
        signs.signboard(r, v3(0, 3.15, 0), caption, 8.0, 0);
        f.box(r, v3(8.25, 0.18, 0.4), v3(0, 3.96, 0), SNOW);
        f.box(r, v3(8.15, 0.12, 0.2), v3(0, 2.38, 0.1), index % 2 == 1 ? ORANGE : BLUE);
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

void build(WorldHost& host) {
    if (host.models == nullptr || host.arena == nullptr || host.circuit == nullptr) return;
    Builder(host).build();
}

}  // namespace glacier_world
}  // namespace velkstra::game
