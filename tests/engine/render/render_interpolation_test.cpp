#include <gtest/gtest.h>

#include "engine/core/scene_tree.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/render_interpolation.hpp"
#include "engine/render/render_scene.hpp"

using namespace velkstra;

namespace {

// Moves 1 m along x per fixed step, like a body the physics moves.
class Mover : public Node3D {
public:
    Mover() : Node3D("Car") { set_physics_process(true); }

protected:
    void physics_process(double) override { translate({1, 0, 0}); }
};

}  // namespace

TEST(RenderInterpolation, DrawsBetweenTheLastTwoStepsAndResetsOnTeleport) {
    SceneTree tree;
    auto* car = static_cast<Mover*>(tree.set_current_scene_now(std::make_unique<Mover>()));
    auto* body = car->emplace_child<MeshInstance3D>("Body");
    auto& lerp = tree.service<RenderInterpolation>();
    lerp.track(car);

    tree.iteration(SceneTree::PHYSICS_DELTA);        // one step: x 0 -> 1
    tree.iteration(SceneTree::PHYSICS_DELTA * 1.5);  // one more step and half a step left over
    EXPECT_FLOAT_EQ(car->position().x, 2.0f);
    ASSERT_NEAR(tree.physics_interpolation_fraction(), 0.5, 1e-9);
    EXPECT_NEAR(lerp.interpolated(car).origin.x, 1.5f, 1e-5f);
    // A visual below the body follows it.
    const RenderScene scene = RenderScene::collect(tree.root());
    ASSERT_EQ(scene.worlds[0].interpolation_roots.count(body), 1u);
    EXPECT_NEAR((lerp.correction(car) * body->global_transform()).origin.x, 1.5f, 1e-5f);

    // Teleported: with a reset it is drawn where it is; without one its new pose still wins
    // over an interpolation toward a pose it no longer has.
    car->set_position({100, 0, 0});
    EXPECT_NEAR(lerp.interpolated(car).origin.x, 100.0f, 1e-5f);
    tree.step_physics(1);
    lerp.reset(car);
    EXPECT_NEAR(lerp.interpolated(car).origin.x, 101.0f, 1e-5f);

    lerp.untrack(car);
    EXPECT_FALSE(lerp.is_tracked(car));
    EXPECT_EQ(RenderScene::collect(tree.root()).worlds[0].interpolation_roots.size(), 0u);
}
