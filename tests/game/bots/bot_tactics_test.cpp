/*
 * Checks two choices a bot makes in a chase: following a leader's slipstream and then pulling out
 * to pass, and firing its one round boost. The rig sets up a scene in which both are allowed, and
 * the negative cases each spoil one condition. Clocks in the rig remember when a situation was
 * noticed and when a corridor was last tested, so calls on one rig must come with rising times.
 */
#include "game/bots/bot_tactics.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "engine/physics/physics_scene.hpp"
#include "game/bots/bot_fixture.hpp"

namespace velkstra::game {
namespace {

using test_fixture::FakeBotScene;
using test_fixture::FakeDrive;
using test_fixture::make_car;
using test_support::PhysicsScene;

// A car at the origin heading -z over flat ground, a rival 8 m ahead and 1 m to its right.
struct TacticsRig {
    // Comes before the scene, which keeps a pointer to its world, so the world is destroyed last.
    PhysicsScene physics;
    FakeBotScene scene;
    std::unique_ptr<RigidBody3D> car = make_car({0, 0, 0}, 0.0);
    std::unique_ptr<RigidBody3D> rival = make_car({1, 0, -8}, 0.0);
    FakeDrive drive;
    // Kept from call to call; a new rig is the way to start with no reaction time spent.
    bot_tactics::TacticsClocks clocks;

    TacticsRig() {
        physics.ground(60.0f, 12);
        scene.world = &physics.world;
        scene.cars = {car.get(), rival.get()};
        // Parked 200 m to the side, since a trailer close ahead forbids the boost.
        scene.trailer().origin = Vector3(200, 0, 0);
        // Without the rival in this list the drive reports no wake and there is nothing to follow.
        drive.wake = {rival.get()};
        car->set_linear_velocity({0, 0, -12});
    }
    Vector3 draft(double now, int level = 1, int side = 1, const Vector3& target = Vector3(0, 0, -30)) {
        scene.clock = now;
        return bot_tactics::draft_target(*car, clocks, drive, scene, target, level, side);
    }
    bool boost(double now, int level = 1, const char* state = "chase", bool gas = true, bool brake = false,
               double steer = 0.0) {
        scene.clock = now;
        // The round fires what the bot asks.
        const bool asked = bot_tactics::try_boost(*car, clocks, drive, scene, state, gas, brake, steer, level);
        // try_boost only answers. This request is what uses the boost up, so that a later call on
        // the same rig is refused.
        if (asked) drive.request_round_boost(true);
        return asked;
    }
};

TEST(BotTacticsDraft, FollowsALeaderAfterTheReactionTimeAndPullsOutOnceCharged) {
    TacticsRig rig;
    const Vector3 target(0, 0, -30);
    EXPECT_EQ(rig.draft(10.0), target) << "just noticed";
    // The aim takes the leader's x and lies 18 m ahead of the car, 10 m beyond the rival.
    EXPECT_EQ(rig.draft(10.3), Vector3(1, 0, -18)) << "straight behind the leader";

    rig.drive.charge = 1.0;
    // A pass shifts the aim 3.6 m from the leader: 1 + 3.6 = 4.6, cut to 4.5. On the left 1 - 3.6
    // = -2.6 needs no cut.
    EXPECT_EQ(rig.draft(10.4, 1, 1), Vector3(4.5f, 0, -18)) << "pass on the right, clamped to 4.5 m";
    EXPECT_TRUE(rig.clocks.pass_clear);

    // The pass verdict is kept for 0.25 s: another side asked meanwhile only moves the aim.
    EXPECT_EQ(rig.draft(10.5, 1, -1), Vector3(1.0f - 3.6f, 0, -18));
    rig.scene.world = nullptr;  // no physics: no corridor, no pass
    EXPECT_EQ(rig.draft(10.6, 1, -1), Vector3(1.0f - 3.6f, 0, -18)) << "not re-tested before 10.65";
    // The test at 10.4 has expired, the new one finds no corridor, and the aim falls back to plain
    // following.
    EXPECT_EQ(rig.draft(10.7, 1, -1), Vector3(1, 0, -18));
}

TEST(BotTacticsDraft, NothingToFollowLeavesTheTargetAlone) {
    struct Case {
        const char* name;
        std::function<void(TacticsRig&)> setup;
        int level;
    };
    // Every row starts from the rig that does draft in the test above and changes one thing. The
    // two distance rows put the rival 13 m and 5 m ahead, on either side of the accepted gap that
    // holds 8 m.
    const std::vector<Case> cases = {
        {"slipstream off", [](TacticsRig& r) { r.scene.slipstream_on = false; }, 1},
        {"cooling down", [](TacticsRig& r) { r.drive.cooldown = 0.5; }, 1},
        {"drive without slipstream", [](TacticsRig& r) { r.drive.slipstream = false; }, 1},
        {"not in its wake", [](TacticsRig& r) { r.drive.wake.clear(); }, 1},
        {"too far ahead", [](TacticsRig& r) { r.rival->set_global_position({1, 0, -13}); }, 1},
        {"too close", [](TacticsRig& r) { r.rival->set_global_position({1, 0, -5}); }, 1},
        {"too far aside for a beginner", nullptr, 0},
        {"target off the heading", [](TacticsRig& r) { r.car->set_global_transform(Transform3D(Basis::from_yaw(0.4), {})); }, 1},
    };
    for (const Case& c : cases) {
        TacticsRig rig;
        if (c.setup) c.setup(rig);
        for (double t : {10.0, 10.5, 11.0}) EXPECT_EQ(rig.draft(t, c.level), Vector3(0, 0, -30)) << c.name;
        // Three calls over a second would outlast the wait, and the empty clock shows that the
        // situation was never even noticed, rather than noticed and still waiting.
        EXPECT_FALSE(rig.clocks.draft.since) << c.name;
    }
}

TEST(BotTacticsBoost, FiresOnAClearStraightAfterTheReactionTime) {
    TacticsRig rig;
    EXPECT_FALSE(rig.boost(10.0));
    EXPECT_FALSE(rig.boost(10.2));
    EXPECT_TRUE(rig.boost(10.3));
    EXPECT_EQ(rig.drive.boost_requests, 1);
    EXPECT_FALSE(rig.boost(11.0)) << "one boost per round";
    EXPECT_EQ(rig.drive.boost_requests, 1);

    TacticsRig beginner;
    beginner.drive.charge = 0.99;  // level 0 does not wait for the wake
    // The answer is dropped because this call only starts the 0.5 s reaction time of level 0.
    beginner.boost(10.0, 0);
    EXPECT_TRUE(beginner.boost(10.5, 0));
}

TEST(BotTacticsBoost, NeverFiresOutsideItsSituation) {
    struct Case {
        const char* name;
        std::function<void(TacticsRig&)> setup;
        // These defaults describe a bot that may boost, so a row names only what it spoils.
        int level = 1;
        const char* state = "chase";
        bool gas = true, brake = false;
        double steer = 0.0;
    };
    const std::vector<Case> cases = {
        {"approaching", nullptr, 1, "approach"},
        {"holding", nullptr, 1, "hold"},
        {"no gas", nullptr, 1, "chase", false},
        {"braking", nullptr, 1, "chase", true, true},
        {"steering", nullptr, 1, "chase", true, false, 0.3},
        {"already used", [](TacticsRig& r) { r.drive.boost_used = true; }},
        {"no round boost", [](TacticsRig& r) { r.drive.boost = false; }},
        {"in the air", [](TacticsRig& r) { r.drive.road = false; }},
        {"slow", [](TacticsRig& r) { r.car->set_linear_velocity({0, 0, -7.5f}); }},
        {"tilted", [](TacticsRig& r) { r.car->set_global_transform(Transform3D(Basis(Vector3(0, 0, 1), 0.7f), {})); }},
        {"near the trailer", [](TacticsRig& r) { r.scene.trailer().origin = Vector3(0, 0, -33); }},
        {"expert waiting for the wake", [](TacticsRig& r) { r.drive.charge = 0.7; }, 2},
        {"slipstream boost running", [](TacticsRig& r) { r.drive.slip_boost = 0.3; }},
        {"wall ahead", [](TacticsRig& r) { r.physics.box<StaticBody3D>({8, 3, 1}, {0, 1.5f, -15}, 0.0f, "Wall"); }},
    };
    for (const Case& c : cases) {
        TacticsRig rig;
        if (c.setup) c.setup(rig);
        // From 10.3 on the level 1 reaction time is over, so a refusal there comes from the row's
        // own condition.
        for (double t : {10.0, 10.3, 10.6, 11.0}) {
            rig.scene.clock = t;
            EXPECT_FALSE(bot_tactics::try_boost(*rig.car, rig.clocks, rig.drive, rig.scene, c.state, c.gas, c.brake, c.steer, c.level))
                << c.name << " at " << t;
        }
        // One row sets boost_used itself, so the flag counts only together with a request.
        EXPECT_FALSE(rig.drive.boost_used && rig.drive.boost_requests > 0) << c.name;
    }
}

TEST(BotTacticsBoost, ABlockedCorridorIsRetestedEveryQuarterSecond) {
    TacticsRig rig;
    StaticBody3D* wall = rig.physics.box<StaticBody3D>({8, 3, 1}, {0, 1.5f, -15}, 0.0f, "Wall");
    // Starts the reaction time; the corridor result that matters comes with the next call.
    rig.boost(10.0);
    EXPECT_FALSE(rig.boost(10.3));
    // The car heads toward -z, so this puts the wall far behind it.
    wall->set_global_position({0, 1.5f, 400});
    EXPECT_FALSE(rig.boost(10.4)) << "tested at 10.3, next test at 10.55";
    // Fires at the first new test: the blocked corridor did not restart the reaction time begun at
    // 10.0.
    EXPECT_TRUE(rig.boost(10.55));
}

}  // namespace
}  // namespace velkstra::game
