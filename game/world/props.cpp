#include "game/world/props.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/render/mesh_instance_3d.hpp"
#include "game/tracks/circuit.hpp"
#include "game/models/model_kit.hpp"
#include "game/world/solid_shapes.hpp"

namespace velkstra::game::props {

namespace {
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
    const double centre = (radius + inner) * 0.5, tube = (radius - inner) * 0.5;
    SurfaceArrays a;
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
    const auto at = [sides](int i, int j) { return static_cast<std::uint32_t>(i * (sides + 1) + j); };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < sides; ++j)
            a.indices.insert(a.indices.end(),
                             {at(i, j), at(i, j + 1), at(i + 1, j), at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)});
    auto mesh = std::make_shared<TorusMesh>();
    mesh->add_surface_from_arrays(PrimitiveType::Triangles, std::move(a));
    return mesh;
}

MeshInstance3D* torus(ModelKit& f, Node* parent, double radius, double inner, Color color) {
    return f.shape(parent, torus_mesh(radius, inner), Vector3::zero(), f.mat(color));
}

MeshRef route_mesh(const RouteMesh& r, const MaterialRef& material) {
    SurfaceArrays a;
    a.vertices = r.vertices;
    a.normals = r.normals;
    a.uvs = r.uvs;
    a.indices = r.indices;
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

void strip_quad(RouteMesh& m, int side, const Vector3& inner0, const Vector3& inner1, const Vector3& outer0,
                const Vector3& outer1) {
    const auto a = m.add_vertex(inner0, {inner0.x, inner0.z}), b = m.add_vertex(inner1, {inner1.x, inner1.z});
    const auto c = m.add_vertex(outer0, {outer0.x, outer0.z}), d = m.add_vertex(outer1, {outer1.x, outer1.z});
    // Outward is to the right of the road's travel on the right side and to its left on the
    // left, so the two sides take mirrored corner orders to turn both up.
    if (side > 0) {
        m.add_triangle(a, c, b);
        m.add_triangle(b, c, d);
    } else {
        m.add_triangle(a, b, c);
        m.add_triangle(b, d, c);
    }
}

void shoulder_strips(RouteMesh& m, const Circuit& c, double inner, double outer, float y, bool raised_only) {
    const std::size_t n = c.points.size();
    for (int s : {-1, 1}) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t j = (i + 1) % n;
            if (raised_only && std::max(c.points[i].y, c.points[j].y) < 0.0001f) continue;
            const Vector3 a = c.sample(c.lengths[i], s * inner).origin + Vector3(0, y, 0);
            const Vector3 b = c.sample(c.lengths[j], s * inner).origin + Vector3(0, y, 0);
            Vector3 cc = c.sample(c.lengths[i], s * outer).origin;
            Vector3 d = c.sample(c.lengths[j], s * outer).origin;
            cc.y = d.y = y;
            strip_quad(m, s, a, b, cc, d);
        }
    }
}

}  // namespace velkstra::game::props
