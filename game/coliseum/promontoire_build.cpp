#include "game/coliseum/promontoire_build.hpp"

#include <string>
#include <vector>

#include "engine/physics/collision_object3d.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "engine/physics/shape3d.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "game/coliseum/promontoire.hpp"
#include "game/coliseum/promontoire_details.hpp"

namespace velkstra::game::promontoire_build {

namespace {

using namespace promontoire;

const Vector3 UP(0, 1, 0);

std::vector<Vector3> ramp_points(int ramp) {
    const Vector3 d = DIRECTIONS[ramp];
    const Vector3 s = d.cross(UP) * static_cast<float>(RAMP_HALF_WIDTH);
    const Vector3 a = d * static_cast<float>(HALF) - s;
    const Vector3 b = d * static_cast<float>(HALF) + s;
    const Vector3 c = d * static_cast<float>(RAMP_END) - s;
    const Vector3 e = d * static_cast<float>(RAMP_END) + s;
    const Vector3 h = UP * static_cast<float>(HEIGHT);
    return {a, b, c, e, a + h, b + h};
}

void add_fan(SurfaceArrays& arrays, const std::vector<Vector3>& polygon) {
    const auto base = static_cast<std::uint32_t>(arrays.vertices.size());
    for (const Vector3& p : polygon) {
        arrays.vertices.push_back(p);
        arrays.uvs.emplace_back(p.x, p.z);
    }
    for (std::uint32_t i = 1; i + 1 < polygon.size(); ++i) arrays.indices.insert(arrays.indices.end(), {base, base + i, base + i + 1});
}

MeshInstance3D* add_mesh(Node& parent, const std::string& name, SurfaceArrays arrays, MaterialRef material) {
    arrays.generate_normals();
    auto mesh = std::make_shared<Mesh>();
    mesh->add_surface_from_arrays(PrimitiveType::Triangles, std::move(arrays), material);
    return parent.add(std::make_unique<MeshInstance3D>(name, mesh));
}

}  // namespace

void build(StaticBody3D& ground, bool render) {
    auto* holder = ground.emplace_child<Node3D>("Promontoire");
    std::vector<Vector3> prism;
    for (const Vector3& p : polygon()) {
        prism.push_back(p);
        prism.push_back(p + UP * static_cast<float>(HEIGHT));
    }
    ground.add(std::make_unique<CollisionShape3D>("PromontoireCollider0", ConvexPolygonShape3D::make(prism)));
    for (int i = 0; i < RAMPS; ++i) {
        ground.add(std::make_unique<CollisionShape3D>("PromontoireCollider" + std::to_string(i + 1),
                                                      ConvexPolygonShape3D::make(ramp_points(i))));
    }
    for (int i = 0; i < 4; ++i) {
        Vector3 at = standard_position(i);
        at.y += 0.55f;
        ground.add(std::make_unique<CollisionShape3D>(CylinderShape3D::make(0.59f, 1.1f), Transform3D::from_origin(at),
                                                      "PromontoireCollider" + std::to_string(i + 5)));
    }
    if (!render) return;
    // Faces seen from outside: the top fan follows the rim clockwise from above.
    SurfaceArrays top;
    std::vector<Vector3> rim;
    for (const Vector3& p : polygon()) rim.push_back(p + UP * static_cast<float>(HEIGHT));
    std::vector<Vector3> reversed(rim.rbegin(), rim.rend());
    add_fan(top, reversed);
    SurfaceArrays sides;
    const auto ring = polygon();
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Vector3 a = ring[i];
        const Vector3 b = ring[(i + 1) % ring.size()];
        add_fan(sides, {a, b, b + UP * static_cast<float>(HEIGHT), a + UP * static_cast<float>(HEIGHT)});
    }
    for (int i = 0; i < RAMPS; ++i) {
        const auto p = ramp_points(i);
        add_fan(top, {p[4], p[5], p[3], p[2]});
        add_fan(sides, {p[0], p[2], p[4]});
        add_fan(sides, {p[1], p[5], p[3]});
    }
    // Both drawn from either side: the ramps' side fans are wound either way.
    auto paving = std::make_shared<ShaderMaterial>("coliseum/promontoire_paving");
    paving->cull_mode = CullMode::Disabled;
    add_mesh(*holder, "PlateauTop", std::move(top), paving);
    auto stone = std::make_shared<StandardMaterial3D>(Color::hex("#675540"));
    stone->roughness = 1.0f;
    stone->cull_mode = CullMode::Disabled;
    add_mesh(*holder, "PlateauSides", std::move(sides), stone);
    promontoire_details::build(*holder);
}

}  // namespace velkstra::game::promontoire_build
