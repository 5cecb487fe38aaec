// The flat-neighbour table of a merged mesh: which triangles share an edge and a plane.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/physics/detail/bullet_state.hpp"

namespace velkstra::physics_detail {

namespace {

// Two faces within 5° of each other count as one stretch of ground: a road or a grid that bends
// gently from triangle to triangle.
constexpr btScalar FLAT_COSINE = btScalar(0.9962);

struct Edge {
    std::array<std::uint32_t, 6> key;  // the two corners' coordinates as bits, lower corner first
    int triangle;
    int edge;
    bool operator<(const Edge& o) const { return key < o.key; }
};

std::array<std::uint32_t, 3> bits(const btVector3& v) {
    std::array<std::uint32_t, 3> out{};
    for (int i = 0; i < 3; ++i) {
        float f = v[i];
        if (f == 0.0f) f = 0.0f;  // -0 and +0 are one place
        std::memcpy(&out[static_cast<std::size_t>(i)], &f, sizeof f);
    }
    return out;
}

}  // namespace

int MergedSoup::triangle_number(int part, int index) const {
    if (part < 0 || part >= static_cast<int>(part_first.size()) || index < 0) return -1;
    const int number = part_first[static_cast<std::size_t>(part)] + index;
    const int end = part + 1 < static_cast<int>(part_first.size()) ? part_first[static_cast<std::size_t>(part) + 1]
                                                                    : static_cast<int>(flat_neighbour.size());
    return number < end ? number : -1;
}

void MergedSoup::corners(int number, btVector3 out[3]) const {
    const auto it = std::upper_bound(part_first.begin(), part_first.end(), number);
    const int part = static_cast<int>(it - part_first.begin()) - 1;
    const btIndexedMesh& mesh = arrays->getIndexedMeshArray()[part];
    const int index = number - part_first[static_cast<std::size_t>(part)];
    const unsigned char* at = mesh.m_triangleIndexBase + static_cast<std::size_t>(index) * mesh.m_triangleIndexStride;
    for (int k = 0; k < 3; ++k) {
        const int vi = mesh.m_indexType == PHY_SHORT ? reinterpret_cast<const unsigned short*>(at)[k]
                                                     : reinterpret_cast<const int*>(at)[k];
        const float* p = reinterpret_cast<const float*>(mesh.m_vertexBase + static_cast<std::size_t>(vi) * mesh.m_vertexStride);
        out[k] = btVector3(p[0], p[1], p[2]);
    }
}

void find_flat_neighbours(MergedSoup& merged) {
    const IndexedMeshArray& meshes = merged.arrays->getIndexedMeshArray();
    merged.part_first.clear();
    int total = 0;
    for (int part = 0; part < meshes.size(); ++part) {
        merged.part_first.push_back(total);
        total += meshes[part].m_numTriangles;
    }
    merged.flat_neighbour.assign(static_cast<std::size_t>(total), {-1, -1, -1});
    // Only float vertices with int or short indices are read; any other mesh keeps no table.
    for (int part = 0; part < meshes.size(); ++part) {
        const btIndexedMesh& m = meshes[part];
        if (m.m_vertexType != PHY_FLOAT || (m.m_indexType != PHY_INTEGER && m.m_indexType != PHY_SHORT)) return;
    }

    std::vector<btVector3> normals(static_cast<std::size_t>(total));
    std::vector<Edge> edges;
    edges.reserve(static_cast<std::size_t>(total) * 3);
    for (int t = 0; t < total; ++t) {
        btVector3 v[3];
        merged.corners(t, v);
        const btVector3 face = (v[1] - v[0]).cross(v[2] - v[0]);
        const btScalar length = face.length();
        if (!(length > btScalar(1e-9))) continue;  // a sliver has no plane to share
        normals[static_cast<std::size_t>(t)] = face / length;
        for (int k = 0; k < 3; ++k) {
            auto a = bits(v[k]);
            auto b = bits(v[(k + 1) % 3]);
            if (b < a) std::swap(a, b);
            Edge e{};
            std::copy(a.begin(), a.end(), e.key.begin());
            std::copy(b.begin(), b.end(), e.key.begin() + 3);
            e.triangle = t;
            e.edge = k;
            edges.push_back(e);
        }
    }
    std::sort(edges.begin(), edges.end());
    // An edge shared by exactly two faces nearly in one plane; three or more faces on one edge is
    // no stretch of ground.
    for (std::size_t i = 0; i < edges.size();) {
        std::size_t j = i + 1;
        while (j < edges.size() && edges[j].key == edges[i].key) ++j;
        if (j - i == 2) {
            const Edge& a = edges[i];
            const Edge& b = edges[i + 1];
            const btScalar cosine = normals[static_cast<std::size_t>(a.triangle)].dot(normals[static_cast<std::size_t>(b.triangle)]);
            if (a.triangle != b.triangle && std::abs(cosine) >= FLAT_COSINE) {
                merged.flat_neighbour[static_cast<std::size_t>(a.triangle)][static_cast<std::size_t>(a.edge)] = b.triangle;
                merged.flat_neighbour[static_cast<std::size_t>(b.triangle)][static_cast<std::size_t>(b.edge)] = a.triangle;
            }
        }
        i = j;
    }
}

}  // namespace velkstra::physics_detail
