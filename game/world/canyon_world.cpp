#include "game/world/canyon_world.hpp"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "engine/core/random.hpp"
#include "engine/physics/collision_object3d.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "engine/render/environment.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/render/light_3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/primitive_meshes.hpp"
#include "game/tracks/circuit.hpp"
#include "game/world/canyon_landscape.hpp"
#include "game/world/decor_kit.hpp"
#include "game/models/model_kit.hpp"
#include "game/world/props.hpp"
#include "game/world/scenery.hpp"
#include "game/world/world_host.hpp"
#include "game/world/world_math.hpp"

namespace velkstra::game {

namespace canyon_visuals {

MaterialRef sand_material() {
    auto m = std::make_shared<ShaderMaterial>("canyon_ground");
    m->set_shader_parameter("base_color", Color::hex("#8A7858"));
    m->set_shader_parameter("bank_color", Color::hex("#805B40"));
    return m;
}

MaterialRef rock_material(Color color) {
    auto m = std::make_shared<ShaderMaterial>("canyon_rock");
    m->set_shader_parameter("base_color", color);
    return m;
}

MaterialRef road_material() {
    auto m = std::make_shared<ShaderMaterial>("canyon_road");
    m->set_shader_parameter("asphalt_color", Color::hex("#343D45"));
    m->set_shader_parameter("dust_color", Color::hex("#8A7858"));
    return m;
}

void configure_lighting(Environment& e, DirectionalLight3D& sun) {
    e.background_mode = BackgroundMode::Sky;
    e.sky = ProceduralSky{};
    e.sky.sky_curve = 0.15f;
    e.sky.sky_top_color = Color::hex("#2586DF");
    e.sky.sky_horizon_color = Color::hex("#5EA9E3");
    e.sky.ground_bottom_color = Color::hex("#9C8165");
    e.sky.ground_horizon_color = e.sky.sky_horizon_color;
    e.ambient_light_color = Color::hex("#B0C6EB");
    e.ambient_light_energy = 0.36f;
    e.tonemap_mode = ToneMapper::Filmic;
    e.fog_enabled = true;
    e.fog_sky_affect = 0.0f;
    e.fog_light_color = Color::hex("#B5C7EA");
    e.fog_light_energy = 0.65f;
    e.fog_density = 0.0003f;
    const float deg = static_cast<float>(std::numbers::pi / 180.0);
    sun.set_rotation(v3(-48 * deg, -32 * deg, 0));
    sun.light_energy = 0.9f;
    sun.light_color = Color::hex("#FFF3E4");
    sun.shadow_enabled = true;
    sun.shadow_max_distance = 75.0f;
}

}  // namespace canyon_visuals

namespace canyon_world {

namespace {

constexpr double PI = std::numbers::pi;
const Color ROCK_COLORS[4] = {Color::hex("#BD6744"), Color::hex("#A65B46"), Color::hex("#CE8554"), Color::hex("#D59665")};

class Builder {
public:
    explicit Builder(WorldHost& h) : host(h), f(*h.models), c(*h.circuit), arena(h.arena) {}

    void build() {
        sand = canyon_visuals::sand_material();
        for (int k = 0; k < 4; ++k) rocks[k] = canyon_visuals::rock_material(ROCK_COLORS[k]);
        sculpted = canyon_landscape::material();
        signs.factory = host.models;
        signs.arena = arena;

        host.ground = arena->emplace_child<StaticBody3D>("Ground");
        if (MeshInstance3D* floor = host.box(host.ground, v3(1000, 2, 1000), v3(0, -1.08, 0), Color::hex("#8A7858"), true))
            floor->material_override = sand;
        embankments();
        MeshRef shoulder = props::route_mesh(c.ribbon(-9.5, 9.5, 0.015), sand);
        f.shape(arena, shoulder, Vector3::zero(), sand);
        host.ground->emplace_child<CollisionShape3D>("SandShoulder", ConcavePolygonShape3D::make(mesh_faces(*shoulder)));
        MaterialRef road = canyon_visuals::road_material();
        f.shape(arena, props::route_mesh(c.ribbon(-8, 8, 0.025), road), Vector3::zero(), road);
        MaterialRef line = f.mat(Color::hex("#E7E1D2"));
        for (double lane : {-7.5, 7.5})
            f.shape(arena, props::route_mesh(c.ribbon(lane - 0.06, lane + 0.06, 0.04), line), Vector3::zero(), line);
        sand_zones();
        const double L = c.length;
        const double pitch = L / std::ceil(L / 3);
        const int dashes = static_cast<int>(std::ceil(L / pitch));
        for (int i = 0; i < dashes; i += 3) {
            const Transform3D p = c.sample(i * pitch);
            auto* dash = f.box(arena, v3(0.13, 0.012, 2.6), Vector3::zero(), Color::hex("#E7E1D2"));
            dash->set_transform(Transform3D(p.basis, p.origin + p.basis.y() * 0.05f));
        }
        landmarks();
        roadside_mesas();
        desert_details();
        vegas_billboards();
        set_marker(host, "canyon_open_sand", true);
        signs.start_line(host, 0.014, 0.06);
        grounded_sign(c.sample(12, -12), "CANYON / VELKSTRA", 9, 3.0);
        signs.grid_lines(host);
        decor_kit::decorate(host);
        if (host.draws) merge_static_meshes(arena, StaticMerge{true, true});
        canyon_landscape::build(host);
    }

private:
    WorldHost& host;
    ModelKit& f;
    const Circuit& c;
    Node3D* arena;
    Scenery signs;
    MaterialRef sand, sculpted;
    MaterialRef rocks[4];

    // The canyon collider of a visual: the visual's geometry moved by its world transform (scale
    // included) on the ground body.
    void physical_mesh(MeshInstance3D* visual, const char* kind) {
        const Transform3D t = visual->global_transform();
        auto* cs = host.ground->emplace_child<CollisionShape3D>(std::string("Canyon_") + kind,
                                                                ConcavePolygonShape3D::make(mesh_faces(*visual->mesh, t)));
        cs->set_meta("canyon_kind", kind);
        const Basis& b = t.basis;
        cs->set_meta("visual_transform",
                     Record::array({b.x().x, b.x().y, b.x().z, b.y().x, b.y().y, b.y().z, b.z().x, b.z().y, b.z().z,
                                    t.origin.x, t.origin.y, t.origin.z}));
    }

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
        MeshRef mesh = props::route_mesh(m, sand);
        f.shape(arena, mesh, Vector3::zero(), sand);
        host.ground->emplace_child<CollisionShape3D>("Embankments", ConcavePolygonShape3D::make(mesh_faces(*mesh)));
    }

    void sand_zones() {
        if (!c.data.is_object() || !c.data.contains("zones") || !c.data["zones"].is_array()) return;
        for (const Record& z : c.data["zones"]) {
            const double s0 = z.value("s_start_m", 0.0), s1 = z.value("s_end_m", 0.0);
            const double d0 = z.value("d_min_m", 0.0), d1 = z.value("d_max_m", 0.0);
            MaterialRef zone = canyon_visuals::sand_material();
            f.shape(arena, props::route_mesh(c.ribbon(d0, d1, 0.046, s0, s1), zone), Vector3::zero(), zone);
            grounded_sign(c.sample(s0 - 20, 11.0 * (d0 < 0 ? -1 : 1)), "SABLE", 3.4, 2.4);
        }
    }

    void mesa(const Vector3& at, double r, double h, int s) {
        const double H = h + at.y + 0.08;
        CylinderMesh cyl(static_cast<float>(0.77 * r), static_cast<float>(1.14 * r), static_cast<float>(H), 12 + (s % 4), 7);
        SurfaceArrays a = cyl.surface_get_arrays(0);
        for (Vector3& v : a.vertices) {
            const double t = (v.y + H / 2) / H;
            const double ang = std::atan2(v.z, v.x);
            const double e = 1 + 0.055 * std::sin(3 * ang + s) + 0.035 * std::cos(5 * ang - s);
            const double x = v.x * e + 0.045 * r * std::sin(3 * t + s);
            const double z = v.z * e * (0.72 + 0.15 * (s % 3));
            v = v3(x, v.y + 0.018 * H * std::sin(PI * t) * std::sin(2 * ang + s), z);
        }
        a.normals.clear();
        a.generate_normals();
        MeshInstance3D* visual = f.shape(arena, triangle_mesh(std::move(a), rocks[s % 4]), Vector3::zero(), rocks[s % 4]);
        visual->set_transform(yawed(0.71 * s, v3(at.x, -0.08 + H / 2, at.z)));
        physical_mesh(visual, "mesa");
        visual->mesh = canyon_landscape::mesa_skin(r, H, s);
        visual->material_override = sculpted;
    }

    Vector3 map(double x, double y, double z) const { return v3(x, y, z) - c.map_offset; }

    void landmarks() {
        const Vector3 A = map(94.89135, 2.27198, 74.65425);
        mesa(A + v3(-7, 0, 0), 3.8, 10, 1);
        mesa(A + v3(7, 0, 0), 3.8, 10, 1);
        for (int j = 0; j < 7; ++j) {
            const double q = PI * j / 6;
            MeshInstance3D* block = f.shape(arena, std::make_shared<BoxMesh>(v3(4, 3, 6)), Vector3::zero(), rocks[1]);
            block->set_transform(Transform3D(Basis(Vector3::back(), static_cast<float>(q - PI / 2)),
                                             A + v3(7 * std::cos(q), 9 + 5 * std::sin(q), 0)));
            physical_mesh(block, "arch");
        }
        mesa(map(253.35697, 2.16043, -30.03972), 13, 22, 2);
        const Vector3 P = map(89.00082, 2.96178, -79.93298);
        mesa(P, 6.2, 2.0, 0);
        const Color rail = Color::hex("#655145");
        for (double z : {-3.5, 3.5}) {
            f.box(arena, v3(10, 0.14, 0.18), P + v3(0, 3, z), rail);
            for (double x : {-4.5, 0.0, 4.5}) f.box(arena, v3(0.16, 1.1, 0.16), P + v3(x, 2.6, z), rail);
        }
    }

    void roadside_mesas() {
        const double L = c.length;
        for (int i = 0; i < 46; ++i) {
            const int s = i % 2 == 0 ? -1 : 1;
            const Transform3D pose = c.sample(i * L / 46, s * (20 + 5 * (i % 4)));
            const double r = 3.0 + 1.2 * (i % 4);
            if (c.nearest(pose.origin).gap < r + 12) continue;
            mesa(pose.origin - v3(0, 1.0, 0), r, 5 + 2.7 * (i % 5), i);
        }
    }

    void cactus(const Vector3& at, double h, double yaw) {
        auto* root = arena->emplace_child<Node3D>("Cactus");
        root->set_transform(yawed(yaw, at));
        const Color green = Color::hex("#687047");
        MeshInstance3D* trunk = f.cylinder(root, 0.2, h, v3(0, h / 2, 0), green, 0, 7);
        physical_mesh(trunk, "cactus");
        for (int side : {-1, 1}) {
            const double y = (side < 0 ? 0.48 : 0.65) * h;
            f.rod(root, v3(0, y, 0), v3(0.66 * side, y, 0), 0.15, green);
            f.cylinder(root, 0.15, 0.27 * h, v3(0.66 * side, y + 0.135 * h, 0), green, 0, 7);
        }
    }

    void desert_details() {
        RandomGenerator rng(9102026);
        int dunes = 0;
        for (int k = 0; k < 160 && dunes < MAX_DUNES; ++k) {
            const double x = rng.u(-208, 208), z = rng.u(-202, 202), R = rng.u(8, 20);
            const double gap = c.nearest(v3(x, 0, z)).gap;
            if (gap < R + 16 || gap > 100) continue;
            const double h = rng.u(2.0, 5.0), depth = rng.u(0.5, 0.8), yaw = rng.u(-PI, PI);
            MeshInstance3D* dune = f.shape(arena, std::make_shared<SphereMesh>(1.0f, 2.0f, 24, 8), Vector3::zero(), sand);
            dune->set_transform(Transform3D(Basis::from_yaw(yaw) * Basis::from_scale(v3(R, h, R * depth)),
                                            v3(x, -0.075 - 0.35 * h, z)));
            physical_mesh(dune, "dune");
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
            p.y = -0.07f;
            if (c.nearest(p).gap < 16) continue;
            switch (i % 4) {
                case 0: {
                    const double h = rng.u(1.9, 3.8);
                    const double yaw = rng.u(-PI, PI);
                    cactus(p, h, yaw);
                    ++plants;
                    break;
                }
                case 1:
                    for (int k = 0; k < 5; ++k) {
                        const double b = 2 * PI * k / 5;
                        f.rod(arena, p, p + v3(0.45 * std::cos(b), 0.35 + 0.22 * (k % 2), 0.45 * std::sin(b)), 0.035,
                              Color::hex("#887044"));
                    }
                    ++plants;
                    break;
                default: {
                    const double Q = 0.7 + 0.3 * (i % 3);
                    MeshInstance3D* rock = f.shape(arena, std::make_shared<SphereMesh>(static_cast<float>(Q), static_cast<float>(1.3 * Q), 6, 3),
                                                   Vector3::zero(), rocks[i % 4]);
                    rock->set_transform(yawed(1.3 * i, p + v3(0, 0.32 * Q, 0)));
                    physical_mesh(rock, "rock");
                    break;
                }
            }
        }
        set_marker(host, "desert_dunes", dunes);
        set_marker(host, "desert_plants", plants);
    }

    void vegas_billboards() {
        static const char* TEXTS[6][2] = {{"VELKSTRA", "FIVE SECONDS • ONE CROWN"}, {"CANYON MOTOR CLUB", "FULL THROTTLE"},
                                          {"BISON POWER", "HEAVY METAL • BIG IMPACT"}, {"VELKSTRA", "WELCOME TO THE DUEL"},
                                          {"DESERT DRIVE", "NO LIMITS • CANYON"},    {"VELKSTRA", "MONTE. RÉSISTE. GAGNE."}};
        const double L = c.length;
        for (int i = 0; i < 6; ++i) {
            const int s = i % 2 == 0 ? -1 : 1;
            const Transform3D pose = c.sample(48 + i * L / 6, 16.5 * s);
            char name[24];
            std::snprintf(name, sizeof name, "NeonBillboard%d", i);
            auto* root = arena->emplace_child<Node3D>(name);
            const Basis basis = pose.basis * Basis(Vector3::up(), static_cast<float>(-0.28 * s));
            root->set_transform(Transform3D(basis, v3(pose.origin.x, sand_height(c, pose.origin), pose.origin.z)));
            const Color accent = Color::hex(i % 2 == 0 ? "#E79B52" : "#C6A373");
            const Color dark = Color::hex("#2A2F36");
            for (double x : {-3.5, 3.5}) physical_mesh(f.box(root, v3(0.3, 5.3, 0.3), v3(x, 2.65, 0), dark), "sign_post");
            physical_mesh(f.box(root, v3(11, 4, 0.35), v3(0, 6, 0), Color::hex("#1A1F26")), "sign_board");
            MaterialRef glow = f.mat(accent, 0, 0.65, true);
            for (double x : {-5.35, 5.35}) f.shape(root, std::make_shared<BoxMesh>(v3(0.14, 3.8, 0.16)), v3(x, 6, 0.26), glow);
            for (double y : {4.18, 7.82}) f.shape(root, std::make_shared<BoxMesh>(v3(10.8, 0.14, 0.16)), v3(0, y, 0.26), glow);
            auto bulb = std::make_shared<SphereMesh>(0.075f, 0.15f, 6, 3);
            for (double y : {4.45, 7.55})
                for (int k = 0; k < 20; ++k) f.shape(root, bulb, v3(-4.9 + 0.516 * k, y, 0.27), glow);
            for (int face : {1, -1}) {
                const Basis turn = Basis::from_yaw(face > 0 ? 0 : PI);
                auto* title = root->emplace_child<Label3D>("BillboardTitle");
                title->text = TEXTS[i][0];
                title->font = Scenery::FONT;
                title->font_size = 100;
                title->pixel_size = 0.01f;
                title->modulate = accent;
                title->outline_size = 4;
                title->set_transform(Transform3D(turn, v3(0, 6.5, face > 0 ? 0.29 : -0.22)));
                auto* sub = root->emplace_child<Label3D>("BillboardSubtitle");
                sub->text = TEXTS[i][1];
                sub->font_size = 45;
                sub->pixel_size = 0.009f;
                sub->set_transform(Transform3D(turn, v3(0, 5.3, face > 0 ? 0.29 : -0.22)));
            }
        }
        set_marker(host, "neon_billboards", 6);
    }

    void grounded_sign(const Transform3D& pose, const char* text, double w, double h) {
        const Vector3 base = v3(pose.origin.x, sand_height(c, pose.origin), pose.origin.z);
        Node3D* sign = signs.signboard(arena, base + v3(0, h, 0), text, w, yaw_of(pose));
        sign->set_name("GroundedSign");
        const double centre_y = base.y + h;
        for (double x : {-0.32 * w, 0.32 * w}) {
            const Vector3 foot = sign->to_global(v3(x, 0, 0));
            const double height = std::max(0.2, centre_y - sand_height(c, foot));
            physical_mesh(f.box(sign, v3(0.18, height, 0.18), v3(x, -height / 2, 0), Color::hex("#4A3B31")), "sign_post");
        }
        for (const auto& child : sign->children())
            if (auto* board = dynamic_cast<MeshInstance3D*>(child.get())) {
                physical_mesh(board, "sign_board");
                break;
            }
    }
};

}  // namespace

double sand_height(const Circuit& circuit, const Vector3& point) {
    const RouteProjection p = circuit.nearest(point);
    if (p.gap >= 15.0) return -0.08;
    const double side = p.lateral < 0 ? -1.0 : 1.0;
    const double e = circuit.sample(p.distance, 9.5 * side).origin.y;
    return e + (-0.075 - e) * std::clamp((p.gap - 9.5) / 5.5, 0.0, 1.0);
}

void build(WorldHost& host) {
    if (host.models == nullptr || host.arena == nullptr || host.circuit == nullptr) return;
    Builder(host).build();
}

}  // namespace canyon_world
}  // namespace velkstra::game
