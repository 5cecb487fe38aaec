/*
 * Builds torus and frustum meshes from computed corners and turns route geometry into drawable
 * meshes. The two primitives are added as a surface to a mesh subclass of their own and carry no
 * material, while the route meshes go through triangle_mesh with the caller's material. Nothing is
 * cached here, so each call makes a new mesh.
 */
#include "game/world_view/prop_meshes.hpp"

#include <cmath>
#include <numbers>

#include "engine/render/mesh_instance_3d.hpp"
#include "game/world/solid_shapes.hpp"
#include "game/world_view/mesh_kit.hpp"

namespace velkstra::game::props {

namespace {
// The kind string matters to merge_static_meshes, which groups instances by material and mesh
// kind: tori merge with tori, not with boxes of the same colour.
class TorusMesh : public Mesh {
public:
    std::string kind() const override { return "torus"; }
};
class FrustumMesh : public Mesh {
public:
    std::string kind() const override { return "frustum"; }
};
}  // namespace

MeshRef torus_mesh(double radius, double inner, int rings, int sides) {
    // The tube's centre line runs midway between the two radii: radius 0.5 and inner 0.3 give
    // centre 0.4 and tube 0.1.
    const double centre = (radius + inner) * 0.5, tube = (radius - inner) * 0.5;
    SurfaceArrays a;
    // Both loops run to their limit inclusive, so the closing row and column repeat the first
    // positions as separate vertices.
    for (int i = 0; i <= rings; ++i) {
        const double u = 2 * std::numbers::pi * i / rings;
        for (int j = 0; j <= sides; ++j) {
            const double v = 2 * std::numbers::pi * j / sides;
            const double r = centre + tube * std::cos(v);
            a.vertices.emplace_back(static_cast<float>(r * std::cos(u)), static_cast<float>(tube * std::sin(v)),
                                    static_cast<float>(r * std::sin(u)));
            a.normals.emplace_back(static_cast<float>(std::cos(v) * std::cos(u)), static_cast<float>(std::sin(v)),
                                   static_cast<float>(std::cos(v) * std::sin(u)));
        }
    }
    // The row stride is sides + 1 because of the repeated seam vertex; with 8 sides, at(1, 0) is
    // 9.
    const auto at = [sides](int i, int j) { return static_cast<std::uint32_t>(i * (sides + 1) + j); };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < sides; ++j)
            a.indices.insert(a.indices.end(),
                             {at(i, j), at(i, j + 1), at(i + 1, j), at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)});
    auto mesh = std::make_shared<TorusMesh>();
    mesh->add_surface_from_arrays(PrimitiveType::Triangles, std::move(a));
    return mesh;
}

MeshInstance3D* torus(MeshKit& f, Node* parent, double radius, double inner, Color color) {
    return f.shape(parent, torus_mesh(radius, inner), Vector3::zero(), f.mat(color));
}

MeshRef faceted_mesh(const RouteMesh& r, const MaterialRef& material) {
    SurfaceArrays a;
    a.vertices = r.vertices;
    a.uvs = r.uvs;
    a.indices = r.indices;
    a.generate_normals();
    return triangle_mesh(std::move(a), material);
}

MeshRef route_mesh(const RouteMesh& r, const MaterialRef& material) {
    SurfaceArrays a;
    a.vertices = r.vertices;
    a.normals = r.normals;
    a.uvs = r.uvs;
    a.indices = r.indices;
    // UVs that do not pair one to one with the vertices are dropped; normals in that state are
    // computed anew.
    if (a.uvs.size() != a.vertices.size()) a.uvs.clear();
    if (a.normals.size() != a.vertices.size()) {
        a.normals.clear();
        a.generate_normals();
    }
    return triangle_mesh(std::move(a), material);
}

MeshRef frustum_mesh(double bottom_radius, double top_radius, double height, int sides) {
    SurfaceArrays a;
    a.vertices = solid_shapes::frustum(bottom_radius, top_radius, height, sides);
    a.generate_normals();
    auto mesh = std::make_shared<FrustumMesh>();
    mesh->add_surface_from_arrays(PrimitiveType::Triangles, std::move(a));
    return mesh;
}

}  // namespace velkstra::game::props
