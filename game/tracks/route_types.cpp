/*
 * Collects vertices and index triples into a triangle list, hands the triangles out as plain
 * corners and derives normals from them. Callers add vertices first and build triangles from the
 * indices that come back. Normals come last: they are computed from the lists as they stand, and
 * vertices added afterwards get none.
 */
#include "game/tracks/route_types.hpp"

#include <bit>
#include <unordered_map>

namespace velkstra::game {

std::uint32_t RouteMesh::add_vertex(const Vector3& position, const Vector2& uv) {
    vertices.push_back(position);
    uvs.push_back(uv);
    return static_cast<std::uint32_t>(vertices.size() - 1);
}

std::vector<Vector3> RouteMesh::faces() const {
    std::vector<Vector3> out;
    out.reserve(indices.size());
    for (std::uint32_t i : indices)
        if (i < vertices.size()) out.push_back(vertices[i]);
    return out;
}

void RouteMesh::add_triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    indices.push_back(a);
    indices.push_back(b);
    indices.push_back(c);
}

// The cross product's length is twice the triangle's area, so a 2 m² face pulls a shared normal
// twice as hard as a 1 m² one. Indices are used unchecked here, so each must name an existing
// vertex.
void RouteMesh::generate_smooth_normals() {
    struct Key {
        std::uint32_t x, y, z;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return (static_cast<std::size_t>(k.x) * 73856093u) ^ (static_cast<std::size_t>(k.y) * 19349663u) ^
                   (static_cast<std::size_t>(k.z) * 83492791u);
        }
    };
    auto key = [](const Vector3& p) {
        // +0.0f folds -0 onto 0 so both land on the same position.
        return Key{std::bit_cast<std::uint32_t>(p.x + 0.0f), std::bit_cast<std::uint32_t>(p.y + 0.0f),
                   std::bit_cast<std::uint32_t>(p.z + 0.0f)};
    };
    std::unordered_map<Key, Vector3, KeyHash> sums;
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        const Vector3& a = vertices[indices[t]];
        const Vector3& b = vertices[indices[t + 1]];
        const Vector3& c = vertices[indices[t + 2]];
        const Vector3 n = (b - a).cross(c - a);
        for (int k = 0; k < 3; ++k) sums[key(vertices[indices[t + k]])] += n;
    }
    // Up remains for vertices no triangle uses and for sums that cancel to zero, which have no
    // direction.
    normals.assign(vertices.size(), Vector3::up());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const auto it = sums.find(key(vertices[i]));
        if (it != sums.end() && it->second.length_squared() > 0.0f) normals[i] = it->second.normalized();
    }
}

}  // namespace velkstra::game
