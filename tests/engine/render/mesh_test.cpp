/*
 * Checks the rules that surface arrays and the built-in shapes keep. A bare valid triangle is the
 * starting point for the refusal and merging tests, while a winding helper compares the index
 * order of the shapes with their normals. A surface is either accepted, with its index returned
 * and the revision raised, or refused with nothing added to the mesh. The remaining tests cover
 * normal generation, and the bounds, triangle counts and parameter changes of the shapes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/mesh.hpp"
#include "engine/render/primitive_meshes.hpp"

using namespace velkstra;

namespace {

// Counter-clockwise seen from +z: (1, 0, 0) × (0, 1, 0) = (0, 0, 1), the normal the append test
// gives it. The other arrays stay empty, which is valid.
SurfaceArrays triangle() {
    SurfaceArrays a;
    a.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    return a;
}

// Every triangle's winding agrees with its stored normals (counter-clockwise from the front).
void expect_outward_winding(const Mesh& mesh) {
    const SurfaceArrays a = mesh.surface_get_arrays(0);
    // Written as k + 2 < size because size() - 2 would wrap round to a huge number on an empty
    // index list. A mesh without indices passes with nothing checked.
    for (std::size_t k = 0; k + 2 < a.indices.size(); k += 3) {
        const Vector3 p0 = a.vertices[a.indices[k]], p1 = a.vertices[a.indices[k + 1]], p2 = a.vertices[a.indices[k + 2]];
        const Vector3 face = (p1 - p0).cross(p2 - p0);
        if (face.length() < 1e-6f) continue;  // pole triangles of a lathe
        // Only the sign of the dot product matters, so the sum needs no normalising. For
        // triangle() with +z normals, face is (0, 0, 1) and n is (0, 0, 3), giving 3; swapping two
        // indices gives −3.
        const Vector3 n = a.normals[a.indices[k]] + a.normals[a.indices[k + 1]] + a.normals[a.indices[k + 2]];
        EXPECT_GT(face.dot(n), 0.0f) << mesh.kind() << " triangle " << k / 3;
    }
}

}  // namespace

TEST(Mesh, RefusesSurfacesWhoseArraysDisagree) {
    struct Case {
        const char* name;
        void (*damage)(SurfaceArrays&);
    };
    // Arrays that are present need exactly one entry per vertex, so four colours for three
    // vertices are as wrong as one normal. Index 3 is the first one out of range.
    const Case cases[] = {
        {"no vertices", [](SurfaceArrays& a) { a.vertices.clear(); }},
        {"short normals", [](SurfaceArrays& a) { a.normals = {{0, 0, 1}}; }},
        {"long colours", [](SurfaceArrays& a) { a.colors.assign(4, Color()); }},
        {"short uvs", [](SurfaceArrays& a) { a.uvs = {{0, 0}, {1, 1}}; }},
        {"index out of range", [](SurfaceArrays& a) { a.indices = {0, 1, 3}; }},
        {"non-finite vertex", [](SurfaceArrays& a) { a.vertices[1].x = NAN; }},
    };
    for (const Case& c : cases) {
        // A new mesh for each case, so a count of 0 shows that this very refusal left nothing
        // behind.
        Mesh mesh;
        SurfaceArrays a = triangle();
        c.damage(a);
        EXPECT_EQ(mesh.add_surface_from_arrays(PrimitiveType::Triangles, a), -1) << c.name;
        EXPECT_EQ(mesh.surface_count(), 0) << c.name;
    }
    Mesh mesh;
    const std::uint64_t before = mesh.revision();
    // The undamaged triangle is accepted, so the refusals above come from the damage. The result
    // is the new surface's index, with -1 kept for refusal.
    EXPECT_EQ(mesh.add_surface_from_arrays(PrimitiveType::Triangles, triangle()), 0);
    EXPECT_GT(mesh.revision(), before) << "the backend re-uploads after a change";
    EXPECT_TRUE(mesh.surface_get_arrays(5).vertices.empty()) << "bad index reads back empty arrays";
}

TEST(Mesh, GeneratedNormalsAreSmoothOnSharedVerticesAndFlatOtherwise) {
    // Two triangles folded along the x axis: one in the xz plane, one in the xy plane.
    SurfaceArrays shared;
    shared.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}};
    shared.indices = {0, 1, 2, 0, 1, 3};
    shared.generate_normals();
    EXPECT_TRUE(shared.normals[2].is_equal_approx({0, 1, 0}, 1e-5f));
    EXPECT_TRUE(shared.normals[3].is_equal_approx({0, 0, 1}, 1e-5f));
    const float h = std::sqrt(0.5f);
    // The face normals are (0, 1, 0) and (0, 0, 1), and their sum (0, 1, 1) normalises to (0, h,
    // h). Both triangles have area 0.5, so weighting by area would give the same answer.
    EXPECT_TRUE(shared.normals[0].is_equal_approx({0, h, h}, 1e-5f)) << "shared edge: the mean of both faces";

    SurfaceArrays flat;
    // Without indices each run of three vertices is a triangle. Vertices 3 and 4 repeat the
    // positions of 0 and 1 but must not be smoothed with them.
    flat.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, -1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    flat.generate_normals();
    EXPECT_TRUE(flat.normals[0].is_equal_approx({0, 1, 0}, 1e-5f));
    EXPECT_TRUE(flat.normals[3].is_equal_approx({0, 0, 1}, 1e-5f));
}

TEST(Mesh, AppendMovesVerticesTurnsNormalsAndFillsMissingArrays) {
    SurfaceArrays merged;
    SurfaceArrays coloured = triangle();
    coloured.normals.assign(3, {0, 0, 1});
    coloured.colors.assign(3, Color(1, 0, 0));
    coloured.indices = {0, 1, 2};
    merged.append(coloured, Transform3D());
    // The second piece: no colours, no indices; turned a quarter about y and moved 10 m along x,
    // then stretched ×2 along x (normals must stay unit length and perpendicular).
    SurfaceArrays plain = triangle();
    plain.normals.assign(3, {0, 0, 1});
    const Transform3D t(Basis(Vector3::up(), static_cast<float>(M_PI / 2)).scaled({2, 1, 1}), {10, 0, 0});
    merged.append(plain, t);

    ASSERT_TRUE(merged.valid());
    ASSERT_EQ(merged.vertices.size(), 6u);
    // The second piece has no indices, so append has to make up 0, 1, 2 for it and shift them by
    // the three vertices already there.
    EXPECT_EQ(merged.indices, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(merged.vertices[4].is_equal_approx(t.xform({1, 0, 0}), 1e-5f));
    EXPECT_TRUE(merged.normals[3].is_equal_approx({2, 0, 0}, 1e-5f) || merged.normals[3].is_equal_approx({1, 0, 0}, 1e-5f));
    // The turn takes +z to +x and the stretch leaves it on that axis. The direction check above
    // also accepts (2, 0, 0); this line is what requires unit length.
    EXPECT_NEAR(merged.normals[3].length(), 1.0f, 1e-5f);
    EXPECT_EQ(merged.colors.size(), 6u);
    EXPECT_EQ(merged.colors[4], Color(1, 1, 1, 1)) << "a piece without colours appends white";
    EXPECT_EQ(merged.colors[1], Color(1, 0, 0));
}

TEST(PrimitiveMeshes, SizesKindsAndWinding) {
    struct Case {
        std::shared_ptr<Mesh> mesh;
        const char* kind;
        Vector3 size;
    };
    // The cylinders have 20 and 16 segments, multiples of four, so a ring that starts on one axis
    // has vertices on both and fills its full diameter. With 10, the other axis would reach only
    // sin 72° ≈ 0.951 of the radius. The capsule's height of 3 includes its round ends.
    const Case cases[] = {
        {std::make_shared<BoxMesh>(Vector3(2, 3, 4)), "box", {2, 3, 4}},
        {std::make_shared<CylinderMesh>(0.5f, 0.5f, 2.0f, 20), "cylinder", {1, 2, 1}},
        {std::make_shared<CylinderMesh>(0.0f, 1.0f, 1.0f, 16), "cylinder", {2, 1, 2}},
        {std::make_shared<SphereMesh>(1.0f, 2.0f), "sphere", {2, 2, 2}},
        {std::make_shared<CapsuleMesh>(0.5f, 3.0f), "capsule", {1, 3, 1}},
        {std::make_shared<PlaneMesh>(Vector2(4, 6)), "plane", {4, 0, 6}},
        {std::make_shared<QuadMesh>(Vector2(2, 1)), "quad", {2, 1, 0}},
        {std::make_shared<PrismMesh>(Vector3(2, 1, 3)), "prism", {2, 1, 3}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.mesh->kind(), c.kind);
        // The winding helper reads surface 0, so this has to hold before it is called.
        ASSERT_EQ(c.mesh->surface_count(), 1) << c.kind;
        const AABB box = c.mesh->aabb();
        EXPECT_TRUE(box.size.is_equal_approx(c.size, 1e-3f)) << c.kind;
        EXPECT_TRUE(box.center().is_equal_approx({0, 0, 0}, 1e-3f)) << c.kind << " is centred";
        expect_outward_winding(*c.mesh);
    }
    EXPECT_EQ(BoxMesh().triangle_count(), 12u);
    // Ten segments give 10 × 2 triangles round the side and 10 for each of the two ends, 40 in
    // all.
    EXPECT_EQ(CylinderMesh(0.5f, 0.5f, 1.0f, 10, 1).triangle_count(), 10u * 2u + 10u * 2u);
}

TEST(PrimitiveMeshes, ChangingAParameterKeepsTheMaterialAndBumpsTheRevision) {
    BoxMesh box;
    auto m = std::make_shared<StandardMaterial3D>();
    box.surface_set_material(0, m);
    // Read after the material is set, so a bump from that call cannot pass for one from set_size.
    const std::uint64_t before = box.revision();
    box.set_size({1, 5, 1});
    EXPECT_GT(box.revision(), before);
    EXPECT_EQ(box.surface_get_material(0), m);
    EXPECT_NEAR(box.aabb().size.y, 5.0f, 1e-6f);
}
