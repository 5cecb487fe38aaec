#include "game/world_view/mesh_kit.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/collision_object3d.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/primitive_meshes.hpp"
#include "game/models/solid_kit.hpp"

namespace velkstra::game {
namespace {

const Color RED(0.8f, 0.1f, 0.1f);

TEST(MeshKit, EqualLooksShareOneMaterialAndVariantsDoNot) {
    MeshKit f;
    EXPECT_EQ(f.mat(RED, 0, 0.65), f.mat(RED, 0, 0.65));
    EXPECT_NE(f.mat(RED, 0, 0.65), f.mat(RED, 0, 0.5));
    EXPECT_NE(f.mat(RED, 0, 0.65), f.mat(RED, 0, 0.65, true));
    EXPECT_EQ(f.textured(RED, 6, 0.1), f.textured(RED, 6, 0.1));

    Node3D root;
    auto roughness = [&](double metal) {
        auto m = std::dynamic_pointer_cast<StandardMaterial3D>(f.box(&root, {1, 1, 1}, {}, RED, metal)->material_override);
        return m ? m->roughness : -1.0f;
    };
    EXPECT_FLOAT_EQ(roughness(0.0), 0.72f);
    EXPECT_FLOAT_EQ(roughness(0.2), 0.4f);

    // A quad draws with its own copy: the cached material keeps back-face culling.
    MeshInstance3D* q = f.quad(&root, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, RED);
    EXPECT_NE(q->material_override, f.mat(RED, 0, 0.28));
    EXPECT_EQ(q->material_override->cull_mode, CullMode::Disabled);
    EXPECT_EQ(f.mat(RED, 0, 0.28)->cull_mode, CullMode::Back);
}

TEST(MeshKit, MaterialsAreSharedByKeyAndAGlowEmits) {
    MeshKit factory;
    const Color red(1, 0, 0);
    EXPECT_EQ(factory.mat(red), factory.mat(red));
    EXPECT_NE(factory.mat(red), factory.mat(red, 0.0, 0.4));
    EXPECT_NE(factory.mat(red), factory.mat(red, 0.0, 0.65, true));
    const auto glowing = std::dynamic_pointer_cast<StandardMaterial3D>(factory.mat(red, 0.0, 0.65, true));
    ASSERT_TRUE(glowing);
    EXPECT_TRUE(glowing->emission_enabled);
    EXPECT_EQ(factory.material_count(), 3u);
}

// The kit draws only: a rod on a collision body stays a mesh, placed along its axis, and the
// body gains no collider (the solids are the builders').
TEST(MeshKit, RodIsAMeshAlongItsAxisAndNeverACollider) {
    MeshKit f;
    StaticBody3D body;
    f.rod(&body, {0, 0, 0}, {0, 0, 2}, 0.1, RED);
    EXPECT_TRUE(body.shape_nodes().empty());
    ASSERT_EQ(body.child_count(), 1);
    auto* mesh = dynamic_cast<MeshInstance3D*>(body.child(0));
    ASSERT_NE(mesh, nullptr);
    EXPECT_NEAR(std::abs(mesh->transform().basis.y().z), 1.0f, 1e-5);
    EXPECT_NEAR(mesh->transform().origin.z, 1.0f, 1e-5);
    EXPECT_NEAR(mesh->mesh->aabb().size.y, 2.0f, 1e-5);
}

// A hull cut from cylinder_points is the drawn cylinder's: the same corners in the same order,
// for any sides (a count under three draws three).
TEST(MeshKit, CylinderPointsAreTheDrawnCylindersCorners) {
    const Transform3D place(Basis::from_yaw(0.7f), Vector3(3, 1, -2));
    for (int sides : {1, 3, 8, 20}) {
        const CylinderMesh drawn(0.4f, 1.3f, 2.5f, sides);
        EXPECT_EQ(cylinder_points(0.4f, 1.3f, 2.5f, sides, place), mesh_points(drawn, place)) << sides << " sides";
    }
}

TEST(MeshKit, MergeJoinsSameMaterialAndKindOnly) {
    MeshKit f;
    Node3D root;
    f.box(&root, {1, 1, 1}, {0, 0, 0}, RED);
    f.box(&root, {2, 1, 1}, {5, 0, 0}, RED);
    f.cylinder(&root, 0.5, 1, {9, 0, 0}, RED);  // same colour, other kind: kept apart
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
    EXPECT_EQ(merged->mesh->triangle_count(), 36u);
    // The members' places survive: the box that stood in the holder at y = 3 reaches y = 3.5.
    EXPECT_NEAR(merged->mesh->aabb().end().y, 3.5f, 1e-4);
    EXPECT_NEAR(merged->mesh->aabb().end().x, 6.0f, 1e-4);
}

// Folding plain colours: boxes that differ only in colour become one vertex-coloured mesh that
// paints each member its own colour; a glowing box and a box of other roughness stay apart.
TEST(MeshKit, FoldingPlainColoursPaintsEachMemberInOneMesh) {
    MeshKit f;
    Node3D root;
    const Color blue(0.1f, 0.2f, 0.9f);
    f.box(&root, {1, 1, 1}, {0, 0, 0}, RED);
    f.box(&root, {1, 1, 1}, {5, 0, 0}, blue);
    f.box(&root, {1, 1, 1}, {9, 0, 0}, blue);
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
    EXPECT_EQ(material->albedo_color, Color(1, 1, 1, 1));
    const SurfaceArrays& arrays = *merged->mesh->surface_arrays(0);
    ASSERT_EQ(arrays.colors.size(), arrays.vertices.size());
    for (std::size_t v = 0; v < arrays.vertices.size(); ++v)
        EXPECT_EQ(arrays.colors[v], arrays.vertices[v].x < 2.0f ? RED : blue) << "vertex " << v;
}

}  // namespace
}  // namespace velkstra::game
