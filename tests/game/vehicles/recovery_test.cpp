/*
 * Turns cars onto their roofs, or holds one below the course, and checks when and where the
 * recovery puts them back. Most cases run whole DriveWorld steps, in which the recovery comes
 * after the drive and before the physics, and wait for the car's recovered count to rise. The
 * canyon case calls the recovery by hand instead, to count single steps. What decides a recovery
 * is the stillness timer, the floor the scene accepts and the room around the car, so the cases
 * change one of these at a time.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/mathf.hpp"
#include "tests/game/vehicles/drive_world.hpp"

using namespace velkstra;
using namespace velkstra::game;
using velkstra::test_support::DriveWorld;
using velkstra::test_support::TestCar;
using velkstra::test_support::up_component;

namespace {

// Matches DriveWorld's own step, so counts of hand-made and world steps mean the same time.
constexpr double STEP = 1.0 / 60.0;

// A PUCE lying on its roof at `at` (x, z), heading `yaw`.
TestCar& roof_down(DriveWorld& w, float x, float z, double yaw = 0.0, float base = 0.0f) {
    TestCar& car = w.add_car(0, {x, base + 1.1f, z}, yaw);
    Transform3D pose = car.body->global_transform();
    // The right-hand factor acts first, in the car's own axes: a half turn about its forward axis,
    // then the yaw. That way the car lies on its roof and still points along `yaw`.
    pose.basis = Basis::from_yaw(yaw) * Basis(Vector3::forward(), static_cast<float>(math::PI));
    car.body->set_global_transform(pose);
    return car;
}

}  // namespace

TEST(Recovery, ACarOnItsRoofIsRightedInPlaceAfterThreeStillSeconds) {
    DriveWorld w;
    TestCar& car = roof_down(w, 3, -4, 0.6);
    // One second. The idle timer already runs by the end of it, which is why the wait below must
    // take fewer than 180 steps.
    w.steps(60);  // lands and settles
    ASSERT_LT(up_component(*car.body), 0.3);
    ASSERT_GT(car.recovery.idle_time, 0.0);
    const int taken = w.steps_until(60 * 4, [&] { return car.recovered > 0; });
    EXPECT_LT(taken, 60 * 3) << "three still seconds in all, counted from the landing";
    EXPECT_EQ(car.recovery.count, 1);
    EXPECT_EQ(car.recovery.idle_time, 0.0);
    EXPECT_GT(up_component(*car.body), 0.99);
    const Vector3 p = car.body->global_position();
    EXPECT_NEAR(p.x, 3.0f, 0.3f);
    EXPECT_NEAR(p.z, -4.0f, 0.3f);
    EXPECT_NEAR(p.y, 0.62f, 0.05f);
    EXPECT_NEAR(yaw_of(-car.body->global_transform().basis.z()), 0.6, 0.05) << "same heading";
    EXPECT_LT(car.body->linear_velocity().length(), 0.5f);
}

TEST(Recovery, ARockingCarNeverCountsAsStill) {
    DriveWorld w;
    TestCar& car = roof_down(w, 0, 0);
    w.steps(60);
    for (int i = 0; i < 60 * 4; ++i) {
        // Set again before every step, since the physics may slow the spin. Four seconds of it
        // outlast the three that would right a still car.
        car.body->set_angular_velocity({0, 1.3f, 0});
        w.step();
        ASSERT_EQ(car.recovery.idle_time, 0.0) << i;
    }
    EXPECT_EQ(car.recovered, 0);
}

TEST(Recovery, AnOccupiedSpotSendsTheCarToTheNextFreeOne) {
    DriveWorld w;
    TestCar& car = roof_down(w, 0, 0);
    // The reference to the first car survives this call because DriveWorld keeps its cars behind
    // unique_ptr; growing the vector moves the pointers, not the cars.
    w.add_car(4, {1.95f, 0.52f, 0});  // a BISON parked against its right side
    w.steps_until(60 * 5, [&] { return car.recovered > 0; });
    ASSERT_EQ(car.recovered, 1);
    // Its own spot and the one 2.6 m to the right are blocked: it goes 2.6 m to the left.
    EXPECT_NEAR(car.body->global_position().x, -2.6f, 0.35f);
    EXPECT_GT(up_component(*car.body), 0.95);
}

TEST(Recovery, KeepsTryingWhileNoSpotIsFree) {
    DriveWorld w;
    TestCar& car = roof_down(w, 0, 0);
    // No accepted floor anywhere: every candidate is refused.
    w.scene.ground_body = nullptr;
    w.steps(60 * 5);
    EXPECT_EQ(car.recovered, 0);
    // A refused attempt leaves the timer standing, so once the ground is accepted again a single
    // step is enough.
    EXPECT_GE(car.recovery.idle_time, Recovery::IDLE_SECONDS);
    w.scene.ground_body = w.ground;
    w.step();
    EXPECT_EQ(car.recovered, 1);
}

TEST(Recovery, OnTheMovingDeckStillnessIsMeasuredAgainstTheDeck) {
    DriveWorld w;
    w.add_trailer({0, 0, 0}, false);
    // Speed and target are set together; otherwise each step would pull the deck's speed back
    // towards a zero target.
    w.scene.trailer_speed = w.trailer_target = {0, 0, -3.0f};
    TestCar& car = roof_down(w, 0, 0, 0.0, 0.9f);
    car.body->set_linear_velocity(w.scene.trailer_speed);
    w.steps_until(60 * 5, [&] { return car.recovered > 0; });
    ASSERT_EQ(car.recovered, 1) << "still relative to the deck, though moving at 3 m/s";
    EXPECT_GT(up_component(*car.body), 0.95);
    EXPECT_NEAR(car.body->linear_velocity().z, -3.0f, 0.3f) << "it leaves with the deck";
    // Measured in the deck's own frame, where its top is at 0.9; a car put back on the road would
    // sit at about 0.62.
    EXPECT_TRUE(w.scene.trailer_body->global_transform().affine_inverse().xform(car.body->global_position()).y > 1.0f);
}

TEST(Recovery, ACarTooCloseToTheDeckEdgeIsNotPutBackThere) {
    DriveWorld w;
    w.add_trailer({0, 0, 0}, false);
    // Lying across the deck's side edge: its own spot is on the deck but too near the edge, the
    // spot 2.6 m further out is the road.
    TestCar& car = roof_down(w, 1.2f, 0, 0.0, 0.9f);
    w.steps_until(60 * 6, [&] { return car.recovered > 0; });
    ASSERT_EQ(car.recovered, 1);
    const Vector3 p = car.body->global_position();
    EXPECT_GT(std::abs(p.x), 2.0f);
    EXPECT_NEAR(p.y, 0.62f, 0.1f) << "on the road, not on the deck";
}

TEST(Recovery, CanyonFallsGoBackToTheRoadAfterTwoSeconds) {
    DriveWorld w;
    w.scene.track = 2;
    TestCar& car = w.add_car(0, {0, -5.5f, 0});
    car.body->set_gravity_scale(0.0f);
    int offered = 0;
    bool free_pose = false;
    // Captures by reference, so setting free_pose later changes the answer of the callback already
    // installed.
    w.scene.rescue = [&](const RigidBody3D&) -> std::optional<Transform3D> {
        ++offered;
        if (!free_pose) return std::nullopt;
        return Transform3D(Basis::from_yaw(1.0), {10, 0.6f, 20});
    };
    // No world step runs in this test, so the car keeps its height of -5.5 while the timer counts
    // 119 / 60 = 1.98 s.
    for (int i = 0; i < 119; ++i) ASSERT_FALSE(car.recovery.step(*car.body, w.scene, STEP));
    EXPECT_EQ(offered, 0) << "1.98 s below is not enough";
    EXPECT_FALSE(car.recovery.step(*car.body, w.scene, STEP));
    EXPECT_EQ(offered, 1) << "asked at 2.0 s; no free pose, so it stays";
    EXPECT_FALSE(car.recovery.step(*car.body, w.scene, STEP));
    EXPECT_EQ(offered, 2) << "and asks again every step";
    free_pose = true;
    EXPECT_TRUE(car.recovery.step(*car.body, w.scene, STEP));
    EXPECT_TRUE(car.body->global_position().is_equal_approx({10, 0.6f, 20}));
    EXPECT_EQ(car.recovery.outside_time, 0.0);
    EXPECT_EQ(car.recovery.count, 1);
    // On any other track a fall is the round engine's business.
    w.scene.track = 3;
    car.body->set_global_position({0, -8, 0});
    // 200 steps are 3.3 s, well past the two seconds that were enough on track 2.
    for (int i = 0; i < 200; ++i) car.recovery.step(*car.body, w.scene, STEP);
    EXPECT_EQ(car.recovery.outside_time, 0.0);
}
