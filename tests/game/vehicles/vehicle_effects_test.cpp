/*
 * Steps a small drive world with cars in it and checks that the visual effects follow the driving
 * state. The first test holds one car in another's wake until its charge turns into a boost; the
 * second drives a drawn and an undrawn car with the same input and compares their wheels and
 * flames. In both, input or boost requests are set first and effects are read after a step.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/vehicles/vehicle_effects.hpp"
#include "tests/game/vehicles/drive_world.hpp"

using namespace velkstra;
using namespace velkstra::game;

TEST(VehicleEffects, DrivingInAWakeChargesBoostsAndShowsIt) {
    using velkstra::test_support::DriveWorld;
    DriveWorld w;
    w.scene.slipstream = true;
    auto& leader = w.add_car(4, {0, 0.52f, 90});    // BISON, slower at the top
    auto& follower = w.add_car(3, {0, 0.52f, 100});  // FUSÉE, faster, behind it
    w.steps(20);
    leader.input.gas = follower.input.gas = true;
    bool charged = false, boosted = false, streaks = false;
    // Gives up after 720 steps. The three flags latch, so a state seen in one step still counts at
    // the end, and streaks must show no later than the step in which the boost begins.
    for (int i = 0; i < 60 * 12 && !boosted; ++i) {
        const bool ready = follower.drive.slipstream.charge >= 1.0;
        if (!ready) {
            // Held in the leader's wake, 7 m behind at its speed, until the charge is full: where
            // a chase would bring it, set directly so that no chase path decides whether it does.
            const Transform3D lead = leader.body->global_transform().orthonormalized();
            // Cars face local -Z, so +7 on Z is behind the leader. Speed and spin are reset too,
            // or motion left from the last step would pull the follower out of place.
            follower.body->set_global_transform(Transform3D(lead.basis, lead.xform(Vector3(0, 0, 7))));
            follower.body->set_linear_velocity(leader.body->linear_velocity());
            follower.body->set_angular_velocity(Vector3());
        }
        // Then it pulls out to the left.
        follower.input.steer = ready ? 0.35 : 0.0;
        w.step();
        charged |= follower.drive.slipstream.charge > 0.5;
        boosted |= follower.drive.slipstream.boost > 0.0;
        // Until the effect node exists the lookup gives null and the step counts as no streaks.
        if (auto* fx = dynamic_cast<Node3D*>(follower.body->find_child(slipstream_fx::NODE, false)))
            streaks |= fx->is_visible();
    }
    EXPECT_TRUE(charged);
    EXPECT_TRUE(boosted);
    EXPECT_TRUE(streaks);
    EXPECT_GT(follower.body->play.slipstream_boost, 1.4);
    EXPECT_EQ(leader.body->find_child(slipstream_fx::NODE, false), nullptr) << "the leader never charged";
}

TEST(VehicleEffects, WheelsRollAndFrontsSteerOnlyWhereTheCarIsDrawn) {
    using velkstra::test_support::DriveWorld;
    DriveWorld w;
    auto& drawn = w.add_car(0, {-5, 0.52f, 0});
    auto& server = w.add_car(0, {5, 0.52f, 0});
    server.drawn = false;
    w.steps(20);
    drawn.input = server.input = {true, false, 0.5};
    w.steps(30);
    ASSERT_EQ(drawn.drive.fronts.size(), 2u);
    const Vector3 heading = drawn.drive.fronts[0]->basis().xform(Vector3::forward());
    // Half steering turns the fronts by 0.5 * 0.44 = 0.22 radians.
    EXPECT_NEAR(yaw_of(heading), 0.5 * 0.44, 1e-4) << "fronts turn left with the steering";
    auto* roll = dynamic_cast<Node3D*>(drawn.drive.wheels[1]->find_child("Roll", false));
    ASSERT_NE(roll, nullptr);
    EXPECT_FALSE(roll->basis().is_equal_approx(Basis(), 1e-3f)) << "the rear wheel has rolled";
    EXPECT_TRUE(server.drive.fronts[0]->basis().is_equal_approx(Basis()));
    auto* still = dynamic_cast<Node3D*>(server.drive.wheels[1]->find_child("Roll", false));
    EXPECT_TRUE(still->basis().is_equal_approx(Basis()));
    // Boosting on the server builds no flames.
    ASSERT_TRUE(server.drive.round_boost.request(1, true));
    // The request was granted, so a missing flame node comes from the car being undrawn, not from
    // a refused boost.
    w.step();
    EXPECT_EQ(server.body->find_child(boost_fx::NODE, false), nullptr);
    ASSERT_TRUE(drawn.drive.round_boost.request(1, true));
    w.step();
    EXPECT_NE(drawn.body->find_child(boost_fx::NODE, false), nullptr);
}
