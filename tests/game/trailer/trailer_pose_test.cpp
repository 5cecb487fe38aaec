#include <gtest/gtest.h>

#include <cmath>

#include "game/trailer/trailer_pose.hpp"
#include "game/tracks/circuit.hpp"

using namespace velkstra;
using namespace velkstra::game;
namespace pose = velkstra::game::trailer_pose;

TEST(TrailerPose, OrientationFollowsTheRoundConvention) {
    for (double yaw : {0.0, 0.7, -2.0, 3.0}) {
        const Basis b = pose::orientation(yaw, 0.0, 0.0);
        const Vector3 forward = -b.z();
        EXPECT_NEAR(forward.x, -std::sin(yaw), 1e-5);
        EXPECT_NEAR(forward.z, -std::cos(yaw), 1e-5);
        EXPECT_NEAR(pose::yaw_from(b), yaw, 1e-5);
    }
    const Basis pitched = pose::orientation(0.4, 0.2, 0.1);
    EXPECT_NEAR(pose::pitch_from(pitched), 0.2, 1e-5);
    EXPECT_NEAR(pose::yaw_from(pitched), 0.4, 1e-5);
    EXPECT_GT((-pitched.z()).y, 0.0f);  // a positive pitch raises the nose
    EXPECT_GT(pose::orientation(0, 0, 0.1).x().y, 0.0f);  // a positive bank raises the right side
}

TEST(TrailerPose, AngularVelocityOfATurn) {
    const double dt = 1.0 / 60.0;
    const Vector3 w = pose::angular_velocity(pose::orientation(0.3, 0, 0), pose::orientation(0.31, 0, 0), dt);
    EXPECT_NEAR(w.y, 0.6, 1e-3);
    EXPECT_NEAR(w.x, 0.0, 1e-4);
    EXPECT_EQ(pose::angular_velocity(Basis(), Basis(), dt), Vector3());
    EXPECT_EQ(pose::angular_velocity(Basis(), pose::orientation(1, 0, 0), 0.0), Vector3());
}

TEST(TrailerPose, PitchFitClearsTheRoadOrKeepsTheProposal) {
    const auto docks = game::Circuit::create(0);
    ASSERT_TRUE(docks);
    for (double station : {0.0, 80.0, 200.0}) {
        const Transform3D road = docks->sample(station);
        const Vector3 hitch = road.xform(Vector3(0, 0.73f, -3.1f));
        // Sunk 3 m into the road: no pitch clears, the proposal stands.
        const Transform3D sunk(road.basis, road.origin - road.basis.y() * 3.0f);
        const Transform3D kept = pose::fit_banked_trailer(*docks, sunk, road.basis, sunk.xform(Vector3(0, 0.73f, -3.1f)));
        EXPECT_EQ(kept.origin, sunk.origin) << station;
        // Resting on the road: the fit keeps the hitch where it was and every contact clears.
        const Transform3D fitted = pose::fit_banked_trailer(*docks, road, road.basis, hitch);
        EXPECT_LT(fitted.xform(Vector3(0, 0.73f, -3.1f)).distance_to(hitch), 1e-3f) << station;
        for (float side : {-1.0f, 1.0f}) {
            const Vector3 lip = fitted.xform(Vector3(side * 1.325f, 0.035f, 5.2f));
            const auto p = docks->drive_nearest(lip);
            const Transform3D under = docks->drive_sample(p.distance, 0.0, p.branch);
            EXPECT_GE((lip - (under.origin + Vector3::up() * 0.013f)).dot(under.basis.y()), -1e-3f) << station;
        }
    }
}
