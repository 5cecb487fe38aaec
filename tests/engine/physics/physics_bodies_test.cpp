/*
 * Steps small scenes through the physics world and checks how bodies and six-degree joints behave
 * over time. Each test builds its own PhysicsScene, whose helpers hand back raw pointers to nodes
 * the scene owns, then changes nodes, calls steps(n) and reads the results. Steps last 1/60 s, so
 * step counts translate directly into seconds and expected distances. Gravity is zeroed where it
 * would blur the quantity under test. The joint tests also remove nodes, once between steps and
 * once from inside a running step through a body's integrate_forces hook.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "engine/physics/animatable_body3d.hpp"
#include "engine/physics/generic6dof_joint3d.hpp"
#include "tests/engine/physics/physics_scene.hpp"

using namespace velkstra;
using velkstra::test_support::PhysicsScene;

TEST(PhysicsBodies, AnimatableBodyReportsTheVelocityItsMovesImply) {
    PhysicsScene s;
    auto* platform = s.box<AnimatableBody3D>({2, 0.2f, 2}, {0, 0, 0}, 0, "Platform");
    EXPECT_EQ(platform->linear_velocity(), Vector3());
    const float dt = 1.0f / 60.0f;
    for (int i = 0; i < 10; ++i) {
        // Each step shifts the platform by 2/60 m in x and −1/60 m in z; divided by the step time,
        // that gives the (2, 0, −1) m/s expected below. The platform also turns about 0.083 rad
        // over the loop, so moves taken along its own turned axes would miss the tolerance.
        platform->translate({2.0f * dt, 0, -1.0f * dt});
        platform->rotate_y(0.5f * dt);
        s.steps(1);
    }
    EXPECT_TRUE(platform->linear_velocity().is_equal_approx({2, 0, -1}, 1e-3f));
    EXPECT_NEAR(platform->angular_velocity().y, 0.5f, 1e-3f);
    s.steps(1);  // not moved in this step
    EXPECT_TRUE(platform->linear_velocity().is_equal_approx({}, 1e-5f));
}

TEST(PhysicsBodies, FreezeHoldsABodyAndReleasingItLetsItFall) {
    for (const auto mode : {RigidBody3D::FreezeMode::Static, RigidBody3D::FreezeMode::Kinematic}) {
        PhysicsScene s;
        auto* body = s.box({1, 1, 1}, {0, 10, 0}, 3.0f);
        body->set_freeze_mode(mode);
        body->set_freeze_enabled(true);
        s.steps(30);
        // Held for 30 steps; a falling body would have dropped about 1.2 m by now.
        EXPECT_FLOAT_EQ(body->global_position().y, 10.0f);
        EXPECT_NE(body->physics_mode(), CollisionObject3D::Mode::Rigid);
        // 100 N·s on 3 kg would give 33 m/s upward, so if the impulse were merely stored until
        // release, both checks below would fail.
        body->apply_central_impulse({0, 100, 0});  // ignored while frozen
        body->set_freeze_enabled(false);
        s.steps(30);
        // Half a second of free fall: about 9.8 × 0.5 = 4.9 m/s and 1.2 m down, to y 8.8.
        EXPECT_LT(body->global_position().y, 9.0f);
        EXPECT_LT(body->linear_velocity().y, -4.0f);
    }
}

// A frozen body (a replica placed where its original is) reads back the velocity it was given,
// without moving by it; released, it is simulated from its live state again.
TEST(PhysicsBodies, AFrozenBodyReadsBackTheVelocityItWasGivenWithoutMovingByIt) {
    PhysicsScene s;
    s.world.set_gravity({});
    auto* body = s.box({1, 1, 1}, {0, 0, 0}, 3.0f);
    body->set_freeze_mode(RigidBody3D::FreezeMode::Kinematic);
    body->set_freeze_enabled(true);
    s.steps(1);
    body->set_linear_velocity({14, 0, 0});
    body->set_angular_velocity({0, 2, 0});
    // Ten steps at 14 m/s would carry the body about 2.3 m if the solver applied the velocity.
    s.steps(10);
    EXPECT_TRUE(body->linear_velocity().is_equal_approx({14, 0, 0}));
    EXPECT_TRUE(body->angular_velocity().is_equal_approx({0, 2, 0}));
    EXPECT_TRUE(body->global_position().is_equal_approx({0, 0, 0})) << "the solver does not move it";
    body->set_freeze_enabled(false);
    body->set_linear_velocity({0, 0, 3});
    s.steps(30);
    EXPECT_TRUE(body->linear_velocity().is_equal_approx({0, 0, 3}, 1e-3f));
    // 30 steps at 3 m/s cover 1.5 m.
    EXPECT_GT(body->global_position().z, 1.0f);
}

TEST(PhysicsBodies, ARestingBodySleepsUnlessItMayNot) {
    for (const bool can_sleep : {true, false}) {
        PhysicsScene s;
        s.ground();
        auto* body = s.box({1, 1, 1}, {0, 0.5f, 0}, 3.0f);
        body->set_can_sleep(can_sleep);
        s.steps(120);
        // The loop value doubles as the expected result: asleep if allowed, awake if not.
        EXPECT_EQ(body->is_sleeping(), can_sleep);
        if (can_sleep) {
            body->apply_central_impulse({0, 10, 0});
            // Checked with no step in between, so the impulse itself has to wake the body.
            EXPECT_FALSE(body->is_sleeping()) << "an impulse wakes it";
        }
    }
}

TEST(PhysicsBodies, CentreOfMassAndInertiaComeFromTheShapes) {
    PhysicsScene s;
    s.world.set_gravity({});
    auto* body = s.box({2, 1, 4}, {0, 0, 0}, 12.0f);
    body->set_center_of_mass({0, -0.25f, 0});
    s.steps(1);
    // A 2 × 1 × 4 box of 12 kg about a point 0.25 m below its centre.
    const float ix = 12.0f / 12.0f * (1 + 16) + 12.0f * 0.0625f;
    // The offset runs along y, so the parallel-axis term 12 × 0.25² = 0.75 is added to x and z but
    // not here. The expected inertia is (17.75, 20, 5.75).
    const float iy = 12.0f / 12.0f * (4 + 16);
    const float iz = 12.0f / 12.0f * (4 + 1) + 12.0f * 0.0625f;
    EXPECT_TRUE(body->inertia().is_equal_approx({ix, iy, iz}, 1e-3f));
    EXPECT_TRUE(body->center_of_mass_world().is_equal_approx({0, -0.25f, 0}));
    // Spinning about the centre of mass moves the origin around it, and the node follows.
    body->set_angular_velocity({0, 0, 3.14159265f});
    // π rad/s for one second is half a turn: the origin goes from 0.25 m above the centre of mass
    // to 0.25 m below it, at y −0.5.
    s.steps(60);
    EXPECT_TRUE(body->global_position().is_equal_approx({0, -0.5f, 0}, 2e-3f));
    EXPECT_TRUE(body->center_of_mass_world().is_equal_approx({0, -0.25f, 0}, 1e-3f));
    // The point is in world space, 1 m along x from the centre of mass, so ω × r = (0, 0, π) × (1,
    // 0, 0) = (0, π, 0).
    EXPECT_TRUE(body->velocity_at({1, -0.25f, 0}).is_equal_approx({0, 3.14159265f, 0}, 1e-3f));
}

TEST(PhysicsBodies, ShapeChangesRebuildTheBodyBeforeTheNextStep) {
    PhysicsScene s;
    s.ground();
    auto* body = s.box({1, 1, 1}, {0, 3.0f, 0}, 1.0f);
    auto box = std::static_pointer_cast<BoxShape3D>(body->shape_node(0)->shape());
    s.steps(1);
    // The size is changed on the shape resource, not through the body, so the body has to pick up
    // the edit from there.
    box->set_size({1, 3, 1});
    s.steps(90);
    EXPECT_NEAR(body->global_position().y, 1.5f, 0.05f) << "the taller box stands on the ground";
    // With the shape raised 1 m, its bottom lies 1 − 1.5 = −0.5 from the origin, so the body
    // settles at y 0.5.
    body->shape_node(0)->set_position({0, 1, 0});
    s.steps(60);
    EXPECT_NEAR(body->global_position().y, 0.5f, 0.05f);
    body->shape_node(0)->set_disabled(true);
    s.steps(30);
    EXPECT_LT(body->global_position().y, 0.0f) << "with no enabled shape it falls through";
}

TEST(PhysicsBodies, ABodyKeepsItsVelocityAcrossLeavingAndReenteringTheTree) {
    PhysicsScene s;
    s.world.set_gravity({});
    auto* body = s.box({1, 1, 1}, {}, 1.0f);
    body->set_linear_velocity({1, 2, 3});
    s.steps(1);
    // The returned pointer owns the body and keeps it alive outside the tree, so the raw pointer
    // stays usable until it is added back.
    auto owned = s.scene->remove_child(body);
    EXPECT_EQ(s.world.body_count(), 0);
    EXPECT_TRUE(body->linear_velocity().is_equal_approx({1, 2, 3}));
    s.scene->add_child(std::move(owned));
    s.steps(1);
    EXPECT_TRUE(body->linear_velocity().is_equal_approx({1, 2, 3}));
}

TEST(PhysicsBodies, SixDegreeJointHoldsABodyToTheWorldAndToAnother) {
    PhysicsScene s;
    // A 1 kg box hanging from the world at a locked point 1 m above its centre, free to swing about z.
    auto* pendulum = s.box({0.2f, 0.2f, 0.2f}, {0, 4, 0}, 1.0f, "Pendulum");
    auto* pin = s.add(std::make_unique<Generic6DOFJoint3D>("Pin"));
    pin->set_position({0, 5, 0});
    Generic6DOFJoint3D::AxisSettings free_axis;
    free_axis.limit_enabled = false;
    pin->set_angular_axis(Axis::Z, free_axis);
    // No body B is set, which ties the pendulum to the world.
    pin->set_body_a(pendulum);
    // 2 m/s lifts the box by about v²/2g = 0.2 m, so it swings without going over the top.
    pendulum->set_linear_velocity({2, 0, 0});
    s.steps(120);
    EXPECT_TRUE(pin->is_active());
    EXPECT_NEAR(pendulum->global_position().distance_to({0, 5, 0}), 1.0f, 0.02f) << "the rod keeps its length";
    EXPECT_NEAR(pendulum->global_position().z, 0.0f, 1e-3f) << "it swings in its plane";

    // A trailer hitched to a tractor: linear axes locked, yaw limited to ±0.3 rad.
    PhysicsScene h;
    h.world.set_gravity({});
    auto* tractor = h.box({1, 1, 2}, {0, 0, 0}, 100.0f, "Tractor");
    auto* trailer = h.box({1, 1, 2}, {0, 0, 3}, 50.0f, "Trailer");
    auto* hitch = h.add(std::make_unique<Generic6DOFJoint3D>("Hitch"));
    // Midway between the centres at z 0 and 3: the same point is (0, 0, 1.5) in the tractor's
    // frame and (0, 0, −1.5) in the trailer's.
    hitch->set_position({0, 0, 1.5f});
    hitch->set_angular_limit(Axis::Y, -0.3f, 0.3f);
    hitch->set_body_a(tractor);
    hitch->set_body_b(trailer);
    trailer->set_angular_velocity({0, 2, 0});
    tractor->set_linear_velocity({0, 0, -3});
    h.steps(120);
    const Vector3 hitch_on_tractor = tractor->to_global({0, 0, 1.5f});
    const Vector3 hitch_on_trailer = trailer->to_global({0, 0, -1.5f});
    EXPECT_LT(hitch_on_tractor.distance_to(hitch_on_trailer), 0.02f);
    const float yaw = static_cast<float>(signed_yaw(tractor->global_transform().basis.z(), trailer->global_transform().basis.z()));
    // The 0.3 rad limit plus a little slack for the solver.
    EXPECT_LE(std::abs(yaw), 0.32f);
    // Momentum is shared: 100 kg × −3 m/s over 150 kg is −2 m/s, about −4 m in two seconds.
    EXPECT_LT(tractor->global_position().z, -3.0f) << "the pair travels together";

    // Freeing a hitched body drops the joint and breaks nothing.
    h.scene->remove_child(trailer).reset();
    h.steps(5);
    EXPECT_FALSE(hitch->is_active());
}

namespace {

// Runs a callback from its integrate_forces hook, inside the world's step.
class Hooked : public RigidBody3D {
public:
    explicit Hooked(std::function<void()> hook) : RigidBody3D("Hooked"), hook_(std::move(hook)) {}

protected:
    void integrate_forces(double) override {
        // The hook is emptied before it is called, so it runs in the first step only. A second run
        // in the test below would use pointers to nodes already freed.
        if (hook_) std::exchange(hook_, nullptr)();
    }

private:
    std::function<void()> hook_;
};

}  // namespace

TEST(PhysicsBodies, AJointAndItsBodyRemovedDuringAStepGoAfterIt) {
    PhysicsScene s;
    s.world.set_gravity({});
    auto* a = s.box({1, 1, 1}, {0, 0, 0}, 10.0f, "A");
    auto* b = s.box({1, 1, 1}, {0, 0, 2}, 10.0f, "B");
    auto* joint = s.add(std::make_unique<Generic6DOFJoint3D>("Joint"));
    joint->set_position({0, 0, 1});
    joint->set_body_a(a);
    joint->set_body_b(b);
    auto hooked = std::make_unique<Hooked>([&] {
        s.scene->remove_child(b).reset();
        s.scene->remove_child(joint).reset();
        a->set_linear_velocity({1, 0, 0});
    });
    // Far from A and B, so that it touches neither.
    hooked->set_position({50, 0, 0});
    hooked->emplace_child<CollisionShape3D>("Shape", SphereShape3D::make(0.5f));
    s.add(std::move(hooked));
    s.steps(1);  // the joint still acts in this step, and goes after it
    // A and the hooked body remain.
    EXPECT_EQ(s.world.body_count(), 2);
    // The joint may have changed the 1 m/s set in the hook, so the later checks start from the
    // speed actually reached.
    const Vector3 v = a->linear_velocity();
    const float x = a->global_position().x;
    EXPECT_GT(v.x, 0.4f);
    s.steps(30);
    EXPECT_TRUE(a->linear_velocity().is_equal_approx(v, 1e-4f)) << "nothing holds A any more";
    // 30 steps are 0.5 s of uniform motion.
    EXPECT_NEAR(a->global_position().x, x + v.x * 0.5f, 1e-3f);
}
