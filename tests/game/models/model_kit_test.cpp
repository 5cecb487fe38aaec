/*
 * Checks how ModelKit shares materials between parts and how merge_static_meshes folds many small
 * meshes into few. Each test builds its own kit and hangs parts under a local node, then reads
 * back the nodes, materials and vertex arrays that result. The kit's material cache is the shared
 * state behind most expectations: parts can be merged because equal looks yield the same material
 * object.
 */
#include "game/models/model_kit.hpp"

#include <gtest/gtest.h>

#include "engine/physics/collision_object3d.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/primitive_meshes.hpp"

namespace velkstra::game {
namespace {

const Color RED(0.8f, 0.1f, 0.1f);

TEST(WorldModelFactory, EqualLooksShareOneMaterialAndVariantsDoNot) {
    ModelKit f;
    // The comparison is between pointers, so it proves one shared object and not merely equal
    // settings.
    EXPECT_EQ(f.mat(RED, 0, 0.65), f.mat(RED, 0, 0.65));
    EXPECT_NE(f.mat(RED, 0, 0.65), f.mat(RED, 0, 0.5));
    EXPECT_NE(f.mat(RED, 0, 0.65), f.mat(RED, 0, 0.65, true));
    EXPECT_EQ(f.textured(RED, 6, 0.1), f.textured(RED, 6, 0.1));

    Node3D root;
    auto roughness = [&](double metal) {
        // A missing or different material gives -1, which fails the checks below instead of
        // dereferencing null.
        auto m = std::dynamic_pointer_cast<StandardMaterial3D>(f.box(&root, {1, 1, 1}, {}, RED, metal)->material_override);
        return m ? m->roughness : -1.0f;
    };
    // The calls name no roughness, so the kit derives it from the metal value: 0 gives 0.72 and
    // 0.2 gives 0.4.
    EXPECT_FLOAT_EQ(roughness(0.0), 0.72f);
    EXPECT_FLOAT_EQ(roughness(0.2), 0.4f);

    // A quad draws with its own copy: the cached material keeps back-face culling.
    MeshInstance3D* q = f.quad(&root, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, RED);
    EXPECT_NE(q->material_override, f.mat(RED, 0, 0.28));
    EXPECT_EQ(q->material_override->cull_mode, CullMode::Disabled);
    // Asking the cache again after the quad was built shows that its disabled culling did not leak
    // into the shared material.
    EXPECT_EQ(f.mat(RED, 0, 0.28)->cull_mode, CullMode::Back);
}

TEST(WorldModelFactory, RodWithCollisionAddsACapsuleAlongItsAxisOnlyOnABody) {
    ModelKit f;
    StaticBody3D body;
    f.rod(&body, {0, 0, 0}, {0, 0, 2}, 0.1, RED, true);
    auto shapes = body.shape_nodes();
    ASSERT_EQ(shapes.size(), 1u);
    auto capsule = std::dynamic_pointer_cast<CapsuleShape3D>(shapes[0]->shape());
    ASSERT_TRUE(capsule);
    // The rounded ends reach past the rod: length 2 plus twice the radius 0.1 makes 2.2.
    EXPECT_NEAR(capsule->height(), 2.2f, 1e-5);
    // A capsule's long axis is its local y. Either direction along z is fine, hence the absolute
    // value.
    const Vector3 axis = shapes[0]->transform().basis.y();
    EXPECT_NEAR(std::abs(axis.z), 1.0f, 1e-5);
    EXPECT_NEAR(shapes[0]->transform().origin.z, 1.0f, 1e-5);

    Node3D plain;
    f.rod(&plain, {0, 0, 0}, {0, 0, 2}, 0.1, RED, true);
    EXPECT_EQ(plain.child_count(), 1);  // the mesh alone
}

TEST(WorldModelFactory, MergeJoinsSameMaterialAndKindOnly) {
    ModelKit f;
    Node3D root;
    f.box(&root, {1, 1, 1}, {0, 0, 0}, RED);
    f.box(&root, {2, 1, 1}, {5, 0, 0}, RED);
    f.cylinder(&root, 0.5, 1, {9, 0, 0}, RED);  // same colour, other kind: kept apart
    // Both surfaces use the same material as the boxes, so only the surface count can keep this
    // mesh out of the merge.
    auto two = std::make_shared<Mesh>();
    SurfaceArrays tri;
    tri.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    two->add_surface_from_arrays(PrimitiveType::Triangles, tri, f.mat(RED));
    two->add_surface_from_arrays(PrimitiveType::Triangles, tri, f.mat(RED));
    f.shape(&root, two, {}, nullptr)->set_name("TwoSurfaces");
    Node3D* holder = root.emplace_child<Node3D>("Holder");
    f.box(holder, {1, 1, 1}, {0, 3, 0}, RED);

    Node3D flat_root;
    Node3D* flat_holder = flat_root.emplace_child<Node3D>("Holder");
    f.box(flat_holder, {1, 1, 1}, {}, RED);
    f.box(flat_holder, {1, 1, 1}, {}, RED);
    EXPECT_EQ(merge_static_meshes(&flat_root, false), 0);  // grandchildren untouched
    EXPECT_EQ(flat_holder->child_count(), 2);

    // The count is of merged meshes built, not of members: three boxes, one of them inside the
    // holder, become one.
    EXPECT_EQ(merge_static_meshes(&root), 1);
    int meshes = 0;
    MeshInstance3D* merged = nullptr;
    for (const auto& c : root.children())
        if (auto* mi = dynamic_cast<MeshInstance3D*>(c.get())) {
            ++meshes;
            if (mi->name() == "MergedMesh") merged = mi;
        }
    EXPECT_EQ(meshes, 3);  // merged boxes, the cylinder, the two-surface mesh
    EXPECT_EQ(holder->child_count(), 0);
    ASSERT_NE(merged, nullptr);
    // Three boxes of 12 triangles each.
    EXPECT_EQ(merged->mesh->triangle_count(), 36u);
    // The members' places survive: the box that stood in the holder at y = 3 reaches y = 3.5.
    EXPECT_NEAR(merged->mesh->aabb().end().y, 3.5f, 1e-4);
    // The box 2 wide centred at x = 5 ends at 6.
    EXPECT_NEAR(merged->mesh->aabb().end().x, 6.0f, 1e-4);
}

// Folding plain colours: boxes that differ only in colour become one vertex-coloured mesh that
// paints each member its own colour; a glowing box and a box of other roughness stay apart.
TEST(WorldModelFactory, FoldingPlainColoursPaintsEachMemberInOneMesh) {
    ModelKit f;
    Node3D root;
    const Color blue(0.1f, 0.2f, 0.9f);
    f.box(&root, {1, 1, 1}, {0, 0, 0}, RED);
    f.box(&root, {1, 1, 1}, {5, 0, 0}, blue);
    f.box(&root, {1, 1, 1}, {9, 0, 0}, blue);
    // Its roughness equals the 0.72 a plain box gets, so the glow alone sets it apart.
    f.shape(&root, std::make_shared<BoxMesh>(Vector3(1, 1, 1)), {12, 0, 0}, f.mat(RED, 0, 0.72, true));
    f.shape(&root, std::make_shared<BoxMesh>(Vector3(1, 1, 1)), {15, 0, 0}, f.mat(RED, 0, 0.2));
    EXPECT_EQ(merge_static_meshes(&root, StaticMerge{true, true}), 1);
    MeshInstance3D* merged = nullptr;
    int meshes = 0;
    for (const auto& c : root.children())
        if (auto* mi = dynamic_cast<MeshInstance3D*>(c.get())) {
            ++meshes;
            if (mi->name() == "MergedMesh") merged = mi;
        }
    EXPECT_EQ(meshes, 3);  // the folded three, the glowing box, the smoother box
    ASSERT_NE(merged, nullptr);
    const auto* material = dynamic_cast<const StandardMaterial3D*>(merged->mesh->surface_get_material(0).get());
    ASSERT_NE(material, nullptr);
    EXPECT_TRUE(material->vertex_color_use_as_albedo);
    // White leaves the vertex colours unchanged when the two are multiplied.
    EXPECT_EQ(material->albedo_color, Color(1, 1, 1, 1));
    const SurfaceArrays& arrays = *merged->mesh->surface_arrays(0);
    ASSERT_EQ(arrays.colors.size(), arrays.vertices.size());
    // The red box ends at x = 0.5 and the first blue one starts at 4.5, so 2 separates them.
    for (std::size_t v = 0; v < arrays.vertices.size(); ++v)
        EXPECT_EQ(arrays.colors[v], arrays.vertices[v].x < 2.0f ? RED : blue) << "vertex " << v;
}

}  // namespace
}  // namespace velkstra::game
