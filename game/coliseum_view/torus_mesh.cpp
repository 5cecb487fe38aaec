/*
 * Steps two angles, u round the axis and v round the tube, to fill a vertex grid, then joins
 * neighbouring points into triangles for a new mesh.
 */
#include "game/coliseum_view/torus_mesh.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

namespace velkstra::game::torus_mesh {

MeshRef make(double inner, double outer, int rings, int ring_segments) {
    // Fewer than 3 steps would enclose no area, and 0 would divide by zero below.
    rings = std::max(3, rings);
    ring_segments = std::max(3, ring_segments);
    const double centre = (inner + outer) / 2.0, tube = std::abs(outer - inner) / 2.0;
    SurfaceArrays a;
    // Both ends are included: the seam's vertices are stored twice so texture coordinates reach 1
    // there.
    for (int i = 0; i <= rings; ++i) {
        const double u = 2.0 * M_PI * i / rings;
        for (int j = 0; j <= ring_segments; ++j) {
            const double v = 2.0 * M_PI * j / ring_segments;
            const double r = centre + tube * std::cos(v);
            a.vertices.emplace_back(static_cast<float>(std::cos(u) * r), static_cast<float>(tube * std::sin(v)),
                                    static_cast<float>(std::sin(u) * r));
            a.normals.emplace_back(static_cast<float>(std::cos(u) * std::cos(v)), static_cast<float>(std::sin(v)),
                                   static_cast<float>(std::sin(u) * std::cos(v)));
            a.uvs.emplace_back(static_cast<float>(i) / rings, static_cast<float>(j) / ring_segments);
        }
    }
    const auto row = static_cast<std::uint32_t>(ring_segments + 1);
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < ring_segments; ++j) {
            // With 3 tube segments a row holds 4 vertices: i = 1, j = 2 gives p = 6 and the quad
            // corners 6, 7, 10, 11.
            const std::uint32_t p = static_cast<std::uint32_t>(i) * row + static_cast<std::uint32_t>(j);
            a.indices.insert(a.indices.end(), {p, p + 1, p + row, p + 1, p + row + 1, p + row});
        }
    auto mesh = std::make_shared<Mesh>();
    mesh->add_surface_from_arrays(PrimitiveType::Triangles, std::move(a));
    return mesh;
}

}  // namespace velkstra::game::torus_mesh
