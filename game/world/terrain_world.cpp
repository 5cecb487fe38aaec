#include "game/world/terrain_world.hpp"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "engine/core/files.hpp"
#include "engine/core/random.hpp"
#include "engine/physics/collision_object3d.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/multimesh.hpp"
#include "engine/render/primitive_meshes.hpp"
#include "game/tracks/circuit.hpp"
#include "game/tracks/selene_route.hpp"
#include "game/world/decor_kit.hpp"
#include "game/models/model_kit.hpp"
#include "game/world/props.hpp"
#include "game/world/scenery.hpp"
#include "game/world/world_host.hpp"
#include "game/world/world_math.hpp"

namespace velkstra::game {

namespace quarry_road {
MaterialRef create(double patch_contrast, bool stable_filter) {
    auto m = std::make_shared<ShaderMaterial>("dirt");
    m->set_shader_parameter("base_color", Color::hex("#80603D"));
    m->set_shader_parameter("patch_contrast", static_cast<float>(patch_contrast));
    m->set_shader_parameter("stable_filter", stable_filter);
    if (stable_filter) {
        TextureRef detail = Texture2D::load(files::asset_path("quarry_ground_detail.png"));
        if (!detail) {
            // Without the file a fixed grain of our own stands in, the same on every device.
            Image grain(64, 64, Color(1, 1, 1, 1));
            RandomGenerator rng(64064);
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x) {
                    const float v = static_cast<float>(0.55 + 0.45 * rng.randf());
                    grain.set_pixel(x, y, Color(v, v * 0.96f, v * 0.9f, 1));
                }
            detail = std::make_shared<Texture2D>(std::move(grain));
        }
        m->set_shader_parameter("ground_detail", detail);
    }
    return m;
}
}  // namespace quarry_road

namespace terrain_world {

namespace {

constexpr double PI = std::numbers::pi;

std::shared_ptr<ShaderMaterial> regolith(Color base) {
    auto m = std::make_shared<ShaderMaterial>("regolith");
    m->set_shader_parameter("base_color", base);
    return m;
}

class Builder {
public:
    explicit Builder(WorldHost& h)
        : host(h), f(*h.models), c(*h.circuit), arena(h.arena), moon(h.track_id == Circuit::MOON_BASE),
          selene(moon ? h.circuit->selene_route.get() : nullptr) {
        signs.factory = h.models;
        signs.arena = h.arena;
    }

    void build() {
        auto soil_shader = regolith(Color::hex(moon ? "#4A4D55" : "#604830"));
        soil = soil_shader;
        auto crater = std::static_pointer_cast<ShaderMaterial>(soil_shader->duplicate());
        crater->set_shader_parameter("vertex_tint", true);
        crater_paint = crater;
        if (moon) {
            rock_paint = std::make_shared<ShaderMaterial>("lunar_rock");
            auto road_shader = regolith(Color::hex("#70747D"));
            road_shader->set_shader_parameter("track", 1.0f);
            road = road_shader;
        } else {
            rock_paint = f.textured(Color::hex("#796650"), 6.0, 0.1);
            road = quarry_road::create();
        }

        host.ground = arena->emplace_child<StaticBody3D>("Ground");
        if (moon) {
            lunar_ground();
        } else {
            MeshInstance3D* floor = host.box(host.ground, v3(650, 1, 500), v3(0, -0.5, 0), Color::hex("#806346"), true);
            if (floor != nullptr) floor->material_override = soil;
        }
        const double w = c.half_width;
        ground_mesh(c.ribbon(-(w + 1.5), w + 1.5, 0.015), soil, arena, "RoadBand");
        if (moon)
            ground_mesh(selene_verge::create(c), soil, arena, "Verge");
        else
            quarry_bump_shoulders();
        f.shape(arena, props::route_mesh(c.ribbon(-w, w, 0.028), road), Vector3::zero(), road);
        if (moon) {
            lunar_islands();
            lunar_details();
            lunar_fine_details();
        } else {
            quarry_details();
        }
        mark_route();
        decor_kit::decorate(host);
        if (host.draws) merge_static_meshes(arena, StaticMerge{true, true});
    }

private:
    WorldHost& host;
    ModelKit& f;
    const Circuit& c;
    Node3D* arena;
    const bool moon;
    const SeleneRoute* selene;
    Scenery signs;
    MaterialRef soil, crater_paint, rock_paint, road;

    double sy(const Vector3& p) const { return surface_y(c, p); }
    double extent(double station) const { return selene != nullptr ? selene->extent(station) : c.half_width; }

    // Drawn under `parent` and a triangle-mesh collider of the same mesh on the ground.
    void ground_mesh(const RouteMesh& mesh, const MaterialRef& paint, Node* parent, const char* name) {
        MeshRef m = props::route_mesh(mesh, paint);
        f.shape(parent, m, Vector3::zero(), paint);
        host.ground->emplace_child<CollisionShape3D>(std::string(name) + "Collider",
                                                     ConcavePolygonShape3D::make(mesh_faces(*m)));
    }

    void rock(Vector3 at, double radius, double height, int index, bool solid = true) {
        const SphereMesh sphere(static_cast<float>(radius), static_cast<float>(height), moon ? 18 : 9, moon ? 10 : 5);
        SurfaceArrays a = sphere.surface_get_arrays(0);
        for (Vector3& v : a.vertices) {
            const double ang = std::atan2(v.z, v.x);
            const double k = 0.88 + 0.1 * std::sin(3 * ang + index) + 0.06 * std::cos(2 * v.y + index);
            const double y0 = v.y;
            v.x = static_cast<float>(v.x * k);
            v.z = static_cast<float>(v.z * 0.8 * k);
            if (moon) v.y = static_cast<float>(y0 + std::sin(4 * ang + index) * height * 0.035 * std::sin((y0 / height + 0.5) * PI));
        }
        a.normals.clear();
        a.generate_normals();
        MeshRef mesh = triangle_mesh(std::move(a), rock_paint);
        at.y = static_cast<float>(at.y + sy(at) + (moon ? 0.2 : 0.32) * height);
        if (solid) {
            auto* body = arena->emplace_child<StaticBody3D>("Boulder");
            body->set_position(at);
            f.shape(body, mesh, Vector3::zero(), rock_paint);
            body->emplace_child<CollisionShape3D>("CollisionShape3D", ConvexPolygonShape3D::make(mesh_points(*mesh)));
            host.solid_objects.push_back(body);
        } else {
            f.shape(arena, mesh, at, rock_paint);
        }
    }

    // ---- quarry ----

    void quarry_bump_shoulders() {
        const double W = c.half_width + 1.5;
        RouteMesh m;
        props::shoulder_strips(m, c, W, W + 10, 0.015f, false);
        m.generate_smooth_normals();
        ground_mesh(m, soil, arena, "QuarryShoulders");
    }

    void quarry_details() {
        const double w = c.half_width;
        const Vector2 infield[9] = {{-54, 3}, {-34, -14}, {-29, 13}, {-4, -10}, {9, 13}, {27, 0}, {43, 9}, {-9, 20}, {55, 1}};
        for (int i = 0; i < 9; ++i) {
            const double radius = 2.3 + 0.7 * (i % 3), height = 2.0 + 0.65 * (i % 3);
            const Vector3 at = v3(infield[i].x, 0, infield[i].y);
            if (c.nearest(at).gap > radius + w + 2) rock(at, radius, height, i);
        }
        const bool scenery = c.quarry_scenery_update;
        MeshRef slab = props::frustum_mesh(14, 11, 5, 8);
        auto slab_shape = ConvexPolygonShape3D::make(mesh_points(*slab));
        StaticBody3D* cliffs = nullptr;
        if (scenery) {
            cliffs = arena->emplace_child<StaticBody3D>("QuarryCliffs");
            host.solid_objects.push_back(cliffs);
        }
        for (int i = 0; i < 28; ++i) {
            const double theta = 2 * PI * i / 28;
            for (int k = 0; k < 3; ++k) {
                const double g = 1 + 0.055 * k;
                const Vector3 at = v3(122 * g * std::cos(theta), 3.5 * k, 85 * g * std::sin(theta));
                f.shape(arena, slab, at, rock_paint);
                if (cliffs != nullptr) cliffs->emplace_child<CollisionShape3D>("CollisionShape3D", slab_shape)->set_position(at);
            }
        }
        conveyor(v3(-13, 0, 2));
        excavator(v3(49, 0, 62));
        signs.container(v3(-35, 0, -64), Color::hex("#6A827B"), 0, "CARRIÈRE / 02");
        signs.container(v3(-27, 0, -64), Color::hex("#A56E46"), 0, "ATELIER");
        for (int i = 0; i < 11; ++i)
            rock(v3(-68 + 13 * i, 0, 65 + 8 * (i % 2)), 4.5 + (i % 3), 3.8 + (i % 4), i, scenery);
        for (Vector2 p : {Vector2(-52, 62), Vector2(65, -62), Vector2(10, -65)}) {
            f.cylinder(arena, 0.12, 12, v3(p.x, 6, p.y), Color::hex("#67767A"), 0.4, 8);
            f.box(arena, v3(3, 0.35, 0.9), v3(p.x, 12, p.y), Color::hex("#FFEFCA"));
        }
        signs.signboard(arena, v3(25, 2.2, 20), "SOL MEUBLE / RALENTI", 7, PI);
        set_marker(host, "shortcut_obstacles", static_cast<int>(host.solid_objects.size()));
        set_marker(host, "interior_open", true);
    }

    void conveyor(const Vector3& at) {
        auto* body = arena->emplace_child<StaticBody3D>("QuarryConveyor");
        body->set_position(at);
        host.solid_objects.push_back(body);
        const Color leg = Color::hex("#596666");
        for (int sx : {-1, 1}) {
            for (int sz : {-1, 1}) {
                f.box(body, v3(0.3, 5.3, 0.3), v3(6 * sx, 2.65, 1.8 * sz), leg, 0.2);
                f.solid_box(body, v3(0.3, 5.3, 0.3), v3(6 * sx, 2.65, 1.8 * sz));
            }
            f.rod(body, v3(6 * sx, 1, -1.8), v3(6 * sx, 5, 1.8), 0.09, leg);
        }
        f.box(body, v3(18, 0.6, 2.4), v3(0, 5.3, 0), Color::hex("#D4AE55"), 0.3);
        f.solid_box(body, v3(18, 0.6, 2.4), v3(0, 5.3, 0));
        f.box(body, v3(18, 0.1, 1.9), v3(0, 5.65, 0), Color::hex("#3B4145"));
        for (int x = -8; x <= 8; ++x) f.box(body, v3(0.09, 0.2, 2.0), v3(x, 5.75, 0), Color::hex("#7D827D"), 0.4);
        for (int sz : {-1, 1}) f.rod(body, v3(-9, 6.3, 1.25 * sz), v3(9, 6.3, 1.25 * sz), 0.055, Color::hex("#E8C36A"));
        rock(at + v3(11, 0, 0), 3.2, 3.5, 4);
    }

    void excavator(const Vector3& at) {
        auto* r = arena->emplace_child<Node3D>("Excavator");
        r->set_transform(yawed(-0.5, at));
        const Color dark = Color::hex("#2E3236"), yellow = Color::hex("#E0B54D");
        for (int s : {-1, 1}) {
            f.box(r, v3(1.0, 1.2, 5.5), v3(1.6 * s, 0.6, 0), dark);
            for (int k = 0; k < 12; ++k) f.box(r, v3(1.05, 0.08, 0.3), v3(1.6 * s, 1.22, -2.5 + 0.455 * k), Color::hex("#4A4F55"));
        }
        f.box(r, v3(3.7, 1.6, 4.2), v3(0, 2.0, 0.3), yellow);
        f.box(r, v3(1.7, 2.0, 2.2), v3(-0.8, 3.8, -0.6), Color::hex("#536D76"));
        f.rod(r, v3(1, 2.5, -1.5), v3(1, 7, -4), 0.38, yellow);
        f.rod(r, v3(1, 7, -4), v3(1, 3, -7), 0.38, yellow);
        f.rod(r, v3(1.45, 3.2, -2), v3(1.45, 6.5, -4), 0.12, dark);
        f.rod(r, v3(1.45, 6.5, -4.4), v3(1.45, 3.6, -6.6), 0.12, dark);
        f.box(r, v3(2.5, 1.7, 1.8), v3(1, 2.1, -7), dark);
    }

    // ---- moon base ----

    void lunar_ground() {
        constexpr int NX = 93, NZ = 79;
        SurfaceArrays a;
        for (int k = 0; k < NZ; ++k)
            for (int i = 0; i < NX; ++i) {
                const double x = -230 + 5 * i, z = -195 + 5 * k;
                a.vertices.push_back(v3(x, ground_y(c, v3(x, 0, z)), z));
                a.uvs.emplace_back(static_cast<float>(x), static_cast<float>(z));
            }
        auto at = [](int i, int k) { return static_cast<std::uint32_t>(k * NX + i); };
        for (int k = 0; k + 1 < NZ; ++k)
            for (int i = 0; i + 1 < NX; ++i) {
                // The cell's diagonal runs from (x + 5, z) to (x, z + 5), as the ground height rule.
                a.indices.insert(a.indices.end(), {at(i, k), at(i, k + 1), at(i + 1, k)});
                a.indices.insert(a.indices.end(), {at(i, k + 1), at(i + 1, k + 1), at(i + 1, k)});
            }
        a.generate_normals();
        MeshRef mesh = triangle_mesh(std::move(a), soil);
        f.shape(arena, mesh, Vector3::zero(), soil);
        host.ground->emplace_child<CollisionShape3D>("LunarGroundCollider", ConcavePolygonShape3D::make(mesh_faces(*mesh)));

        std::vector<Vector3> border;
        for (int z = -195; z <= 190; z += 5) border.push_back(v3(-230, 0, z));
        for (int x = -230; x <= 225; x += 5) border.push_back(v3(x, 0, 195));
        for (int z = 195; z >= -190; z -= 5) border.push_back(v3(230, 0, z));
        for (int x = 230; x >= -225; x -= 5) border.push_back(v3(x, 0, -195));
        SurfaceArrays skirt;
        auto put = [&](Vector3 p) {
            p.y = static_cast<float>(ground_y(c, p));
            skirt.vertices.push_back(p);
            skirt.uvs.emplace_back(p.x, p.z);
        };
        const std::size_t n = border.size();
        for (int r = 0; r < 10; ++r)
            for (std::size_t i = 0; i < n; ++i) {
                const Vector3 e0 = border[i], e1 = border[(i + 1) % n];
                const float s0 = 1 + 0.1f * r, s1 = 1.1f + 0.1f * r;
                const Vector3 pa = e0 * s0, pb = e1 * s0, pc = e0 * s1, pd = e1 * s1;
                // The border runs clockwise seen from above; these wind counter-clockwise.
                put(pa), put(pc), put(pb);
                put(pb), put(pc), put(pd);
            }
        skirt.generate_normals();
        f.shape(arena, triangle_mesh(std::move(skirt), soil), Vector3::zero(), soil);
        f.shape(arena, std::make_shared<PlaneMesh>(Vector2(1600, 1600)), v3(0, -2.03, 0), soil);
    }

    void lunar_islands() {
        if (selene == nullptr) return;
        const double us[4] = {-1, -0.45, 0.35, 1};
        for (int k = 0; k < 3; ++k) {
            const double S = selene->lap * SeleneRoute::SPLITS[static_cast<std::size_t>(k)];
            SurfaceArrays a;
            for (int step = 0; step < 84; ++step) {
                const double t0 = S - 42 + step, t1 = t0 + 1;
                if (selene->island_width(t0) + selene->island_width(t1) < 0.01) continue;
                Vector3 A[4], B[4];
                for (int side = 0; side < 2; ++side) {
                    const double t = side == 0 ? t0 : t1;
                    const double r = selene->island_width(t);
                    const double top = 2.4 * smoothstep(0, 1.65, r);
                    for (int q = 0; q < 4; ++q) {
                        Vector3 p = selene->point(t, us[q] * r) + v3(0, 0.02, 0);
                        if (std::abs(us[q]) < 0.9) p.y += static_cast<float>(top * (1 + 0.08 * std::sin(0.7 * t + k)));
                        (side == 0 ? A : B)[q] = p;
                    }
                }
                for (int m = 0; m < 3; ++m) {
                    a.vertices.insert(a.vertices.end(), {A[m], A[m + 1], B[m], A[m + 1], B[m + 1], B[m]});
                }
            }
            for (const Vector3& v : a.vertices) a.uvs.emplace_back(v.x, v.z);
            a.generate_normals();
            MeshRef mesh = triangle_mesh(std::move(a), rock_paint);
            char name[32];
            std::snprintf(name, sizeof name, "SeleneIsland%d", k);
            auto* body = arena->emplace_child<StaticBody3D>(name);
            f.shape(body, mesh, Vector3::zero(), rock_paint);
            body->emplace_child<CollisionShape3D>("CollisionShape3D", ConcavePolygonShape3D::make(mesh_faces(*mesh)));
            host.solid_objects.push_back(body);
        }
        set_marker(host, "selene_revision", SeleneRoute::REVISION);
        set_marker(host, "selene_splits", Record(std::vector<double>(SeleneRoute::SPLITS.begin(), SeleneRoute::SPLITS.end())));
        set_marker(host, "selene_jumps", Record(std::vector<double>(SeleneRoute::JUMPS.begin(), SeleneRoute::JUMPS.end())));
        set_marker(host, "selene_whoops", Record(std::vector<double>(SeleneRoute::WHOOPS.begin(), SeleneRoute::WHOOPS.end())));
    }

    void crater(const Vector3& at, double radius) {
        static constexpr double R[8] = {0, 0.3, 0.62, 0.78, 0.86, 0.98, 1.15, 1.35};
        static constexpr double H[8] = {0.055, 0.07, 0.16, 0.58, 0.84, 0.44, 0.13, 0.025};
        static constexpr double G[8] = {0.62, 0.65, 0.74, 0.9, 1.03, 1.0, 0.98, 1.0};
        const int n = radius < 9 ? 32 : 56;
        SurfaceArrays a;
        for (int q = 0; q < 8; ++q)
            for (int m = 0; m < n; ++m) {
                const double phi = 2 * PI * m / n;
                const double rho = radius * R[q] * (1 + 0.045 * std::sin(5 * phi + at.x) + 0.025 * std::cos(9 * phi));
                Vector3 p = at + v3(rho * std::cos(phi), 0, rho * std::sin(phi));
                p.y = static_cast<float>(sy(p) + H[q] * 0.12 * radius);
                a.vertices.push_back(p);
                a.uvs.emplace_back(p.x, p.z);
                const float g = static_cast<float>(G[q]);
                a.colors.emplace_back(g, g, g, 1.0f);
            }
        auto idx = [n](int q, int m) { return static_cast<std::uint32_t>(q * n + (m % n)); };
        for (int q = 0; q < 7; ++q)
            for (int m = 0; m < n; ++m) {
                a.indices.insert(a.indices.end(), {idx(q, m), idx(q, m + 1), idx(q + 1, m)});
                a.indices.insert(a.indices.end(), {idx(q, m + 1), idx(q + 1, m + 1), idx(q + 1, m)});
            }
        a.generate_normals();
        f.shape(arena, triangle_mesh(std::move(a), crater_paint), Vector3::zero(), crater_paint);
    }

    void lunar_support(Node3D* root, const Vector3& top, double width) {
        const double bottom = sy(root->to_global(top)) - root->global_position().y - 0.06;
        const double height = std::max(0.12, top.y - bottom);
        const Vector3 centre = v3(top.x, top.y - height / 2, top.z);
        f.box(root, v3(width, height, width), centre, Color::hex("#B2BAC9"), 0.4);
        f.solid_box(root, v3(width, height, width), centre);
    }

    void lunar_station(Vector3 at) {
        at.y = static_cast<float>(sy(at));
        auto* r = arena->emplace_child<StaticBody3D>("SeleneHabitat");
        r->set_position(at);
        host.solid_objects.push_back(r);
        const Color hull = Color::hex("#CDD1D9"), orange = Color::hex("#FF6B35"), glass = Color::hex("#1D2A3A");
        for (double z : {-7.0, 7.0}) {
            f.box(r, v3(15, 4.5, 5), v3(0, 2.4, z), hull);
            f.solid_box(r, v3(15, 4.5, 5), v3(0, 2.4, z));
            for (double x : {-6.5, 6.5})
                for (double dz : {-2.0, 2.0}) lunar_support(r, v3(x, 0.4, z + dz), 0.4);
            for (int k = 0; k < 5; ++k) f.box(r, v3(1.6, 1.1, 0.06), v3(-5 + 2.5 * k, 2.8, z + 2.52), glass);
            for (int s : {-1, 1}) f.box(r, v3(0.3, 4.3, 4.8), v3(7.6 * s, 2.4, z), orange);
            for (int k = 0; k < 7; ++k) f.box(r, v3(0.12, 4.6, 5.1), v3(-6 + 2 * k, 2.4, z), lightened(hull, 0.2));
            for (int s : {-1, 1}) {
                f.box(r, v3(2.2, 0.8, 1.6), v3(3.5 * s, 5.05, z), hull);
                for (int k = 0; k < 3; ++k) f.box(r, v3(0.05, 0.5, 1.4), v3(3.5 * s - 0.6 + 0.6 * k, 5.7, z), Color::hex("#8E96A3"));
            }
            f.rod(r, v3(-7, 1.3, z + 2.65), v3(7, 1.3, z + 2.65), 0.04, Color::hex("#8E96A3"));
        }
        auto* tube = f.cylinder(r, 1.15, 5, Vector3::zero(), hull, 0, 20);
        tube->set_transform(Transform3D(Basis(Vector3::right(), PI / 2), v3(0, 1.9, 0)));
        for (int k = 0; k < 5; ++k) {
            auto* seal = f.cylinder(r, 1.22, 0.12, Vector3::zero(), Color::hex("#8E96A3"), 0.3, 20);
            seal->set_transform(Transform3D(Basis(Vector3::right(), PI / 2), v3(0, 1.9, -2 + k)));
        }
        f.solid_box(r, v3(2.3, 2.3, 5.0), v3(0, 1.9, 0));
        for (double x : {17.0, 24.0})
            for (double z : {-7.0, 3.0}) {
                const Basis tilt(Vector3::back(), -0.18f);
                auto* panel = f.box(r, v3(5.5, 0.16, 7), Vector3::zero(), Color::hex("#233F6C"));
                panel->set_transform(Transform3D(tilt, v3(x, 3, z)));
                for (int k = 0; k < 6; ++k) {
                    auto* stripe = f.box(r, v3(5.4, 0.02, 0.06), Vector3::zero(), Color::hex("#6F8FC4"));
                    stripe->set_transform(Transform3D(tilt, v3(x, 3, z) + tilt.xform(v3(0, 0.09, -3 + 1.2 * k))));
                }
                auto* cs = f.solid_box(r, v3(5.5, 0.35, 7), Vector3::zero());
                cs->set_transform(Transform3D(tilt, v3(x, 3, z)));
                lunar_support(r, v3(x, 2.7, z), 0.25);
            }
        auto* dish = f.shape(r, std::make_shared<SphereMesh>(2.6f, 1.1f, 24, 8), Vector3::zero(), f.mat(hull, 0.2));
        dish->set_transform(Transform3D(Basis(Vector3::back(), 0.4f), v3(-12, 10, 0)));
        lunar_support(r, v3(-12, 10, 0), 0.3);
        signs.signboard(r, v3(0, 4.1, 9.6), "BASE SÉLÈNE / 04", 9, 0);
        for (double x : {-3.0, 3.0}) lunar_support(r, v3(x, 4.1, 9.6), 0.2);
    }

    void lunar_details() {
        RandomGenerator rng(11092026);
        for (int i = 0; i < 75; ++i) {
            const double x = rng.u(-198, 198), z = rng.u(-155, 155), radius = rng.u(1.0, 3.3);
            const Vector3 p = v3(x, 0, z);
            const RouteProjection pr = c.nearest(p);
            if (pr.gap < extent(pr.distance) + 4 + radius) continue;
            rock(p, radius, 1.15 * radius, i);
        }
        for (int i = 0; i < 16; ++i) {
            const double th = 2 * PI * i / 16;
            crater(v3(270 * std::cos(th), 0, 225 * std::sin(th)), 12 + 4 * (i % 4));
            rock(v3(300 * std::cos(th), 0, 265 * std::sin(th)), 18 + 6 * (i % 4), 22 + 9 * (i % 3), i, false);
        }
        for (int i = 0; i < 10; ++i) {
            const Vector3 p = c.sample(50 + 78 * i, 26).origin;
            const double radius = 4 + (i % 3);
            if (c.nearest(p).gap > c.half_width + 1.35 * radius + 4) crater(p, radius);
        }
        lunar_station(v3(-15, 0, 0));
        f.shape(arena, std::make_shared<SphereMesh>(34.0f, 68.0f, 48, 24), v3(-280, 150, -340),
                std::make_shared<ShaderMaterial>("earth"));
        auto stars = std::make_shared<MultiMesh>();
        stars->mesh = std::make_shared<SphereMesh>(0.45f, 0.9f, 4, 2);
        stars->set_instance_count(110);
        for (int s = 0; s < 110; ++s) {
            const double h = rng.u(-PI, PI), e = rng.u(0.16, 1.4);
            stars->set_instance_transform(s, Transform3D::from_origin(v3(740 * std::cos(h) * std::cos(e), 740 * std::sin(e),
                                                                         740 * std::sin(h) * std::cos(e))));
        }
        auto star_paint = std::static_pointer_cast<StandardMaterial3D>(f.mat(Color::hex("#BFCCE5"))->duplicate());
        star_paint->unshaded = true;
        auto* star_node = arena->emplace_child<MultiMeshInstance3D>("Stars");
        star_node->multimesh = stars;
        star_node->material_override = star_paint;
        star_node->cast_shadow = ShadowCasting::Off;
        set_marker(host, "moon_hills", true);
    }

    void lunar_fine_details() {
        RandomGenerator rng(12092026);
        auto pebbles = std::make_shared<MultiMesh>();
        pebbles->mesh = std::make_shared<SphereMesh>(1.0f, 1.25f, 7, 4);
        pebbles->use_colors = true;
        pebbles->set_instance_count(600);
        int placed = 0;
        const double L = c.length;
        for (int a = 0; a < 1800 && placed < 600; ++a) {
            const double s = rng.randf() * L;
            double lane = rng.u(13.5, 38.0);
            if (a % 2 == 0) lane = -lane;
            Vector3 p = c.sample(s, lane).origin;
            const RouteProjection pr = c.nearest(p);
            if (pr.gap < extent(pr.distance) + 2.7) continue;
            p.y = static_cast<float>(sy(p) + 0.03);
            const double k = rng.u(0.08, 0.4);
            const double yaw = rng.randf() * 2 * PI;
            const double shade = rng.u(0.65, 1.1);
            const Basis b = Basis::from_scale(v3(k, 0.8 * k, 0.75 * k)) * Basis::from_yaw(yaw);
            pebbles->set_instance_transform(placed, Transform3D(b, p));
            const Color base = Color::hex("#81858B");
            const float g = static_cast<float>(shade);
            pebbles->set_instance_color(placed, Color(base.r * g, base.g * g, base.b * g, 1));
            ++placed;
        }
        pebbles->visible_instance_count = placed;
        auto pebble_paint = std::static_pointer_cast<StandardMaterial3D>(f.mat(Color(1, 1, 1))->duplicate());
        pebble_paint->vertex_color_use_as_albedo = true;
        pebble_paint->roughness = 0.96f;
        auto* node = arena->emplace_child<MultiMeshInstance3D>("LunarPebbles");
        node->multimesh = pebbles;
        node->material_override = pebble_paint;

        auto* rover = arena->emplace_child<StaticBody3D>("LunarSurveyRover");
        rover->set_position(v3(42, sy(v3(42, 0, 18)) - 0.05, 18));
        const Color white = Color::hex("#BCC5D0"), dark = Color::hex("#2E3236");
        f.box(rover, v3(3.2, 1.1, 4.8), v3(0, 1.6, 0), white);
        f.solid_box(rover, v3(4.4, 2.7, 5.2), v3(0, 1.35, 0));
        for (int sx : {-1, 1})
            for (double z : {-1.8, 0.0, 1.8}) {
                auto* wheel = f.cylinder(rover, 0.75, 0.45, Vector3::zero(), dark, 0, 14);
                wheel->set_transform(Transform3D(Basis(Vector3::back(), PI / 2), v3(1.9 * sx, 0.8, z)));
                f.rod(rover, v3(1.9 * sx, 0.8, z), v3(1.3 * sx, 1.4, z), 0.08, Color::hex("#8E96A3"));
            }
        // The mast: 3.6 m high, centred 3.8 m up, under the camera head.
        f.rod(rover, v3(0, 2.0, -1.2), v3(0, 5.6, -1.2), 0.07, Color::hex("#8E96A3"));
        f.box(rover, v3(0.6, 0.4, 0.4), v3(0, 5.6, -1.2), dark);
        for (int i = 0; i < 3; ++i) {
            Vector3 at = v3(-44 + 7 * i, 0, 24);
            at.y = static_cast<float>(sy(at));
            auto* tank = arena->emplace_child<StaticBody3D>("StaticBody3D");
            tank->set_position(at);
            f.cylinder(tank, 1.6, 6, v3(0, 3, 0), Color::hex("#8F9CA9"), 0, 20);
            for (double h : {1.0, 3.0, 5.0}) f.cylinder(tank, 1.65, 0.15, v3(0, h, 0), Color::hex("#6C7784"), 0.3, 20);
            f.solid_box(tank, v3(3.2, 6, 3.2), v3(0, 3, 0));
        }
        set_marker(host, "lunar_pebbles", placed);
    }

    // ---- both ----

    void mark_route() {
        const double L = c.length;
        const double w = c.half_width;
        const Color beacon = Color::hex(moon ? "#8BDCE4" : "#F6C945");
        MaterialRef beacon_paint = f.mat(beacon, 0, 0.5, true);
        const int count = static_cast<int>(std::floor(L / 12));
        for (int i = 0; i < count; ++i) {
            for (int s : {-1, 1}) {
                const double lateral = moon ? s * (extent(12.0 * i) + 1.25) : s * (w + 1.9);
                Vector3 o = c.sample(12.0 * i, lateral).origin;
                if (moon) o.y -= 0.02f;
                f.cylinder(arena, 0.1, 1.1, o + v3(0, 0.55, 0), Color::hex("#657080"), 0.2, 8);
                f.shape(arena, std::make_shared<BoxMesh>(v3(0.2, 0.2, 0.2)), o + v3(0, 1.12, 0), beacon_paint);
            }
        }
        signs.start_line(host, 0.012, 0.05);
        signs.grid_lines(host);
        if (!moon) {
            const Transform3D V = c.sample(15, -12);
            signs.signboard(arena, V.origin + v3(0, 3, 0), "LA CARRIÈRE", 8, yaw_of(V));
        } else {
            Transform3D V = c.sample(15, -(extent(15) + 1.5 + 6.0 + 4.0 + 2.0));
            V.origin.y = static_cast<float>(sy(V.origin));
            const Vector3 centre = V.origin + v3(0, 3, 0);
            signs.signboard(arena, centre, "BASE SÉLÈNE", 8, yaw_of(V));
            auto* posts = arena->emplace_child<StaticBody3D>("SeleneWelcomePosts");
            host.solid_objects.push_back(posts);
            const Vector3 right = V.basis.x().normalized();
            for (int s : {-1, 1}) lunar_support(posts, centre + right * (2.8f * s), 0.2);
        }
    }
};

}  // namespace

double ground_y(const Circuit& circuit, const Vector3& at) {
    const double fx = std::abs(at.x) / MOON_HALF_X, fz = std::abs(at.z) / MOON_HALF_Z;
    const double f = std::max(fx, fz);
    if (f > 1.0) {
        const Vector3 pulled = at / static_cast<float>(f);
        return lerp(Circuit::lunar_height(pulled), -2.0, smoothstep(1, 2, f));
    }
    return circuit.terrain_height(at);
}

double surface_y(const Circuit& circuit, const Vector3& at) {
    if (circuit.track_id != Circuit::MOON_BASE) return 0.0;
    if (std::abs(at.x) <= MOON_HALF_X && std::abs(at.z) <= MOON_HALF_Z) return selene_ground::height(circuit, at);
    return ground_y(circuit, at);
}

void build(WorldHost& host) {
    if (host.models == nullptr || host.arena == nullptr || host.circuit == nullptr) return;
    Builder(host).build();
}

}  // namespace terrain_world
}  // namespace velkstra::game
