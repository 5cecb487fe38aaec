// The looks a view puts on a Fugitif round's bodies: an undressed truck draws nothing, a dressed
// one wears its pilot's card and animates its lamps; the colliders are the same either way.
#include <gtest/gtest.h>

#include "engine/core/scene_tree.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "game/fugitif/truck_rig.hpp"
#include "game/fugitif_view/fugitif_looks.hpp"
#include "game/fugitif_view/truck_cosmetics.hpp"
#include "game/car_view/cartoon_models.hpp"
#include "game/world_view/mesh_kit.hpp"

namespace velkstra::game {
namespace {

int count_drawn(Node& n) {
    int here = dynamic_cast<MeshInstance3D*>(&n) || dynamic_cast<Label3D*>(&n) ? 1 : 0;
    for (const auto& c : n.children()) here += count_drawn(*c);
    return here;
}

float lamp_energy(const TruckRig& rig) {
    const Record ids = rig.tractor->get_meta("brake_lights");
    auto* lamp = dynamic_cast<MeshInstance3D*>(Object::from_id(ObjectId{ids[0].get<std::uint64_t>()}));
    auto* m = lamp ? dynamic_cast<StandardMaterial3D*>(lamp->get_active_material(0).get()) : nullptr;
    return m ? m->emission_energy_multiplier : -1.0f;
}

// Undressed (the server, diagnostic runs) the rig draws nothing at all; dressed, it carries the
// cartoon models in the card's look, the same colliders, and lights its lamps as it brakes.
TEST(FugitifLooks, OnlyADressedRigIsDrawnAndItWearsTheCard) {
    SceneTree tree;
    Node* root = tree.set_current_scene_now(std::make_unique<Node3D>("Scene"));
    MeshKit models;
    const Record card{{"name", "Léa"}, {"paint", "blue"}, {"marking", "number"}, {"number", 7}};
    TruckRig* headless = root->emplace_child<TruckRig>("Rig0");
    headless->build(0, Transform3D());
    TruckRig* drawn = root->emplace_child<TruckRig>("Rig1");
    drawn->build(1, Transform3D::from_origin(Vector3(20, 0, 0)));
    fugitif_looks::dress_truck(*drawn, models, card);

    EXPECT_EQ(count_drawn(*headless), 0);
    EXPECT_EQ(headless->looks(), nullptr);
    EXPECT_TRUE(fugitif_looks::dressed_wheels(*headless).empty());
    EXPECT_EQ(headless->tractor->shape_nodes().size(), drawn->tractor->shape_nodes().size());
    EXPECT_EQ(headless->trailer->shape_nodes().size(), drawn->trailer->shape_nodes().size());

    auto* cab = drawn->tractor->find_child_as<Node3D>(cartoon_models::TRACTOR_ROOT, false);
    auto* platform = drawn->trailer->find_child_as<Node3D>(cartoon_models::TRAILER_ROOT, false);
    ASSERT_NE(cab, nullptr);
    ASSERT_NE(platform, nullptr);
    const std::vector<Node3D*> wheels = fugitif_looks::dressed_wheels(*drawn);
    ASSERT_EQ(wheels.size(), 8u);
    for (Node3D* wheel : wheels) EXPECT_NE(wheel->find_child("Roll", false), nullptr) << wheel->name();
    auto* label = drawn->tractor->find_child_as<Label3D>("DriverLabel", false);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "P2 · Léa");
    auto* headboard = platform->find_child_as<MeshInstance3D>("Acier_sombre");
    ASSERT_NE(headboard, nullptr);
    const auto* paint = dynamic_cast<const ShaderMaterial*>(headboard->get_active_material(0).get());
    ASSERT_NE(paint, nullptr) << "the card's look is on the truck";
    EXPECT_EQ(paint->shader, truck_cosmetics::PAINT_SHADER);

    ASSERT_FALSE(drawn->tractor->get_meta("brake_lights").empty());
    EXPECT_FLOAT_EQ(lamp_energy(*drawn), cartoon_models::LAMP_REST_ENERGY);
    drawn->brake_visual = true;
    drawn->update_visuals(0.0);
    EXPECT_FLOAT_EQ(lamp_energy(*drawn), 2.0f);
    drawn->brake_visual = false;
    drawn->update_visuals(0.0);
    EXPECT_FLOAT_EQ(lamp_energy(*drawn), cartoon_models::LAMP_REST_ENERGY);
}

}  // namespace
}  // namespace velkstra::game
