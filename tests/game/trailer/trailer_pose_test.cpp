#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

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

namespace {

// The fit as the rule states it: each of twelve halvings keeps the pitch when the least clearance
// of all six contacts is not below zero.
Transform3D whole_clearance_fit(const Circuit& circuit, const Transform3D& proposed, const Basis& road_basis,
                                const Vector3& hitch) {
    struct Contact {
        Vector3 local;
        double radius;
    };
    std::vector<Contact> contacts;
    for (float s : {-1.0f, 1.0f}) {
        contacts.push_back({Vector3(s * float(pose::WHEEL_X), float(pose::WHEEL_RADIUS), -1.0f), pose::WHEEL_RADIUS});
        contacts.push_back({Vector3(s * float(pose::WHEEL_X), float(pose::WHEEL_RADIUS), 1.0f), pose::WHEEL_RADIUS});
        contacts.push_back({Vector3(s * float(pose::RAMP_END_X), 0.035f, float(pose::RAMP_END_Z)), 0.0});
    }
    // The road under `probe`, the contact at `world`: on a flat road the road is read once, under
    // the proposed pose; on a rolling one under each candidate.
    const auto clearance_of = [&](const Vector3& world, const Vector3& probe, double radius) {
        const RouteProjection p = circuit.drive_nearest(probe);
        const Transform3D under = circuit.drive_sample(p.distance, 0.0, p.branch);
        const Vector3 point = under.origin + Vector3::up() * 0.013f;
        return double((world - point).dot(under.basis.y().normalized())) - radius;
    };
    const bool rolling = pose::undulating(circuit);
    double low = rolling ? -0.4 : 0.0, high = rolling ? 0.7 : 0.14;
    Transform3D result = proposed;
    for (int step = 0; step < 12; ++step) {
        const double pitch = (low + high) * 0.5;
        const Transform3D candidate = pose::pitched_about_hitch(proposed, road_basis.x().normalized(), hitch, pitch);
        double clearance = 10.0;
        for (const Contact& c : contacts) {
            const Vector3 world = candidate.xform(c.local);
            clearance = std::min(clearance, clearance_of(world, rolling ? world : proposed.xform(c.local), c.radius));
        }
        if (clearance < 0.0) {
            low = pitch;
        } else {
            high = pitch;
            result = candidate;
        }
    }
    return result;
}

bool same_bits(const Transform3D& a, const Transform3D& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// The fit stops testing a pitch at the first contact that sinks; it must land on the very pose
// of the whole rule, on the flat docks and on the quarry's rolling road alike, sunk, resting,
// raised and turned across the road.
TEST(TrailerPose, PitchFitLandsOnThePoseOfTheWholeClearanceRule) {
    for (int track : {Circuit::DOCKS, Circuit::QUARRY}) {
        const auto circuit = Circuit::create(track);
        ASSERT_TRUE(circuit);
        int lifted = 0;
        for (double station = 0.0; station < circuit->length; station += circuit->length / 23.0) {
            const Transform3D road = circuit->sample(station);
            for (float rise : {-0.3f, -0.05f, 0.0f, 0.04f, 0.2f})
                for (float yaw : {0.0f, 0.15f, -0.3f}) {
                    const Basis basis = Basis(road.basis.y().normalized(), yaw) * road.basis;
                    const Transform3D proposed(basis, road.origin + road.basis.y() * rise);
                    const Vector3 hitch = proposed.xform(Vector3(0, 0.73f, -3.1f));
                    const Transform3D fitted = pose::fit_banked_trailer(*circuit, proposed, road.basis, hitch);
                    EXPECT_TRUE(same_bits(fitted, whole_clearance_fit(*circuit, proposed, road.basis, hitch)))
                        << "track " << track << " station " << station << " rise " << rise << " yaw " << yaw;
                    if (!same_bits(fitted, proposed)) ++lifted;
                }
        }
        EXPECT_GT(lifted, 0) << "some poses must be pitched for the comparison to mean anything";
    }
}
