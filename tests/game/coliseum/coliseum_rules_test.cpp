// The pure rule numbers of a Coliseum round: damage, zones, the arena shape, the shield and its
// risk rule.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "arena_car_support.hpp"
#include "game/coliseum/coliseum_config.hpp"
#include "game/coliseum/shield.hpp"
#include "game/coliseum/shield_ai.hpp"

namespace velkstra::game {
namespace {

namespace cfg = coliseum_config;

TEST(ColiseumConfig, PowerTableScalesAllButFourModels) {
    // The scaled powers are compared with a tolerance because their literals are rounded to six
    // decimals; the unscaled ones below must match exactly.
    EXPECT_NEAR(cfg::POWER[0], 1.266667, 1e-6);
    EXPECT_NEAR(cfg::POWER[4], 1.733333, 1e-6);
    EXPECT_NEAR(cfg::POWER[10], 1.866667, 1e-6);
    // GECKO, TURBO, MANTA and NEON keep their base power.
    EXPECT_DOUBLE_EQ(cfg::POWER[2], 1.15);
    EXPECT_DOUBLE_EQ(cfg::POWER[11], 1.35);
    EXPECT_DOUBLE_EQ(cfg::POWER[12], 1.1);
    EXPECT_DOUBLE_EQ(cfg::POWER[13], 1.4);
    EXPECT_DOUBLE_EQ(cfg::HEALTH[10], 190.0);
    EXPECT_DOUBLE_EQ(cfg::SIDE_MULTIPLIERS[10], 1.65);
    // Ids outside the catalogue read as model 0 rather than indexing past the tables.
    EXPECT_DOUBLE_EQ(cfg::health_of(-1), 85.0);
    // Model ids run from 0 to 13, so 14 is the first one past the end.
    EXPECT_DOUBLE_EQ(cfg::health_of(14), 85.0);
}

// The expected values follow (speed - 2.2) * 1.65 * power * zone, capped at 38, then multiplied by
// the share factor. For BISON at 10 m/s: 7.8 * 1.65 * 1.733333 * 1.35 = 30.1158. The passive PUCE
// answer is 7.8 * 1.65 * 1.266667 * 0.72 = 11.73744, cut to a tenth. The order of the cap matters:
// at 20 m/s the raw 68.73 becomes 38 and then 20.9 at share 0.5, whereas capping last would give
// 37.8.
TEST(ColiseumConfig, HitDamageTable) {
    const double bison = cfg::POWER[4];
    struct Case {
        double speed, power, zone, share, expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {2.2, bison, 1.35, 1.0, 0.0},                              // at the threshold: nothing
        {10.0, bison, 1.35, 1.0, 30.1158},                         // BISON into a PUCE flank
        {10.0, cfg::POWER[0], 0.72, 0.0, 1.173744},                // the PUCE's passive answer
        {20.0, bison, 1.35, 1.0, 38.0},                            // capped before the share
        {20.0, bison, 1.35, 0.5, 38.0 * 0.55},                     // share 0.5 -> factor 0.55
        {20.0, bison, 1.35, 0.2, 38.0 * 0.1},                      // passive
        {20.0, bison, 1.35, -3.0, 38.0 * 0.1},                     // clamped share
        {20.0, bison, 1.35, 7.0, 38.0},                            // clamped share
        {nan, bison, 1.35, 1.0, 0.0},                              // non-finite: no damage
        {20.0, bison, 1.35, nan, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(cfg::hit_damage(c.speed, c.power, c.zone, c.share), c.expected, 1e-4)
            << c.speed << " " << c.power << " " << c.zone << " " << c.share;
    }
    // The threshold itself deals nothing, but damage starts directly above it.
    EXPECT_GT(cfg::hit_damage(2.21, bison, 1.0, 1.0), 0.0);
}

TEST(ColiseumConfig, ZonesAndRoof) {
    struct Case {
        Vector3 v;
        int model;
        double expected;
    };
    const Case cases[] = {
        {{1, 0, 1}, 0, 1.35},    // |x| > 0.75 |z|: a side
        {{0.7f, 0, 1}, 0, 1.0},  // rear
        {{0.7f, 0, -1}, 0, 0.72},
        {{1, 0, 0}, -1, 1.25},
        {{1, 0, 0}, 14, 1.25},
        {{-1, 0, 0}, 10, 1.65},
    };
    // Positive z is the rear and negative z the front. An unknown model gets a neutral flank of
    // 1.25 here, not model 0's 1.35, unlike health_of(), which falls back to model 0.
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(cfg::zone_multiplier(c.v, c.model), c.expected) << c.model;
    // A vertical normal counts as a roof hit when the point is high enough: 0.9 qualifies and 0.2
    // does not. The roof multiplier depends on the model, 2.0 for 12 and 1.5 for 10.
    EXPECT_DOUBLE_EQ(cfg::contact_zone({0, 1, 0}, {0, 0.9f, 0}, 1.0, 12), 2.0);
    EXPECT_DOUBLE_EQ(cfg::contact_zone({0, 1, 0}, {0, 0.9f, 0}, 1.0, 10), 1.5);
    // A vertical contact below the roof line: the point's zone, without the model's flank.
    EXPECT_DOUBLE_EQ(cfg::contact_zone({0, 1, 0}, {1, 0.2f, 0}, 1.0, 10), 1.25);
    // Here too the point decides the zone: it lies toward -z, so the front value applies although
    // the normal is vertical.
    EXPECT_DOUBLE_EQ(cfg::contact_zone({0, -1, 0}, {0, 0, -2}, 1.0, 10), 0.72);
}

TEST(ColiseumConfig, ArenaShapeAndSpawnRing) {
    // A negative margin widens the arena: x = 53 is outside the plain shape but accepted with 2 m
    // of slack.
    EXPECT_TRUE(cfg::inside({53, 0, 0}, -2));
    EXPECT_FALSE(cfg::inside({53, 0, 0}));
    // Height plays no part in the test, so a car 100 m up still counts as inside.
    EXPECT_TRUE(cfg::inside({0, 100, 43.9f}));
    // NaN must end as outside; a test written as "not beyond the limit" would let it through,
    // since comparisons with NaN are false.
    EXPECT_FALSE(cfg::inside({std::numeric_limits<float>::quiet_NaN(), 0, 0}));

    const Transform3D zero = cfg::spawn_pose(0, 8);
    EXPECT_TRUE(zero.origin.is_equal_approx({0, 0.6f, 33}, 1e-4f));
    // Slot 2 of 8 is a quarter turn from slot 0. The distances differ, 33 along z and 41 along x,
    // so the ring is not a circle.
    const Transform3D two = cfg::spawn_pose(2, 8);
    EXPECT_TRUE(two.origin.is_equal_approx({-41, 0.6f, 0}, 1e-4f));
    // Forward is -z of the basis, so a car at x = -41 pointing to +x faces the centre.
    EXPECT_TRUE((-two.basis.z()).is_equal_approx({1, 0, 0}, 1e-5f));
    EXPECT_TRUE(two.basis.y().is_equal_approx({0, 1, 0}, 1e-5f));
}

TEST(ColiseumConfig, SurfaceRowsAndTrackIds) {
    EXPECT_DOUBLE_EQ(cfg::surface_at("earth").grip, 0.86);
    // An unknown surface name reads as the earth row.
    EXPECT_DOUBLE_EQ(cfg::surface_at("moon").grip, 0.86);
    EXPECT_TRUE(cfg::surface_at("glacier").snow);
    EXPECT_DOUBLE_EQ(cfg::surface_at("glacier").loose, 0.0);
    EXPECT_DOUBLE_EQ(cfg::surface_at("dune").speed_factor, 0.8);
    EXPECT_FALSE(cfg::surface_at("dune").has_snow);
    EXPECT_EQ(cfg::track_id("glacier"), 4);
    EXPECT_EQ(cfg::track_id("dune"), 2);
    EXPECT_EQ(cfg::track_id("promontoire"), 1);
}

TEST(Shield, RequestSerials) {
    Shield s;
    EXPECT_FALSE(s.request(0, true));
    // Recording the largest int would leave no higher serial for a later request, so it is refused
    // and last_request stays 0.
    EXPECT_FALSE(s.request(2147483647, true));
    EXPECT_EQ(s.last_request, 0);
    EXPECT_FALSE(s.request(5, false));  // spent all the same
    EXPECT_EQ(s.last_request, 5);
    // A serial must be greater than the last one recorded, so 5 stays refused even though the flag
    // now allows it, and 6 is the first that can raise the shield.
    EXPECT_FALSE(s.request(5, true));
    EXPECT_TRUE(s.request(6, true));
    // A snapshot is the used flag followed by the seconds remaining.
    EXPECT_EQ(s.snapshot(), Record::array({1, 2.5}));
    EXPECT_DOUBLE_EQ(s.factor(), 0.4);
    EXPECT_FALSE(s.request(7, true));  // used for the round

    Shield repeated;
    int raised = 0;
    // The same serial sent on ten steps in a row raises the shield once, so a request may be
    // repeated without harm.
    for (int step = 0; step < 10; ++step) raised += repeated.request(1, true) ? 1 : 0;
    EXPECT_EQ(raised, 1);

    // Negative time must not lengthen the shield, and a step longer than the remainder stops at
    // zero, where the damage factor returns to 1.
    repeated.step(-1.0);
    EXPECT_DOUBLE_EQ(repeated.remaining, 2.5);
    repeated.step(10.0);
    EXPECT_DOUBLE_EQ(repeated.remaining, 0.0);
    EXPECT_DOUBLE_EQ(repeated.factor(), 1.0);

    Shield interrupted;
    interrupted.request(1, true);
    // Interrupting ends the protection but leaves the use spent.
    interrupted.interrupt();
    EXPECT_TRUE(interrupted.used);
    EXPECT_FALSE(interrupted.active());
    EXPECT_EQ(Shield{}.snapshot(), Record::array({0, 0.0}));
}

TEST(Shield, ValidStatesTable) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        Record value;
        int count;
        bool ok;
    };
    // An entry is a used flag of 0 or 1 and a remainder from 0 to 2.5. The two must agree: {0,
    // 0.1} is refused because a shield that was never raised cannot have time left.
    const Case cases[] = {
        {Record::array({Record::array({1, 0})}), 1, true},
        {Record::array({Record::array({0, 0})}), 1, true},
        {Record::array({Record::array({1, 2.5})}), 1, true},
        {Record::array({Record::array({0, 0.1})}), 1, false},
        {Record::array({Record::array({1, 2.6})}), 1, false},
        {Record::array({Record::array({2, 0})}), 1, false},
        {Record::array({Record::array({1, -0.001})}), 1, false},
        {Record::array({Record::array({1, inf})}), 1, false},
        {Record::array({Record::array({"1", 0})}), 1, false},
        {Record::array({Record::array({1, 0})}), 2, false},  // one entry short
        {Record::array({Record::array({1})}), 1, false},
        {Record::object(), 0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(Shield::valid_states(c.value, c.count), c.ok) << c.value.dump();
    Shield s;
    s.accept(Record::array({1, 1.25}));
    EXPECT_TRUE(s.active());
    // Accepting a state restores the flag and the remainder but leaves the request serial alone.
    EXPECT_EQ(s.last_request, 0);
}

TEST(ShieldRisk, ClosingRivalsWithinSevenMetres) {
    struct Case {
        float distance;
        float closing;
        bool risk;
    };
    // Distance and closing speed must both qualify: 5.5 m/s is too slow even at 5 m, 7.5 m is too
    // far even at 20 m/s, and 0.3 m is too near to count.
    const Case cases[] = {{7.0f, 6.0f, true}, {5.0f, 5.5f, false}, {0.3f, 30.0f, false}, {7.5f, 20.0f, false}};
    for (const Case& c : cases) {
        std::vector<ArenaCar> cars = {test::car_at(0, 0, {0, 0, 0}), test::car_at(1, 0, {c.distance, 0, 0})};
        // The rival sits at +x, so a negative x velocity brings it closer.
        cars[1].velocity = {-c.closing, 0, 0};
        EXPECT_EQ(shield_ai::risk(0, cars, {50, 50}), c.risk) << c.distance << " " << c.closing;
    }
    std::vector<ArenaCar> cars = {test::car_at(0, 0, {0, 0, 0}), test::car_at(1, 0, {3, 0, 0})};
    cars[1].velocity = {-10, 0, 0};
    EXPECT_FALSE(shield_ai::risk(0, cars, {50, 0}));  // a dead rival is no risk
    EXPECT_FALSE(shield_ai::risk(0, cars, {0, 50}));  // nor is a dead car at risk
    // Slot 5 does not exist among two cars and must give false rather than index past them.
    EXPECT_FALSE(shield_ai::risk(5, cars, {50, 50}));
}

}  // namespace
}  // namespace velkstra::game
