// The colliders cut from solid_shapes must be the colliders of the drawn primitives: the same
// corners in the same order (a hull or a face list built from either is the same shape).
#include <gtest/gtest.h>

#include <functional>

#include "engine/render/primitive_meshes.hpp"
#include "game/world/solid_shapes.hpp"

namespace velkstra::game {
namespace {

// Both shapes are held as functions, so each pair is built only when the loop reaches its case.
struct ShapeCase {
    const char* name;
    std::function<RouteMesh()> solid;
    std::function<MeshRef()> drawn;
};

TEST(SolidShapes, LayOutTheCornersUvsAndTrianglesOfTheDrawnPrimitives) {
    const ShapeCase cases[] = {
        {"box", [] { return solid_shapes::box({0.3f, 5.3f, 11}); }, [] { return std::make_shared<BoxMesh>(Vector3(0.3f, 5.3f, 11)); }},
        {"cylinder", [] { return solid_shapes::cylinder(0.2f, 0.2f, 3.1f, 7); },
         [] { return std::make_shared<CylinderMesh>(0.2f, 0.2f, 3.1f, 7); }},
        {"banded frustum", [] { return solid_shapes::cylinder(3.1f, 4.6f, 12.5f, 14, 7); },
         [] { return std::make_shared<CylinderMesh>(3.1f, 4.6f, 12.5f, 14, 7); }},
        {"cone", [] { return solid_shapes::cylinder(0, 1.5f, 2, 9); }, [] { return std::make_shared<CylinderMesh>(0.0f, 1.5f, 2.0f, 9); }},
        {"squashed sphere", [] { return solid_shapes::sphere(0.7f, 0.91f, 6, 3); },
         [] { return std::make_shared<SphereMesh>(0.7f, 0.91f, 6, 3); }},
        {"tall sphere", [] { return solid_shapes::sphere(1, 2, 24, 8); }, [] { return std::make_shared<SphereMesh>(1.0f, 2.0f, 24, 8); }},
    };
    for (const ShapeCase& sc : cases) {
        const RouteMesh solid = sc.solid();
        const MeshRef drawn = sc.drawn();
        ASSERT_EQ(drawn->surface_count(), 1) << sc.name;
        const SurfaceArrays* a = drawn->surface_arrays(0);
        // Stops the test on a mismatch, because the loop below uses the drawn mesh's corner count
        // to index the solid's arrays.
        ASSERT_EQ(solid.vertices.size(), a->vertices.size()) << sc.name;
        for (std::size_t i = 0; i < a->vertices.size(); ++i) {
            // Corners are compared exactly, without a tolerance, so solid_shapes has to arrive at
            // the very same floats as the primitive and not merely at close ones.
            EXPECT_EQ(solid.vertices[i], a->vertices[i]) << sc.name << " corner " << i;
            EXPECT_EQ(solid.uvs[i], a->uvs[i]) << sc.name << " uv " << i;
        }
        EXPECT_EQ(solid.indices, a->indices) << sc.name;
        // The scale is applied first, then the yaw, then the offset. As the scale differs between
        // x and z, applying scale and yaw in the wrong order would move the corners and show up
        // below.
        const Transform3D t(Basis::from_yaw(0.7) * Basis::from_scale(Vector3(2, 1, 3)), Vector3(4, -1, 9));
        const std::vector<Vector3> faces = solid_shapes::faces(solid, t);
        ASSERT_EQ(faces.size(), a->indices.size()) << sc.name;
        // The face list has no indices of its own: it holds three transformed corners per triangle
        // in index order. With indices 0, 1, 2, 0, 2, 3 it has six entries, and entry 3 is corner
        // 0 again.
        for (std::size_t i = 0; i < faces.size(); ++i) EXPECT_EQ(faces[i], t.xform(a->vertices[a->indices[i]])) << sc.name << i;
    }
}

}  // namespace
}  // namespace velkstra::game
