// Raw Bullet fixtures the side-by-side physics tests share: a bumpy triangle sheet over a tree
// Bullet builds, and a body's state as plain floats to compare bit for bit.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace velkstra::physics_test {

// A bumpy sheet of triangles, `cells` by `cells` squares of `size` metres, over a tree Bullet builds.
struct BumpySheet {
    std::vector<float> vertices;
    std::vector<int> indices;
    btTriangleIndexVertexArray arrays;
    std::unique_ptr<btBvhTriangleMeshShape> shape;

    BumpySheet(int cells, float size, float bump) {
        for (int i = 0; i <= cells; ++i)
            for (int k = 0; k <= cells; ++k) {
                const float x = (i - cells * 0.5f) * size, z = (k - cells * 0.5f) * size;
                vertices.insert(vertices.end(), {x, bump * std::sin(x * 0.9f) * std::cos(z * 0.6f), z});
            }
        for (int i = 0; i < cells; ++i)
            for (int k = 0; k < cells; ++k) {
                const int a = i * (cells + 1) + k, b = a + 1, c = a + cells + 1, d = c + 1;
                indices.insert(indices.end(), {a, b, c, c, b, d});
            }
        btIndexedMesh mesh;
        mesh.m_numTriangles = cells * cells * 2;
        mesh.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices.data());
        mesh.m_triangleIndexStride = 3 * sizeof(int);
        mesh.m_numVertices = static_cast<int>(vertices.size() / 3);
        mesh.m_vertexBase = reinterpret_cast<const unsigned char*>(vertices.data());
        mesh.m_vertexStride = 3 * sizeof(float);
        arrays.addIndexedMesh(mesh, PHY_INTEGER);
        shape = std::make_unique<btBvhTriangleMeshShape>(&arrays, true, true);
    }
};

// Two parts of one mesh side by side, the first indexed by ints, the second by shorts: the two
// index types a soup's readers must both take. `wide`/`narrow` hold three numbers a triangle.
inline void add_wide_and_narrow_parts(btTriangleIndexVertexArray& arrays, const std::vector<float> (&vertices)[2],
                                      const std::vector<int>& wide, const std::vector<unsigned short>& narrow) {
    for (int part = 0; part < 2; ++part) {
        btIndexedMesh mesh;
        mesh.m_numTriangles = static_cast<int>((part == 0 ? wide.size() : narrow.size()) / 3);
        mesh.m_triangleIndexBase = part == 0 ? reinterpret_cast<const unsigned char*>(wide.data())
                                             : reinterpret_cast<const unsigned char*>(narrow.data());
        mesh.m_triangleIndexStride = part == 0 ? 3 * sizeof(int) : 3 * sizeof(unsigned short);
        mesh.m_numVertices = static_cast<int>(vertices[part].size() / 3);
        mesh.m_vertexBase = reinterpret_cast<const unsigned char*>(vertices[part].data());
        mesh.m_vertexStride = 3 * sizeof(float);
        mesh.m_indexType = part == 0 ? PHY_INTEGER : PHY_SHORT;
        arrays.addIndexedMesh(mesh, mesh.m_indexType);
    }
}

// A body's basis, origin and velocities, appended in that order.
inline void append_body_state(std::vector<float>& out, const btRigidBody& body) {
    const btTransform& t = body.getWorldTransform();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out.push_back(t.getBasis()[r][c]);
    for (const btVector3& v : {t.getOrigin(), body.getLinearVelocity(), body.getAngularVelocity()})
        out.insert(out.end(), {v.x(), v.y(), v.z()});
}

// Where two states part to the bit: empty when they are the same, else the first value that
// differs with both readings (or the two sizes).
inline std::string first_parting(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " against " + std::to_string(b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0)
            return "value " + std::to_string(i) + ": " + std::to_string(a[i]) + " against " + std::to_string(b[i]);
    return {};
}

}  // namespace velkstra::physics_test
