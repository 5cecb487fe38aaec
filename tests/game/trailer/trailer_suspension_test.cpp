/*
 * Drives the trailer's roll model with made-up velocities, loads and blows, then checks the pose
 * it produces over flat ground. step() infers sideways acceleration from the change of velocity
 * since the previous call and moves the roll, and impact() kicks the roll rate directly.
 * lift_pitch() and grounded_transform() turn the current roll into a pose whose wheels and rear
 * lip clear the ground. The state persists between calls, so each scenario begins with a fresh
 * suspension.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/trailer/trailer_suspension.hpp"

using velkstra::Basis;
using velkstra::Transform3D;
using velkstra::Vector3;
using velkstra::game::TrailerSuspension;

namespace {

constexpr double DT = 1.0 / 60.0;

// Lowest point of the wheels and lip corners over the terrain plane y = 0, for a trailer on flat
// ground at the origin.
double clearance(const Transform3D& t) {
    double least = 1e9;
    // The wheel centres sit 0.41 m up and the radius is taken off again, so a level trailer has
    // zero clearance at the wheels.
    for (float x : {-1.47f, 1.47f})
        for (float z : {-1.0f, 1.0f}) least = std::min(least, double(t.xform(Vector3(x, 0.41f, z)).y) - 0.41);
    for (float x : {-1.625f, 1.625f}) least = std::min(least, double(t.xform(Vector3(x, 0.035f, 5.2f)).y));
    return least;
}

}  // namespace

TEST(TrailerSuspension, SteadyRunOnAnEmptyDeckStaysLevel) {
    TrailerSuspension s;
    for (int i = 0; i < 600; ++i) s.step(DT, Vector3(0, 0, -13), Basis(), 0.0);
    EXPECT_DOUBLE_EQ(s.roll, 0.0);
    EXPECT_DOUBLE_EQ(s.lateral_acceleration, 0.0);
    const Transform3D t = s.grounded_transform(Vector3(), 0.0, 1.47, 1.625, 5.2);
    EXPECT_NEAR(t.origin.y, 0.0f, 1e-4);
    EXPECT_NEAR(t.basis.y().y, 1.0f, 1e-6);
}

TEST(TrailerSuspension, FirstStepAfterResetInfersNoAcceleration) {
    TrailerSuspension s;
    s.step(DT, Vector3(40, 0, 0), Basis(), 0.0);  // the jump to the start position
    EXPECT_DOUBLE_EQ(s.lateral_acceleration, 0.0);
    // 1 m/s gained within 1/60 s is 60 m/s² of raw acceleration to the right; the check asks for
    // the sign, not the size.
    s.step(DT, Vector3(41, 0, 0), Basis(), 0.0);
    EXPECT_GT(s.lateral_acceleration, 0.0);
    EXPECT_LT(s.roll_rate, 0.0);  // accelerating to the right lowers the right side
}

TEST(TrailerSuspension, RollStaysWithinItsLimits) {
    struct Case {
        const char* what;
        double load_moment;
        double lateral_push;  // m/s added sideways every step
        double blow;          // N·s every step
    };
    const Case cases[] = {{"heavy load on the right", 50000.0, 0.0, 0.0},
                          {"heavy load on the left", -50000.0, 0.0, 0.0},
                          {"hard swerve", 0.0, 2.0, 0.0},
                          {"repeated blows", 0.0, 0.0, 9000.0},
                          {"repeated blows the other way", 0.0, 0.0, -9000.0}};
    for (const Case& c : cases) {
        TrailerSuspension s;
        Vector3 v;
        for (int i = 0; i < 600; ++i) {
            if (c.blow != 0.0) s.impact(c.blow, 1.0);
            // 2 m/s per step is 120 m/s², so the swerve presses against the acceleration limit
            // throughout the run.
            v.x += float(c.lateral_push);
            s.step(DT, v, Basis(), c.load_moment);
            ASSERT_LE(std::abs(s.roll), TrailerSuspension::ROLL_LIMIT) << c.what;
            ASSERT_LE(std::abs(s.roll_rate), TrailerSuspension::ROLL_RATE_LIMIT) << c.what;
            ASSERT_LE(std::abs(s.lateral_acceleration), TrailerSuspension::ACCELERATION_LIMIT) << c.what;
        }
        // A lasting load or swerve settles at the target limit. Blows only kick the rate, so no
        // resting angle is expected of them.
        if (c.blow == 0.0) { EXPECT_NEAR(std::abs(s.roll), TrailerSuspension::TARGET_LIMIT, 0.01) << c.what; }
        if (c.load_moment > 0.0) { EXPECT_LT(s.roll, 0.0) << "a load on the right lowers the right side"; }
    }
}

TEST(TrailerSuspension, BlowsBelowTheThresholdChangeNothing) {
    struct Case {
        double impulse;
        double height;
        double rate;
    };
    // 2880 and 100000 give the same rate, so a single blow is capped at 0.6. Height matters within
    // bounds: 960 yields 0.07 at 0.1 m and 0.28 at 5 m, four times the rate for fifty times the
    // height. A NaN impulse leaves the rate at zero.
    const Case cases[] = {{179.0, 1.0, 0.0},       {-179.0, 1.0, 0.0},     {2880.0, 1.0, -0.6},
                          {-2880.0, 1.0, 0.6},     {100000.0, 1.0, -0.6},  {960.0, 0.1, -0.07},
                          {960.0, 5.0, -0.28},     {std::nan(""), 1.0, 0.0}};
    for (const Case& c : cases) {
        TrailerSuspension s;
        s.impact(c.impulse, c.height);
        EXPECT_NEAR(s.roll_rate, c.rate, 1e-9) << c.impulse << " at " << c.height;
    }
    TrailerSuspension s;
    s.roll_rate = 0.5;
    s.impact(-2880.0, 1.0);
    // 0.5 plus the blow's 0.6 would make 1.1, so the sum is clamped as well as the single blow.
    EXPECT_DOUBLE_EQ(s.roll_rate, TrailerSuspension::ROLL_RATE_LIMIT);
}

TEST(TrailerSuspension, NonPositiveStepLeavesEverythingUnchanged) {
    TrailerSuspension s;
    s.step(DT, Vector3(1, 0, 0), Basis(), 0.0);
    s.step(DT, Vector3(3, 0, 0), Basis(), 1000.0);
    const TrailerSuspension before = s;
    for (double dt : {0.0, -DT}) s.step(dt, Vector3(50, 0, 0), Basis(), 90000.0);
    EXPECT_EQ(s.roll, before.roll);
    EXPECT_EQ(s.roll_rate, before.roll_rate);
    EXPECT_EQ(s.lateral_acceleration, before.lateral_acceleration);
    // A stored velocity of 50 would make the next real step infer a huge acceleration from a call
    // that was meant to do nothing.
    EXPECT_EQ(s.previous_velocity, before.previous_velocity);
}

TEST(TrailerSuspension, RolledTrailerLiftsItsRearJustClearOfTheGround) {
    for (double roll : {-0.25, -0.1, 0.1, 0.25}) {
        TrailerSuspension s;
        s.roll = roll;
        // The arguments are the wheel and lip half widths, the lip's distance behind the origin
        // and the hitch's distance ahead of it, matching the points that clearance() samples.
        const double lift = s.lift_pitch(1.47, 1.625, 5.2, 3.1);
        EXPECT_GT(lift, 0.0) << roll;
        EXPECT_LE(lift, TrailerSuspension::MAX_LIFT) << roll;
        const Transform3D t = s.grounded_transform(Vector3(), 0.0, 1.47, 1.625, 5.2);
        EXPECT_GE(clearance(t), -1e-4) << roll;
        // The upper bound matters too: MAX_LIFT at every roll would clear the ground but leave the
        // rear hanging visibly high.
        EXPECT_LT(clearance(t), 0.01) << "the smallest lift that clears, " << roll;
        // The hitch stays where the level trailer has it.
        EXPECT_LT(t.xform(Vector3(0, 0.73f, -3.1f)).distance_to(Vector3(0, 0.73f, -3.1f)), 1e-4f) << roll;
    }
}
