#include "game/coliseum/coliseum_world.hpp"

#include <cmath>
#include <memory>

#include "engine/core/node3d.hpp"
#include "engine/math/basis.hpp"
#include "engine/physics/collision_object3d.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "engine/physics/shape3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/primitive_meshes.hpp"
#include "game/coliseum/coliseum_config.hpp"
#include "game/coliseum/dunes.hpp"
#include "game/coliseum/promontoire_build.hpp"
#include "game/models/model_kit.hpp"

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
    // Stand-in colours for the floor shaders (sand, snow, quarry dirt).
    if (surface == "dune") return std::make_shared<StandardMaterial3D>(Color::hex("#C79958"));
    if (surface == "glacier") return std::make_shared<StandardMaterial3D>(Color::hex("#E8F1F5"));
    return std::make_shared<StandardMaterial3D>(Color::hex("#8A6A4A"));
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
    auto* wall = arena.emplace_child<StaticBody3D>("ContinuousArenaBoundary");
    wall->set_meta(BOUNDARY_MARK, true);
    host.boundary = wall;
    ModelKit kit;
    auto* wall_looks = host.render ? arena.emplace_child<Node3D>("ArenaWallLooks") : nullptr;
    for (int i = 0; i < WALL_BOXES; ++i) {
        Vector3 size;
        const Transform3D pose = wall_pose(i, size);
        wall->add(std::make_unique<CollisionShape3D>(BoxShape3D::make(size), pose, "WallBox" + std::to_string(i)));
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
    if (wall_looks) merge_static_meshes(wall_looks);
    update_surface(host);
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
