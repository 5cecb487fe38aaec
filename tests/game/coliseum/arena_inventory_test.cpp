// Counting what an arena subtree draws.
#include <gtest/gtest.h>

#include "engine/core/node3d.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/multimesh.hpp"
#include "engine/render/primitive_meshes.hpp"
#include "game/coliseum_view/arena_inventory.hpp"

namespace velkstra::game {
namespace {

// Builds a tree with known counts: two box meshes sharing one material, a node with no mesh, a
// label, a crowd of ten and a multimesh node with nothing in it.
TEST(ArenaInventory, CountsMeshesMaterialsTextsAndInstances) {
    Node3D root("Root");
    auto shared = std::make_shared<StandardMaterial3D>(Color(1, 0, 0));
    shared->cull_mode = CullMode::Disabled;
    auto* a = root.add(std::make_unique<MeshInstance3D>("A", std::make_shared<BoxMesh>(Vector3(1, 1, 1))));
    a->material_override = shared;
    auto* b = root.emplace_child<Node3D>("Holder")->add(std::make_unique<MeshInstance3D>("B", std::make_shared<BoxMesh>(Vector3(2, 1, 1))));
    b->material_override = shared;
    b->cast_shadow = ShadowCasting::Off;
    root.add(std::make_unique<MeshInstance3D>("Empty"));  // no mesh: not counted
    auto* label = root.emplace_child<Label3D>("Gate");
    label->text = "PORTA ÉTÉ";
    auto multi = std::make_shared<MultiMesh>();
    multi->mesh = std::make_shared<BoxMesh>(Vector3(1, 1, 1));
    multi->set_instance_count(10);
    auto* crowd = root.emplace_child<MultiMeshInstance3D>("Crowd");
    crowd->multimesh = multi;
    root.emplace_child<MultiMeshInstance3D>("NoMulti");

    Record r = arena_inventory::measure(&root);
    EXPECT_EQ(r["meshes"], 2);
    // A box has 12 triangles, so the two make 24. The crowd is counted apart, 10 times 12 = 120.
    EXPECT_EQ(r["triangles"], 24);
    EXPECT_EQ(r["shadow_casting_meshes"], 1);
    EXPECT_EQ(r["labels"], 1);
    // Characters are counted, not bytes: PORTA ÉTÉ has 9 characters but takes 11 bytes in UTF-8.
    EXPECT_EQ(r["label_characters"], 9);
    EXPECT_EQ(r["multimeshes"], 1);
    EXPECT_EQ(r["instances"], 10);  // visible count -1: all of them
    EXPECT_EQ(r["multimesh_triangles"], 120);
    // Both nodes hold the same material pointer, so it is listed once.
    EXPECT_EQ(r["unique_mesh_materials"], 1);
    EXPECT_EQ(r["mesh_materials"][0]["double_sided"], true);
    EXPECT_EQ(r["mesh_details"][1]["name"], "B");

    // Once set to 4, the visible count replaces the full instance count. A null root is measured
    // as an empty tree.
    multi->visible_instance_count = 4;
    EXPECT_EQ(arena_inventory::measure(&root)["instances"], 4);
    EXPECT_EQ(arena_inventory::measure(nullptr)["meshes"], 0);
}

}  // namespace
}  // namespace velkstra::game
