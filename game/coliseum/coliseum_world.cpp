#include "game/coliseum/coliseum_world.hpp"

#include <cmath>
#include <memory>

#include "engine/core/node3d.hpp"
#include "engine/math/basis.hpp"
#include "engine/physics/collision_object3d.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "engine/physics/shape3d.hpp"
#include "engine/core/random.hpp"
#include "engine/render/environment.hpp"
#include "engine/render/light_3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/multimesh.hpp"
#include "engine/render/primitive_meshes.hpp"
#include "game/coliseum/arena_decor.hpp"
#include "game/coliseum/coliseum_config.hpp"
#include "game/coliseum/dunes.hpp"
#include "game/coliseum/promontoire_build.hpp"
#include "game/models/model_kit.hpp"
#include "game/world/terrain_world.hpp"

namespace velkstra::game::coliseum_world {

namespace {

namespace cfg = coliseum_config;

Vector3 ellipse(double angle, double grow) {
    return Vector3(static_cast<float>(std::cos(angle) * (cfg::RADIUS_X + grow)), 0.0f,
                   static_cast<float>(std::sin(angle) * (cfg::RADIUS_Z + grow)));
}

// Box i of the wall: centre, orientation (local z along the chord) and size.
Transform3D wall_pose(int i, Vector3& size) {
    const Vector3 a = ellipse(2.0 * M_PI * i / WALL_BOXES, WALL_OFFSET);
    const Vector3 b = ellipse(2.0 * M_PI * (i + 1) / WALL_BOXES, WALL_OFFSET);
    size = Vector3(static_cast<float>(WALL_THICKNESS), static_cast<float>(WALL_HEIGHT), (b - a).length() + 0.16f);
    Vector3 centre = (a + b) * 0.5f;
    centre.y = static_cast<float>(WALL_HEIGHT / 2.0);
    const Vector3 along = (b - a).normalized();
    const Vector3 x = Vector3(0, 1, 0).cross(along).normalized();
    return Transform3D(Basis::from_columns(x, Vector3(0, 1, 0), along), centre);
}

// One stand row: 128 segments of a flat tread between two ellipses and a riser facing the field.
void add_row(SurfaceArrays& out, double inner, double outer, double y, double height) {
    for (int i = 0; i < WALL_BOXES; ++i) {
        const double a0 = 2.0 * M_PI * i / WALL_BOXES;
        const double a1 = 2.0 * M_PI * (i + 1) / WALL_BOXES;
        const Vector3 up(0, static_cast<float>(y), 0);
        const Vector3 i0 = ellipse(a0, inner) + up, i1 = ellipse(a1, inner) + up;
        const Vector3 o0 = ellipse(a0, outer) + up, o1 = ellipse(a1, outer) + up;
        const Vector3 drop(0, static_cast<float>(height), 0);
        const auto base = static_cast<std::uint32_t>(out.vertices.size());
        out.vertices.insert(out.vertices.end(), {i0, o0, o1, i1, i0 - drop, i1 - drop});
        out.indices.insert(out.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
        out.indices.insert(out.indices.end(), {base + 4, base + 5, base + 3, base + 4, base + 3, base});
    }
}

bool in_aisle(double angle, int row) {
    const double step = M_PI / 4.0;
    const double nearest = std::round(angle / step) * step;
    if (std::abs(angle - nearest) < 0.055) return true;
    return row > 8 && std::abs(angle - 1.5 * M_PI) < 0.15;
}

void build_stands(ArenaWorldHost& host) {
    Node3D& arena = *host.arena;
    SurfaceArrays light, dark;
    for (int r = 0; r < 16; ++r) {
        const double o = 2.1 + 1.15 * r;
        add_row(r % 3 == 0 ? light : dark, o, o + 1.18, 3.2 + 0.7 * r, 0.72);
    }
    for (auto [arrays, color] : {std::pair{&light, "#D4BE96"}, std::pair{&dark, "#C2A982"}}) {
        arrays->generate_normals();
        auto material = std::make_shared<StandardMaterial3D>(Color::hex(color));
        material->cull_mode = CullMode::Disabled;
        auto mesh = std::make_shared<Mesh>();
        mesh->add_surface_from_arrays(PrimitiveType::Triangles, std::move(*arrays), material);
        arena.add(std::make_unique<MeshInstance3D>("Stands", mesh));
    }
    auto* outer = arena.add(std::make_unique<MeshInstance3D>("OuterGround", std::make_shared<BoxMesh>(Vector3(350, 2, 350))));
    outer->set_position(Vector3(0, -1.1f, 0));
    outer->material_override = std::make_shared<StandardMaterial3D>(Color::hex("#B6A283"));
}

// The crowd: the same on every device for the same seed.
void build_crowd(ArenaWorldHost& host) {
    Node3D& arena = *host.arena;
    auto multi = std::make_shared<MultiMesh>();
    multi->mesh = std::make_shared<CapsuleMesh>(0.23f, 0.9f, 4, 1);
    multi->use_colors = true;
    multi->set_instance_count(1800);
    static const char* PALETTE[] = {"#8E4B40", "#DFD1B3", "#4B6363", "#B6986B", "#615353"};
    RandomGenerator rng(230927);
    for (int i = 0; i < 1800; ++i) {
        const int row = rng.randi_range(3, 15);
        double angle = 2.0 * M_PI * rng.randf();
        while (in_aisle(angle, row)) angle = 2.0 * M_PI * rng.randf();
        Vector3 at = ellipse(angle, 2.7 + 1.15 * row);
        at.y = static_cast<float>(3.75 + 0.7 * row);
        multi->set_instance_transform(i, Transform3D::from_origin(at));
        multi->set_instance_color(i, Color::hex(PALETTE[i % 5]));
    }
    auto* crowd = arena.emplace_child<MultiMeshInstance3D>("Crowd");
    crowd->multimesh = multi;
    crowd->cast_shadow = ShadowCasting::Off;
    auto crowd_material = std::make_shared<StandardMaterial3D>();
    crowd_material->vertex_color_use_as_albedo = true;
    crowd->material_override = crowd_material;
}

void build_lighting(ArenaWorldHost& host) {
    Node3D& arena = *host.arena;
    Node& scene = arena.parent() ? *arena.parent() : static_cast<Node&>(arena);
    auto* environment = scene.emplace_child<WorldEnvironment>("ArenaEnvironment");
    Environment& e = *environment->environment;
    e.background_mode = BackgroundMode::Color;
    e.background_color = Color::hex("#B5CECD");
    e.ambient_light_color = Color::hex("#D5DFE5");
    e.ambient_light_energy = 0.32f;
    e.tonemap_mode = ToneMapper::Linear;
    auto* sun = scene.emplace_child<DirectionalLight3D>("ArenaSun");
    const float deg = static_cast<float>(M_PI / 180.0);
    sun->set_rotation(Vector3(-52 * deg, -36 * deg, 0));
    sun->light_color = Color::hex("#FFF3DF");
    sun->light_energy = 0.78f;
    sun->shadow_enabled = true;
    sun->shadow_max_distance = 180.0f;
}

void remove_relief(StaticBody3D& ground) {
    std::vector<Node*> doomed;
    for (const auto& child : ground.children()) {
        const std::string& name = child->name();
        if (name == "DuneRelief" || name == "Promontoire" || name.rfind("DuneCollider", 0) == 0 ||
            name.rfind("PromontoireCollider", 0) == 0)
            doomed.push_back(child.get());
    }
    for (Node* node : doomed) ground.remove_child(node);  // destroyed here, not at the frame's end
}

}  // namespace

MaterialRef floor_material(std::string_view surface) {
    if (surface == "dune") {
        auto sand = std::make_shared<ShaderMaterial>("coliseum/sahara_sand");
        sand->set_shader_parameter("base_color", Color::hex("#C79958"));
        return sand;
    }
    if (surface == "glacier") {
        auto snow = std::make_shared<ShaderMaterial>("snow");
        snow->set_shader_parameter("track", true);
        return snow;
    }
    return quarry_road::create(0.18, true);
}

SurfaceArrays floor_mesh() {
    SurfaceArrays out;
    out.vertices.push_back(Vector3());
    out.uvs.emplace_back(0.0f, 0.0f);
    for (int i = 0; i < WALL_BOXES; ++i) {
        const Vector3 p = ellipse(2.0 * M_PI * i / WALL_BOXES, 0.0);
        out.vertices.push_back(p);
        out.uvs.emplace_back(p.x, p.z);
    }
    for (int i = 0; i < WALL_BOXES; ++i) {
        const auto a = static_cast<std::uint32_t>(1 + i);
        const auto b = static_cast<std::uint32_t>(1 + (i + 1) % WALL_BOXES);
        out.indices.insert(out.indices.end(), {0u, b, a});  // facing up
    }
    out.generate_normals();
    return out;
}

void build(ArenaWorldHost& host) {
    Node3D& arena = *host.arena;
    auto* ground = arena.emplace_child<StaticBody3D>("ColiseumEarth");
    host.ground = ground;
    ground->add(std::make_unique<CollisionShape3D>(BoxShape3D::make(Vector3(110, 1, 94)),
                                                   Transform3D::from_origin(Vector3(0, -0.5f, 0)), "GroundBox"));
    if (host.render) {
        auto mesh = std::make_shared<Mesh>();
        mesh->add_surface_from_arrays(PrimitiveType::Triangles, floor_mesh(), floor_material(host.surface));
        auto* disc = arena.add(std::make_unique<MeshInstance3D>("ArenaSurface", mesh));
        disc->set_position(Vector3(0, 0.025f, 0));
        disc->cast_shadow = ShadowCasting::Off;
        host.floor_visual = disc;
    }
    auto* wall = arena.emplace_child<Node3D>("ContinuousArenaBoundary");
    host.boundary = wall;
    host.boundary_segments.clear();
    static_assert(WALL_BOXES % WALL_SEGMENTS == 0);
    for (int k = 0; k < WALL_SEGMENTS; ++k) {
        auto* segment = wall->emplace_child<StaticBody3D>("BoundarySegment" + std::to_string(k));
        segment->set_meta(BOUNDARY_MARK, true);
        host.boundary_segments.push_back(segment);
    }
    ModelKit kit;
    auto* wall_looks = host.render ? arena.emplace_child<Node3D>("ArenaWallLooks") : nullptr;
    for (int i = 0; i < WALL_BOXES; ++i) {
        Vector3 size;
        const Transform3D pose = wall_pose(i, size);
        host.boundary_segments[i / (WALL_BOXES / WALL_SEGMENTS)]->add(
            std::make_unique<CollisionShape3D>(BoxShape3D::make(size), pose, "WallBox" + std::to_string(i)));
        if (wall_looks) {
            auto* box = wall_looks->add(std::make_unique<MeshInstance3D>("WallLook", std::make_shared<BoxMesh>(size)));
            box->set_transform(pose);
            box->material_override = kit.mat(Color::hex("#9A8262"));
            auto* lip = wall_looks->add(std::make_unique<MeshInstance3D>(
                "WallLip", std::make_shared<BoxMesh>(Vector3(1.8f, 0.25f, size.z))));
            lip->set_transform(Transform3D(pose.basis, pose.origin + Vector3(0, 1.75f, 0)));
            lip->material_override = kit.mat(Color::hex("#D1BB92"));
        }
    }
    if (!host.render) {
        update_surface(host);
        return;
    }
    build_stands(host);
    // One mesh per material for the wall, lips, stands and outer ground; the floor disc stays a
    // node of its own so that update_surface can change it.
    std::unique_ptr<Node> disc = arena.remove_child(host.floor_visual);
    merge_static_meshes(&arena);
    host.floor_visual = static_cast<MeshInstance3D*>(arena.add(std::move(disc)));
    arena.move_child(host.floor_visual, 1);
    arena_decor::build(arena);
    build_crowd(host);
    update_surface(host);
    build_lighting(host);
}

void update_surface(ArenaWorldHost& host) {
    if (!host.ground) return;
    if (host.floor_visual) {
        host.floor_visual->material_override = floor_material(host.surface);
        host.floor_visual->set_visible(host.surface != "dune");
    }
    remove_relief(*host.ground);
    if (host.surface == "dune") {
        dunes::build(*host.ground, host.render ? floor_material("dune") : nullptr, host.render);
    } else if (host.surface == "promontoire") {
        promontoire_build::build(*host.ground, host.render);
    }
}

}  // namespace velkstra::game::coliseum_world
