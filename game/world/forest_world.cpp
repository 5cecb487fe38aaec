#include "game/world/forest_world.hpp"

#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <tuple>

#include "engine/core/random.hpp"
#include "engine/physics/collision_object3d.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/multimesh.hpp"
#include "engine/render/primitive_meshes.hpp"
#include "game/tracks/circuit.hpp"
#include "game/tracks/forest_route.hpp"
#include "game/models/model_kit.hpp"
#include "game/world/props.hpp"
#include "game/world/scenery.hpp"
#include "game/world/world_host.hpp"
#include "game/world/world_math.hpp"

namespace velkstra::game::forest_world {

namespace {

constexpr double PI = std::numbers::pi;
const Color BARK = Color::hex("#564331");
const Color LEAVES[4] = {Color::hex("#244D32"), Color::hex("#365A32"), Color::hex("#526B35"), Color::hex("#264B3D")};

Record vec_record(const Vector3& v) { return Record::array({v.x, v.y, v.z}); }

MeshRef tuft(bool fern) {
    const int n = fern ? 7 : 5;
    const float length = fern ? 0.95f : 0.55f, w = fern ? 0.18f : 0.055f;
    SurfaceArrays a;
    for (int k = 0; k < n; ++k) {
        const double t = 2 * PI * k / n;
        const Vector3 u = v3(std::cos(t), 0, std::sin(t)), v = v3(-std::sin(t), 0, std::cos(t));
        const Vector3 tip = fern ? u * 0.95f + v3(0, 0.36, 0) : u * 0.55f + v3(0, 0.65, 0);
        const Vector3 m = u * (length / 2) + v3(0, fern ? 0.5 : 0.45, 0);
        const Vector3 wv = v * w;
        a.vertices.insert(a.vertices.end(), {wv, m + wv, -wv, -wv, m + wv, m - wv, m - wv, m + wv, tip});
    }
    a.generate_normals();
    return triangle_mesh(std::move(a));
}

class Builder {
public:
    explicit Builder(WorldHost& h)
        : host(h), f(*h.models), c(*h.circuit), arena(h.arena), branch(h.circuit->forest_route.get()), rng(26092605) {
        signs.factory = h.models;
        signs.arena = h.arena;
    }

    void build() {
        auto floor_shader = std::make_shared<ShaderMaterial>("forest_floor");
        floor_paint = floor_shader;
        auto verge = std::static_pointer_cast<ShaderMaterial>(floor_shader->duplicate());
        verge->set_shader_parameter("verge", true);
        verge_paint = verge;
        auto road = std::make_shared<ShaderMaterial>("dirt");
        road->set_shader_parameter("base_color", Color::hex("#80603D"));
        road_paint = road;

        host.ground = arena->emplace_child<StaticBody3D>("Ground");
        if (MeshInstance3D* floor = host.box(host.ground, v3(1300, 1, 1200), v3(0, -0.5, 0), Color::hex("#3E4A2E"), true))
            floor->material_override = floor_paint;
        f.shape(arena, props::route_mesh(c.ribbon(-10.7, 10.7, 0.018), verge_paint), Vector3::zero(), verge_paint);
        f.shape(arena, props::route_mesh(c.ribbon(-8.8, 8.8, 0.029), road_paint), Vector3::zero(), road_paint);
        if (c.forest_update) build_bump_ground();
        if (branch != nullptr) {
            f.shape(arena, props::route_mesh(branch->ribbon(), road_paint), Vector3::zero(), road_paint);
            set_marker(host, "forest_branch",
                       Record{{"width", 2 * ForestRoute::HALF_WIDTH}, {"entry", branch->entry}, {"exit", branch->exit}});
        }
        const double L = c.length;
        for (int i = 0; i < 8; ++i)
            sponsor_spots.push_back(c.sample(45 + i * L / 8, (c.half_width + 9.0) * (i % 2 == 0 ? 1 : -1)).origin);
        trees_step();
        belts();
        ferns();
        for (double station : {160.0, 440.0, 710.0, 970.0}) log_pile(station);
        for (int i = 0; i < 8; ++i) advertising(45 + i * L / 8, i % 2 == 0 ? 1 : -1, i + 1);
        markers();
        undergrowth();
        finish_gate();
        Scenery().start_marks(host);

        set_marker(host, "forest_scenery", true);
        set_marker(host, "interior_open", true);
        Record records = Record::array();
        for (const PropPlacement& p : placements) records.push_back(p.to_record());
        set_marker(host, "forest_placements", std::move(records));
        set_marker(host, "forest_advertising", ads);
        Record positions = Record::array();
        for (const Vector3& t : trees) positions.push_back(vec_record(t));
        set_marker(host, "forest_trees", std::move(positions));
        if (host.draws) merge_static_meshes(arena, StaticMerge{true, true});
    }

private:
    WorldHost& host;
    ModelKit& f;
    const Circuit& c;
    Node3D* arena;
    const ForestRoute* branch;
    RandomGenerator rng;
    Scenery signs;
    MaterialRef floor_paint, verge_paint, road_paint;
    std::vector<PropPlacement> placements;
    Record ads = Record::array();
    std::vector<Vector3> trees;
    std::vector<Vector3> sponsor_spots;

    Node3D* root(const Vector3& at, const char* name, double yaw) {
        auto* r = arena->emplace_child<Node3D>(name);
        r->set_transform(yawed(yaw, v3(at.x, c.terrain_height(at), at.z)));
        return r;
    }

    void solid(Node3D* node, const Vector3& size, const Vector3& centre) {
        auto* body = node->emplace_child<StaticBody3D>(node->name() + "Body");
        f.solid_box(body, size, centre);
        host.solid_objects.push_back(body);
        placements.push_back({node->global_transform() * Transform3D::from_origin(centre), size});
    }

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

    void tree(const Vector3& at, double h, int species, bool physical) {
        Node3D* r = root(at, species == 0 ? "ForestPine" : "ForestOak", rng.randf() * 2 * PI);
        f.cylinder(r, 0.3, 0.66 * h, v3(0, 0.33 * h, 0), species == 2 ? Color::hex("#ADA78A") : BARK, 0, 7);
        f.cylinder(r, 0.44, 0.36, v3(0, 0.18, 0), Color::hex("#645139"), 0, 7);
        if (species == 0) {
            for (int k = 0; k < 3; ++k) {
                auto mesh = std::make_shared<CylinderMesh>(0.08f, static_cast<float>(h * (0.32 - 0.055 * k)),
                                                           static_cast<float>(0.46 * h), 7);
                f.shape(r, mesh, v3(0, h * (0.46 + 0.18 * k), 0), f.mat(LEAVES[k % 2]));
            }
        } else {
            const int branches = physical ? 5 : 2;
            for (int b = 0; b < branches; ++b) {
                const double ang = 2 * PI * b / 5;
                const Vector3 crown = v3(0.12 * h * std::cos(ang), 0.64 * h + 0.045 * h * b, 0.12 * h * std::sin(ang));
                f.rod(r, v3(0, 0.43 * h, 0), crown, 0.14, BARK);
                auto sphere = std::make_shared<SphereMesh>(static_cast<float>(0.31 * h), static_cast<float>(0.49 * h),
                                                           physical ? 7 : 5, physical ? 3 : 2);
                f.shape(r, sphere, crown, f.mat(LEAVES[(b + species) % 4]));
            }
        }
        if (physical) {
            solid(r, v3(0.68, 0.66 * h, 0.68), v3(0, 0.33 * h, 0));
            trees.push_back(v3(at.x, 0, at.z));
        }
    }

    void trees_step() {
        for (int i = 0; i < 1350; ++i) {
            const double x = rng.u(-210, 220), z = rng.u(-206, 172);
            const Vector3 p = v3(x, 0, z);
            if (!safe(p, 3.8)) continue;
            const double h = rng.u(7.5, 13.5);
            tree(p, h, i % 3 == 0 ? 0 : (i % 3 == 1 ? 2 : 3), true);
        }
    }

    void belts() {
        const std::uint64_t saved = rng.state();
        for (int b = 0; b < 3; ++b)
            for (int i = 0; i < 145; ++i) {
                const double angle = (i + 0.37 * b) * 2 * PI / 145;
                const double x = (282 + 25 * b + 25 * rng.randf()) * std::cos(angle);
                const double z = -20 + (246 + 25 * b + 22 * rng.randf()) * std::sin(angle);
                const double h = rng.u(13, 23);
                tree(v3(x, 0, z), h, i % 3, false);
            }
        rng.set_state(saved);
        for (int k = 0; k < 580; ++k) rng.randf();
    }

    void ferns() {
        for (int i = 0; i < 230; ++i) {
            const double x = rng.u(-208, 216), z = rng.u(-205, 168);
            const Vector3 p = v3(x, 0, z);
            if (!(c.nearest(p).gap > 12.5) || (branch != nullptr && !branch->clear_of_path(p, 1.5))) continue;
            Node3D* r = root(p, "Fern", rng.randf() * 2 * PI);
            const double heights[3] = {0.22, 0.30, 0.38};
            for (int k = 0; k < 3; ++k) {
                auto* leaf = f.box(r, v3(1.1, 0.035, 0.22), Vector3::zero(), LEAVES[2]);
                leaf->set_transform(Transform3D(Basis::from_euler(v3(0.12, k * PI / 3, 0.22)), v3(0, heights[k], 0)));
            }
        }
    }

    void log_pile(double station) {
        const Transform3D pose = c.sample(station, 23);
        if (!safe(pose.origin, 4)) return;
        Node3D* r = root(pose.origin, "ForestTimber", yaw_of(pose));
        const Basis along(Vector3::right(), static_cast<float>(PI / 2));
        for (int row = 0; row < 2; ++row)
            for (int k = 0; k < 3 - row; ++k) {
                const Vector3 centre = v3((k - 1 + 0.5 * row) * 0.8, 0.42 + 0.7 * row, 0);
                auto* log = f.shape(r, std::make_shared<CylinderMesh>(0.38f, 0.43f, 4.2f, 9), Vector3::zero(), f.mat(BARK));
                log->set_transform(Transform3D(along, centre));
                for (double z : {-2.1, 2.1}) {
                    auto* disc = f.cylinder(r, 0.34, 0.03, Vector3::zero(), Color::hex("#C19D66"), 0, 9);
                    disc->set_transform(Transform3D(along, centre + v3(0, 0, z)));
                }
            }
        solid(r, v3(2.5, 1.55, 4.3), v3(0, 0.78, 0));
    }

    void advertising(double station, int side, int index) {
        const Transform3D pose = c.sample(station, side * (c.half_width + 9.0));
        if (c.nearest(pose.origin).gap < c.half_width + 8 || open_crossing(pose.origin)) return;
        char name[24];
        std::snprintf(name, sizeof name, "ForestSponsor%02d", index);
        auto* r = arena->emplace_child<Node3D>(name);
        const Vector3 z = pose.basis.x().normalized() * static_cast<float>(-side);
        const Basis facing = Basis::from_columns(Vector3::up().cross(z).normalized(), Vector3::up(), z);
        r->set_transform(Transform3D(facing, v3(pose.origin.x, c.terrain_height(pose.origin), pose.origin.z)));
        for (double x : {-2.6, 2.6}) f.box(r, v3(0.26, 3.6, 0.26), v3(x, 1.8, 0), BARK);
        signs.signboard(r, v3(0, 3.0, 0), index % 2 == 0 ? "VELKSTRA" : "VOTRE MARQUE ICI", 6.5, 0);
        f.box(r, v3(6.8, 0.16, 0.44), v3(0, 3.68, 0), Color::hex("#7B934F"));
        solid(r, v3(6.8, 3.8, 0.5), v3(0, 1.9, 0));
        r->set_meta("advertising_slot", index);
        char id[24];
        std::snprintf(id, sizeof id, "forest_%02d", index);
        ads.push_back(Record{{"id", id}, {"station_m", station}, {"side", side}, {"width_m", 6.5}, {"height_m", 1.18}});
    }

    void markers() {
        const int count = static_cast<int>(std::ceil(c.length / 24));
        for (int i = 0; i < count; ++i)
            for (int side : {-1, 1}) {
                const Transform3D pose = c.sample(24.0 * i, 10.4 * side);
                auto* r = arena->emplace_child<Node3D>("FlexibleRouteMarker");
                r->set_transform(pose);
                f.box(r, v3(0.13, 0.8, 0.13), v3(0, 0.4, 0), Color::hex("#D8C69A"));
                f.box(r, v3(0.15, 0.2, 0.15), v3(0, 0.69, 0), Color::hex("#CE7740"));
            }
    }

    void finish_gate() {
        const Transform3D pose = c.sample(12.5);
        auto* r = arena->emplace_child<Node3D>("ForestFinishGate");
        r->set_transform(pose);
        for (int side : {-1, 1}) {
            f.box(r, v3(0.55, 7.5, 0.7), v3(12 * side, 3.75, 0), BARK);
            solid(r, v3(0.55, 7.5, 0.7), v3(12 * side, 3.75, 0));
            f.box(r, v3(0.67, 1.4, 0.82), v3(12 * side, 1.3, 0), Color::hex("#C89244"));
        }
        f.box(r, v3(25, 0.7, 0.8), v3(0, 7.1, 0), BARK);
        solid(r, v3(25, 0.7, 0.8), v3(0, 7.1, 0));
        signs.signboard(r, v3(0, 7.05, 0.48), "LA FORÊT / VELKSTRA", 10.5, 0);
    }

    void build_bump_ground() {
        MeshRef band = props::route_mesh(c.ribbon(-10.7, 10.7, 0.018), floor_paint);
        host.ground->emplace_child<CollisionShape3D>("RoadCollider", ConcavePolygonShape3D::make(mesh_faces(*band)));
        RouteMesh m;
        props::shoulder_strips(m, c, 10.7, 20.7, 0.018f, true);
        if (!m.indices.empty()) {
            m.generate_smooth_normals();
            MeshRef shoulders = props::route_mesh(m, floor_paint);
            f.shape(arena, shoulders, Vector3::zero(), floor_paint);
            host.ground->emplace_child<CollisionShape3D>("ShoulderCollider", ConcavePolygonShape3D::make(mesh_faces(*shoulders)));
        }
        set_marker(host, "forest_bumps", Record{{"stations", Record::array({1.0 / 3.0, 2.0 / 3.0})},
                                                {"height", Circuit::FOREST_BUMP_HEIGHT},
                                                {"span", Circuit::FOREST_BUMP_SPAN}});
    }

    void undergrowth() {
        RandomGenerator u(2609261908ULL);
        const MeshRef meshes[3] = {tuft(false), tuft(true), std::make_shared<SphereMesh>(0.9f, 1.2f, 7, 3)};
        std::map<std::tuple<int, int, int>, std::vector<std::pair<Transform3D, Color>>> batches;
        int count = 0;
        auto add = [&](const Vector3& at, int kind, const Vector3& scale, double yaw, const Color& colour) {
            const Transform3D t(Basis::from_yaw(yaw) * Basis::from_scale(scale), at);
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
            const int kind = crossing ? 0 : (i % 3 == 0 ? 1 : (i % 7 == 0 ? 2 : 0));
            const double size = u.u(0.7, 1.7);
            const double hf = crossing ? 0.28 : u.u(0.65, 1.25);
            const float blend = static_cast<float>(u.randf());
            const Color colour = kind == 0 ? Color::hex("#344F2B").lerp(Color::hex("#69753C"), blend)
                                           : Color::hex("#25432C").lerp(Color::hex("#4A632F"), blend);
            if (kind == 2) p.y = static_cast<float>(0.38 * hf);
            const double yaw = u.randf() * 2 * PI;
            add(p, kind, v3(size, hf, size), yaw, colour);
        }
        const int rows = static_cast<int>(std::ceil(c.length / 3.5));
        for (int i = 0; i < rows; ++i)
            for (int s : {-1, 1}) {
                const double lane = s * u.u(11.8, 15.5);
                const Vector3 o = c.sample(3.5 * i, lane).origin;
                if (refused(o)) continue;
                const bool low = open_crossing(o);
                add(o + v3(0, 0.03, 0), low ? 0 : 1, v3(1.1, low ? 0.32 : 0.8, 1.1), u.randf() * 2 * PI, Color::hex("#456330"));
            }
        auto paint = std::make_shared<StandardMaterial3D>(Color(1, 1, 1));
        paint->vertex_color_use_as_albedo = true;
        paint->cull_mode = CullMode::Disabled;
        paint->roughness = 1.0f;
        for (const auto& [key, items] : batches) {
            const auto [kx, kz, kind] = key;
            const Vector3 origin = v3(64.0 * kx, 0, 64.0 * kz);
            auto mm = std::make_shared<MultiMesh>();
            mm->mesh = meshes[kind];
            mm->use_colors = true;
            mm->set_instance_count(static_cast<int>(items.size()));
            for (std::size_t k = 0; k < items.size(); ++k) {
                mm->set_instance_transform(static_cast<int>(k), Transform3D(items[k].first.basis, items[k].first.origin - origin));
                mm->set_instance_color(static_cast<int>(k), items[k].second);
            }
            auto* node = arena->emplace_child<MultiMeshInstance3D>("ForestUnderstory");
            node->set_position(origin);
            node->multimesh = mm;
            node->material_override = paint;
            node->cast_shadow = ShadowCasting::Off;
            node->visibility_range_end = 135.0f;
        }
        set_marker(host, "forest_understory_count", count);
        set_marker(host, "forest_understory_batches", static_cast<int>(batches.size()));
    }
};

}  // namespace

bool open_crossing(const Vector3& p) {
    if (std::abs(p.x - 12 * std::sin(0.024 * p.z)) < 7) return true;
    if (std::abs(p.z + 18 + 13 * std::sin(0.022 * p.x)) < 7) return true;
    const double dx = p.x - 24, dz = p.z - 12;
    return std::sqrt(dx * dx + dz * dz) < 21;
}

void build(WorldHost& host) {
    if (host.models == nullptr || host.arena == nullptr || host.circuit == nullptr) return;
    Builder(host).build();
}

}  // namespace velkstra::game::forest_world
