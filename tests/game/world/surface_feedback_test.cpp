#include "game/world/surface_feedback.hpp"

#include <gtest/gtest.h>

#include "game/tracks/circuit.hpp"

namespace velkstra::game::surface_feedback {
namespace {

TEST(SurfaceFeedback, MaterialFollowsTrackAndLooseness) {
    struct Case {
        int track;
        double loose;
        const char* material;
    } cases[] = {
        {Circuit::DOCKS, 0.12, ""},      {Circuit::DOCKS, 0.13, "gravel"}, {Circuit::QUARRY, 0.0, "earth"},
        {Circuit::CANYON, 0.08, ""},     {Circuit::CANYON, 0.09, "sand"},  {Circuit::MOON_BASE, 0.0, "regolith"},
        {Circuit::GLACIER, 0.12, "ice"}, {Circuit::GLACIER, 0.5, "snow"},  {Circuit::FOREST, 0.24, "earth"},
        {Circuit::FOREST, 0.25, ""},     {7, 0.5, ""},
    };
    for (const Case& c : cases) {
        SurfaceSample s;
        s.loose = c.loose;
        EXPECT_EQ(material_at(c.track, s), c.material) << c.track << " " << c.loose;
    }
}

// Drives a history through samples of 1/30 s: a car standing at height y with vertical speed vy.
struct Drive {
    History h;
    Vector3 at{0, 0, 0};
    Motion sample(double vy, bool grounded, const std::string& kind = "earth", double vz = -10.0, double dt = 1.0 / 30) {
        const Vector3 v(0, static_cast<float>(vy), static_cast<float>(vz));
        at += v * static_cast<float>(dt);
        return h.update(at, v, Basis(), grounded, kind, {}, dt);
    }
};

TEST(SurfaceFeedback, LandingNeedsAnArmedHistoryAndACooldown) {
    Drive d;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(d.sample(0, true).burst, "");  // 0.167 s on the ground: armed
    for (int i = 0; i < 4; ++i) d.sample(-4.0, false);                    // 0.13 s in the air, falling at 4 m/s
    Motion landing = d.sample(0, true);
    EXPECT_EQ(landing.burst, "landing");
    EXPECT_NEAR(landing.power, 0.5, 1e-9);
    // A second jump right away lands within the 0.65 s cooldown: no burst.
    for (int i = 0; i < 4; ++i) d.sample(0, true);
    for (int i = 0; i < 4; ++i) d.sample(-6.0, false);
    EXPECT_EQ(d.sample(0, true).burst, "");
}

TEST(SurfaceFeedback, ResetHistoryGivesNoLandingUntilArmedAgain) {
    Drive d;
    for (int i = 0; i < 5; ++i) d.sample(0, true);
    d.at += Vector3(0, 0, 10);  // a rescue moved the car 10 m in one sample at 20 m/s
    Motion jumped = d.h.update(d.at, Vector3(0, 0, -20), Basis(), true, "earth", {}, 1.0 / 30);
    EXPECT_TRUE(jumped.reset);
    d.sample(0, true);  // 1/30 s on the ground: not armed yet
    for (int i = 0; i < 4; ++i) d.sample(-4.0, false);
    EXPECT_EQ(d.sample(0, true).burst, "");
}

TEST(SurfaceFeedback, TakeoffSpraysTheGroundJustLeft) {
    Drive d;
    for (int i = 0; i < 5; ++i) d.sample(0, true, "earth");
    Motion off = d.sample(2.0, false, "");
    EXPECT_EQ(off.burst, "takeoff");
    EXPECT_NEAR(off.power, 0.25, 1e-9);
    EXPECT_EQ(off.material, "earth");
}

TEST(SurfaceFeedback, StillCarThrowsNothingAndGlacierMixIsTheMidpoint) {
    Motion still;
    still.speed = 0.6;
    still.amount = 1.0;
    EXPECT_EQ(spray_profile("earth", still, 0.0).amount, 0.0);

    Motion m;
    m.speed = 9.0;
    m.amount = 0.4;
    m.skid = 1.0;
    const Profile ice = spray_profile("ice", m, 0.5, 0.0), snow = spray_profile("snow", m, 0.5, 1.0);
    const Profile mid = spray_profile("snow", m, 0.5, 0.5);
    // Gain 0.74 at the midpoint; the profile's fields follow from the strength it gives.
    EXPECT_NEAR(spray_profile("ice", m, 0.5, 0.5).amount, mid.amount, 1e-12);
    const double s = mid.amount;
    EXPECT_NEAR(mid.scale, 0.5 * ((0.16 + 0.23 * s) + (0.52 + 1.14 * s)), 1e-9);
    EXPECT_NEAR(mid.lifetime, 0.5 * ((0.52 + 0.14 * s) + (0.86 + 0.34 * s)), 1e-9);
    EXPECT_NEAR(mid.spread, 0.5 * (ice.spread + snow.spread), 1e-9);  // the spread does not depend on strength
    EXPECT_LT(ice.amount, mid.amount);
    EXPECT_LT(mid.amount, snow.amount);
}

}  // namespace
}  // namespace velkstra::game::surface_feedback
