// The box and the tree a soup's mesh is given before its shape is made are, bit for bit and node
// for node, the ones Bullet's own searches and build make.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/physics/detail/bullet_state.hpp"
#include "tests/engine/physics/bullet_fixtures.hpp"

namespace {

// Compared as bit patterns, 0.0f and -0.0f differ: the first prints as 0, the second as
// 2147483648. A plain float comparison would call them equal and the signed zeros case would prove
// nothing.
std::string bits(const btVector3& v) {
    std::string out;
    // Only x, y and z are taken; a btVector3 carries a fourth float that is no part of the box.
    for (int axis = 0; axis < 3; ++axis) {
        std::uint32_t b = 0;
        const float f = v[axis];
        std::memcpy(&b, &f, sizeof(b));
        out += std::to_string(b) + " ";
    }
    return out;
}

// A mesh over `corners` (three a triangle), one part of int indices and, when asked, a second of
// shorts over the same corners in reverse order.
struct Mesh {
    // `arrays` keeps raw pointers into these vectors, so they must outlive it and must not grow
    // once the constructor is done. A copied Mesh would still point into the storage of the one it
    // was copied from.
    std::vector<float> vertices;
    std::vector<int> wide;
    std::vector<unsigned short> narrow;
    btTriangleIndexVertexArray arrays;
    Mesh(const std::vector<float>& corners, bool two_parts) : vertices(corners) {
        const int count = static_cast<int>(corners.size() / 3);
        for (int i = 0; i < count; ++i) wide.push_back(i);
        // With six corners this gives 5 4 3 2 1 0, so the triangles come in reverse order and wind
        // the other way. The cast limits a two-part mesh to 65536 corners.
        for (int i = count - 1; i >= 0; --i) narrow.push_back(static_cast<unsigned short>(i));
        if (two_parts) {
            parts_[0] = parts_[1] = vertices;
            velkstra::physics_test::add_wide_and_narrow_parts(arrays, parts_, wide, narrow);
            return;
        }
        btIndexedMesh mesh;
        // Nine floats make three corners and so one triangle; corners left over after the division
        // are not used.
        mesh.m_numTriangles = count / 3;
        mesh.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(wide.data());
        mesh.m_triangleIndexStride = 3 * sizeof(int);
        mesh.m_numVertices = count;
        mesh.m_vertexBase = reinterpret_cast<const unsigned char*>(vertices.data());
        mesh.m_vertexStride = 3 * sizeof(float);
        // The descriptor is copied in, so the local may go, but the buffers it names are not.
        // PHY_INTEGER has to match the int elements of `wide`.
        arrays.addIndexedMesh(mesh, PHY_INTEGER);
    }

private:
    std::vector<float> parts_[2];
};

TEST(SoupBox, IsTheBoxTheShapesOwnSearchesFind) {
    struct Case {
        const char* name;
        std::vector<float> corners;
        bool two_parts;
    };
    std::vector<float> sheet;
    for (const float v : velkstra::physics_test::BumpySheet(6, 1.5f, 0.4f).vertices) sheet.push_back(v);
    const std::vector<Case> cases = {
        {"one triangle", {0, 0, 0, 1, 2, 3, -4, 5, -6}, false},
        {"signed zeros on every side", {-0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, -0.0f, 0.0f}, false},
        {"ties between corners", {1, 1, 1, 1, 1, 1, -1, 1, -1, 1, -1, 1, 1, 1, -1, -1, -1, -1}, true},
        {"far from the origin", {1e6f, -3e7f, 2.5e5f, 1e6f + 1, -3e7f, 2.5e5f, 1e6f, -3e7f + 2, 2.5e5f + 1}, true},
        {"the bumpy sheet's corners", std::vector<float>(sheet.begin(), sheet.begin() + (sheet.size() / 9) * 9), true},
    };
    for (const Case& c : cases) {
        // Two separate meshes over the same corners, because the box is stored on the mesh itself
        // and would otherwise reach both shapes.
        Mesh searched(c.corners, c.two_parts), premade(c.corners, c.two_parts);
        velkstra::physics_detail::premake_soup_box(premade.arrays);
        ASSERT_TRUE(premade.arrays.hasPremadeAabb()) << c.name;
        // The shape reads the mesh's box in its constructor and searches for one only if there is
        // none, so the box has to be set before this line. The last argument leaves the tree
        // unbuilt, as only the box is compared.
        const btBvhTriangleMeshShape own(&searched.arrays, true, false), given(&premade.arrays, true, false);
        EXPECT_EQ(bits(given.getLocalAabbMin()), bits(own.getLocalAabbMin())) << c.name;
        EXPECT_EQ(bits(given.getLocalAabbMax()), bits(own.getLocalAabbMax())) << c.name;
    }

    // Beyond the searches' reach the mesh keeps no box, and its shape searches as it always did.
    Mesh far({0, 0, 0, 1, 0, 0, 0, 0, 2e18f}, false);
    velkstra::physics_detail::premake_soup_box(far.arrays);
    EXPECT_FALSE(far.arrays.hasPremadeAabb());
}

}  // namespace

namespace {

// A tree's nodes and subtree headers, every field, as text to compare.
std::string tree_text(btOptimizedBvh& tree) {
    std::string out;
    const auto& nodes = tree.getQuantizedNodeArray();
    out += "nodes " + std::to_string(nodes.size()) + "\n";
    for (int i = 0; i < nodes.size(); ++i) {
        // A leaf holds its part and triangle packed in the index field, while an inner node holds
        // a negative escape index, so comparing that one number checks both the order of the
        // leaves and the shape of the tree.
        const btQuantizedBvhNode& n = nodes[i];
        for (int k = 0; k < 3; ++k) out += std::to_string(n.m_quantizedAabbMin[k]) + " " + std::to_string(n.m_quantizedAabbMax[k]) + " ";
        out += std::to_string(n.m_escapeIndexOrTriangleIndex) + "\n";
    }
    const auto& headers = tree.getSubtreeInfoArray();
    out += "headers " + std::to_string(headers.size()) + "\n";
    for (int i = 0; i < headers.size(); ++i) {
        const btBvhSubtreeInfo& h = headers[i];
        for (int k = 0; k < 3; ++k) out += std::to_string(h.m_quantizedAabbMin[k]) + " " + std::to_string(h.m_quantizedAabbMax[k]) + " ";
        out += std::to_string(h.m_rootNodeIndex) + " " + std::to_string(h.m_subtreeSize) + "\n";
    }
    return out;
}

TEST(SoupTree, IsTheTreeBulletBuildsNodeForNode) {
    // The fixed seed makes a failure repeatable.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> spread(-40.0f, 40.0f), step(-0.8f, 0.8f);
    std::vector<float> scattered;  // triangles of every size and slant, some flat on an axis
    for (int t = 0; t < 3000; ++t) {
        const float x = spread(random), y = spread(random) * 0.1f, z = spread(random);
        // Every fifth triangle, 600 of the 3000, has one y for all its corners and so a box of no
        // height.
        const bool flat = t % 5 == 0;
        scattered.insert(scattered.end(), {x, y, z, x + step(random), flat ? y : y + step(random), z + step(random), x + step(random),
                                           flat ? y : y + step(random), z});
    }
    struct Case {
        const char* name;
        std::vector<float> corners;
        bool two_parts;
    };
    std::vector<float> sheet;
    const velkstra::physics_test::BumpySheet bumps(40, 1.0f, 0.3f);
    // Unrolls the indexed sheet into plain corners: index 4 copies floats 12, 13 and 14.
    for (std::size_t i = 0; i + 2 < bumps.indices.size(); ++i)
        for (int c = 0; c < 3; ++c) sheet.push_back(bumps.vertices[static_cast<std::size_t>(bumps.indices[i]) * 3 + c]);
    const std::vector<Case> cases = {
        {"one triangle", {0, 0, 0, 1, 2, 3, -4, 5, -6}, false},
        {"two triangles in two parts", {0, 0, 0, 1, 0, 0, 0, 0, 1}, true},
        {"a bumpy sheet", sheet, false},
        {"scattered triangles in two parts", scattered, true},
    };
    for (const Case& c : cases) {
        Mesh mesh(c.corners, c.two_parts);
        velkstra::physics_detail::premake_soup_box(mesh.arrays);
        const btBvhTriangleMeshShape shape(&mesh.arrays, true, false);
        btOptimizedBvh bullets;
        // Both builds must get the same bounds, since node boxes are stored as integers quantized
        // against them. The `true` asks for quantized nodes; without it the arrays that tree_text
        // reads would stay empty.
        bullets.build(&mesh.arrays, true, shape.getLocalAabbMin(), shape.getLocalAabbMax());
        const auto quick = velkstra::physics_detail::build_soup_tree(mesh.arrays, shape.getLocalAabbMin(), shape.getLocalAabbMax());
        ASSERT_NE(quick, nullptr) << c.name;
        EXPECT_EQ(tree_text(*quick), tree_text(bullets)) << c.name;
    }
    // A mesh with no parts yields no tree at all, so a caller has to check for null.
    btTriangleIndexVertexArray empty;
    EXPECT_EQ(velkstra::physics_detail::build_soup_tree(empty, btVector3(0, 0, 0), btVector3(1, 1, 1)), nullptr);
}

}  // namespace
