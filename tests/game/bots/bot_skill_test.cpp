/*
 * Pins the numbers that bots of each level drive by: clamped levels, thinking intervals, speed
 * limits, speeds in bends and the delay before a bot uses an opportunity. Most checks are single
 * calls with a result worked out by hand. The reaction checks instead feed a clock a row of calls,
 * where each answer depends on the time stored by the earlier ones.
 */
#include "game/bots/bot_skill.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/bots/bot_fixture.hpp"

namespace velkstra::game {
namespace {

using test_fixture::FakeBotScene;
using test_fixture::FakeDrive;
using test_fixture::make_car;

// A scene that keeps the game scene's neutral level.
class LevellessScene : public GameScene {
public:
    const std::vector<RigidBody3D*>& competitors() const override { return none; }
    // A member because competitors() returns a reference, which must not point at a local.
    std::vector<RigidBody3D*> none;
    const CollisionObject3D* ground() const override { return nullptr; }
    int track_id() const override { return 0; }
    PhysicsWorld* physics() const override { return nullptr; }
};

TEST(BotSkill, LevelsAndArenaRhythm) {
    EXPECT_EQ(bot_skill::level(-3), 0);
    EXPECT_EQ(bot_skill::level(7), 2);
    EXPECT_EQ(bot_skill::level(1), 1);
    EXPECT_EQ(bot_skill::scene_level(LevellessScene{}), 1);
    FakeBotScene scene;
    scene.level = 5;
    EXPECT_EQ(bot_skill::scene_level(scene), 2);
    // Slots repeat every three, so slot 4 staggers like slot 1: 0.15 s for level 2 plus one step
    // of 0.0125 s.
    EXPECT_DOUBLE_EQ(bot_skill::arena_think_seconds(4, 2), 0.1625);
    EXPECT_DOUBLE_EQ(bot_skill::arena_think_seconds(-1), 0.3 + 2 * 0.0125) << "slot -1 staggers like slot 2";
    // Level -4 counts as 0, and slot 3 starts the stagger pattern again at no delay.
    EXPECT_DOUBLE_EQ(bot_skill::arena_think_seconds(3, -4), 0.5);
}

TEST(BotSkill, SpeedLimitFollowsTopSpeedAndRunningBoosts) {
    auto car = make_car({}, 0.0, 16.0);
    FakeDrive drive;
    EXPECT_DOUBLE_EQ(bot_skill::speed_limit(*car), 16.0);
    EXPECT_DOUBLE_EQ(bot_skill::speed_limit(*car, &drive), 16.0);
    drive.slip_boost = 0.5;
    EXPECT_DOUBLE_EQ(bot_skill::speed_limit(*car, &drive), 16.0 * 1.12);
    drive.boost_left = 0.4;
    // The two multipliers do not stack: 1.12 * 1.55 would give about 1.74.
    EXPECT_DOUBLE_EQ(bot_skill::speed_limit(*car, &drive), 16.0 * 1.55) << "the round boost's multiplier wins";
    // The slip boost is still 0.5 here, so only the missing slipstream can bring the limit back to
    // 16.
    drive.slipstream = false;
    drive.boost_left = 0.0;
    EXPECT_DOUBLE_EQ(bot_skill::speed_limit(*car, &drive), 16.0) << "no slipstream, no slipstream boost";
    // A top speed that is not a number must give the same default as a missing one, or it would
    // spread through every speed derived from it.
    car->set_meta(vehicle_metas::TOP_SPEED, std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(bot_skill::speed_limit(*car), 14.5);
    car->remove_meta(vehicle_metas::TOP_SPEED);
    EXPECT_DOUBLE_EQ(bot_skill::speed_limit(*car), 14.5);
}

TEST(BotSkill, CruiseSpeedsInBends) {
    struct Case {
        double top, bend;
        int level;
        double expected;
    };
    // The speed falls in a straight line from at least 19.5 to 8.5 in a full bend, and only then
    // is it capped by the car's limit. Half a bend thus gives 14 for a 14.5 car; falling from 14.5
    // itself would give 11.5.
    const std::vector<Case> cases = {
        {14.5, 0.0, 1, 14.5},                        // straight: the car's limit
        {14.5, 0.85, 1, 8.5},                        // full bend at level 1
        {14.5, -1.2, 1, 8.5},                        // either way round
        {7.0, 0.85, 1, 7.0},                         // a slow car keeps its limit
        {22.0, 0.425, 1, (22.0 + 8.5) / 2},          // fast cars fall from their own top speed
        {14.5, 0.36, 0, std::min(14.5, (19.5 + 8.5) / 2)},  // level 0 counts a bend as full at 0.72
        {14.5, 0.95, 2, 8.5},
    };
    for (const Case& c : cases) {
        auto car = make_car({}, 0.0, c.top);
        EXPECT_NEAR(bot_skill::cruise_speed(*car, nullptr, c.bend, c.level), c.expected, 1e-9) << c.top << " " << c.bend;
    }
    auto car = make_car({}, 0.0);
    EXPECT_DOUBLE_EQ(bot_skill::docks_cruise_speed(*car, nullptr, 0.1, 1, 20.0), 14.5);
    // The bend is spread over the look-ahead, 1.5 / 10 = 0.15 per metre, which gives about 8.6 m/s
    // at level 1. The gentle bend above would allow about 47, so there the car's limit rules.
    EXPECT_NEAR(bot_skill::docks_cruise_speed(*car, nullptr, 1.5, 1, 10.0), std::sqrt(11.0 / 0.15), 1e-9);
    EXPECT_NEAR(bot_skill::docks_cruise_speed(*car, nullptr, 1.5, 2, 0.5), std::sqrt(13.0 / 1.5), 1e-9)
        << "look-ahead counts as at least 1 m";
    EXPECT_DOUBLE_EQ(bot_skill::docks_cruise_speed(*car, nullptr, 0.0, 0, 10.0), 14.5) << "a straight never divides by 0";
}

TEST(BotSkill, NoticeWaitsForTheReactionTimeAndForgetsWhenTheSituationEnds) {
    bot_skill::NoticeClock draft, boost;
    struct Call {
        bool available;
        double now;
        bool answer;
    };
    // Level 1 reacts after 0.3 s.
    const std::vector<Call> calls = {
        {true, 1.0, false}, {true, 1.29, false}, {true, 1.3, true}, {true, 4.0, true},
        {false, 4.1, false}, {true, 4.2, false}, {true, 4.5, true},
        {true, 0.1, false},  // the clock restarted: the stored time counts as now
        {true, 0.4, true},
    };
    for (const Call& c : calls)
        EXPECT_EQ(bot_skill::notice(draft, c.available, c.now, 1), c.answer) << c.available << " at " << c.now;
    EXPECT_FALSE(boost.since) << "each situation has its own clock";
    EXPECT_FALSE(bot_skill::notice(boost, true, 0.4, 2));
    // Level 2 reacts after 0.15 s.
    EXPECT_TRUE(bot_skill::notice(boost, true, 0.55, 2));
    bot_skill::notice(draft, false, 1.0, 1);
    EXPECT_FALSE(draft.since);
    EXPECT_TRUE(boost.since);
}

}  // namespace
}  // namespace velkstra::game
