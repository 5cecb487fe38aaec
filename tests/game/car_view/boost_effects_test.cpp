/*
 * Checks that the boost flames and slipstream streaks are built under a car body on first need,
 * then reused, rescaled, moved and hidden. Each test makes its own small scene, calls the update
 * functions with plain numbers and reads the effect node back by name. The last test swaps the
 * shared drawing hooks out and back in, so it needs them installed before it runs.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/scene_tree.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "game/car_view/boost_effects.hpp"
#include "game/vehicles/vehicle_effects.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// Members are initialised in the order written, and each one is made from the one before, so they
// must not be reordered. The scene tree owns the nodes behind both pointers.
struct Car {
    SceneTree tree;
    Node* root = tree.set_current_scene_now(std::make_unique<Node>("Scene"));
    Node3D* body = root->emplace_child<Node3D>("Car");
    Node3D* node(const char* name) const { return dynamic_cast<Node3D*>(body->find_child(name, false)); }
};

}  // namespace

TEST(BoostEffects, BoostFlamesShrinkAwayAndHide) {
    Car car;
    boost_fx::update(*car.body, 0.0);
    EXPECT_EQ(car.node(boost_fx::NODE), nullptr) << "nothing is built for a car that never boosted";
    boost_fx::update(*car.body, 0.09);
    Node3D* fx = car.node(boost_fx::NODE);
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->child_count(), 6);
    EXPECT_TRUE(fx->is_visible());
    // At 0.09 the sine is about -0.730, so the expected length is about 0.877 * 0.5 = 0.438.
    EXPECT_NEAR(fx->scale().z, (0.95 + 0.1 * std::sin(0.09 * 44.0)) * 0.5, 1e-5);
    EXPECT_NEAR(fx->scale().x, 1.0, 1e-6);
    EXPECT_EQ(fx->position().y, 0.0f);
    boost_fx::update(*car.body, 0.0);
    EXPECT_FALSE(fx->is_visible());
    EXPECT_EQ(car.body->child_count(), 1) << "built once, then reused";
    // The meta is set after the flames exist, so the height has to be worked out on update and not
    // just when they are built.
    car.body->set_meta("rig_slot", 0);
    boost_fx::update(*car.body, 1.0);
    EXPECT_NEAR(fx->position().y, 0.18f, 1e-6) << "raised on the truck";
}

TEST(BoostEffects, SlipstreamStreaksShowChargeAndBoost) {
    Car car;
    slipstream_fx::update(*car.body, 0.0, 0.0);
    EXPECT_EQ(car.node(slipstream_fx::NODE), nullptr);
    slipstream_fx::update(*car.body, 0.0, 0.5);
    Node3D* fx = car.node(slipstream_fx::NODE);
    ASSERT_NE(fx, nullptr);
    ASSERT_EQ(fx->child_count(), 3);
    auto* streak = dynamic_cast<MeshInstance3D*>(fx->child(0));
    auto material = std::dynamic_pointer_cast<StandardMaterial3D>(streak->material_override);
    ASSERT_TRUE(material);
    EXPECT_NEAR(material->albedo_color.a, 0.31, 1e-6);
    EXPECT_NEAR(material->albedo_color.b, 1.0, 1e-6);
    EXPECT_NEAR(fx->scale().z, 0.725, 1e-6);
    EXPECT_EQ(fx->position().z, 0.0f);
    slipstream_fx::update(*car.body, 1.5, 0.0);
    // The pointer was fetched before this update, so the material must be changed in place, not
    // replaced.
    EXPECT_NEAR(material->albedo_color.a, 0.65, 1e-6);
    EXPECT_NEAR(material->albedo_color.r, 1.0, 1e-6);
    EXPECT_NEAR(fx->scale().z, 1.8, 1e-6);
    EXPECT_NEAR(fx->position().z, 0.35f, 1e-6) << "towards the rear";
    slipstream_fx::update(*car.body, 0.0, 7.0);
    EXPECT_NEAR(fx->scale().z, 1.0, 1e-6) << "the charge ratio is clamped to 1";
    slipstream_fx::update(*car.body, 0.0, 0.0);
    EXPECT_FALSE(fx->is_visible());
}

TEST(BoostEffects, NothingIsBuiltWhereNoViewDraws) {
    // A headless host installs no drawing: the rules' calls leave the car as it is.
    const BoostLooks drawn = boost_looks();
    set_boost_looks({});
    Car car;
    boost_fx::update(*car.body, 1.0);
    slipstream_fx::update(*car.body, 1.0, 0.5);
    // The hooks outlive this test, so they are put back before the checks.
    set_boost_looks(drawn);
    EXPECT_EQ(car.body->child_count(), 0);
    boost_fx::update(*car.body, 1.0);
    EXPECT_NE(car.node(boost_fx::NODE), nullptr) << "the installed view draws through the same call";
}
