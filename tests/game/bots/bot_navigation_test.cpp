/*
 * Checks when a straight line is wide and even enough for a car, what a drive costs on different
 * surfaces, and when a bot may leave its route target and head for the goal itself. The rig joins
 * a real physics world with flat ground to a fake scene, and the cases then add boxes, mud or a
 * circuit. Corridor and cost are plain calls with no memory. The shortcut object keeps a verdict
 * between calls, so its cases must feed it scene times in a sensible order.
 */
#include "game/bots/bot_navigation.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "engine/physics/physics_scene.hpp"
#include "game/bots/bot_fixture.hpp"

namespace velkstra::game {
namespace {

using test_fixture::FakeBotScene;
using test_support::PhysicsScene;

// Flat ground 100 m across; the surface of the ground can be made muddy east of x = 5.
class GroundScene : public FakeBotScene {
public:
    // Owns the circuit; the scene's route is set to a raw pointer into it, so it must outlive
    // every cost query that uses that route.
    std::unique_ptr<Circuit> docks;
    bool mud_east = false;
    SurfaceSample mud;

    SurfaceSample surface_at(const Vector3& point) const override {
        // Only x decides, and the test is strict: a sample at x = 5 still gets the default
        // surface.
        if (mud_east && point.x > 5.0f) return mud;
        return {};
    }
};

struct GroundRig {
    // Declared before the scene, which points into this world, so it is built first and destroyed
    // last.
    PhysicsScene physics;
    GroundScene scene;
    GroundRig() {
        physics.ground(50.0f, 10);
        scene.world = &physics.world;
    }
    void box(const Vector3& size, const Vector3& at) { physics.box<StaticBody3D>(size, at, 0.0f, "Obstacle"); }
};

TEST(BotNavigationCorridor, NeedsACarWidthOfEvenDrivableGround) {
    struct Case {
        const char* name;
        Vector3 from, to;
        std::function<void(GroundRig&)> setup;
        bool clear;
    };
    // Each row spoils open ground in one way. The post, for example, covers x = 0.95 to 1.25 and
    // misses the centre line, so it fails only because a car has width. The steps rise at z = -10,
    // and the line ends at the height of their top: 0.5 m passes, 0.9 m does not.
    const std::vector<Case> cases = {
        {"open ground", {0, 0, 0}, {0, 0, -20}, nullptr, true},
        {"diagonal", {-10, 0, 10}, {15, 0, -20}, nullptr, true},
        {"too short", {0, 0, 0}, {0, 0, -0.8f}, nullptr, false},
        {"too long", {0, 0, 30}, {0, 0, -35}, nullptr, false},
        {"wall across", {0, 0, 0}, {0, 0, -20}, [](GroundRig& r) { r.box({6, 2, 0.5f}, {0, 1, -10}); }, false},
        {"post beside the line", {0, 0, 0}, {0, 0, -20}, [](GroundRig& r) { r.box({0.3f, 2, 0.3f}, {1.1f, 1, -10}); }, false},
        {"low step up", {0, 0, 0}, {0, 0.5f, -20}, [](GroundRig& r) { r.box({6, 0.5f, 20}, {0, 0.25f, -20}); }, true},
        {"high step up", {0, 0, 0}, {0, 0.9f, -20}, [](GroundRig& r) { r.box({6, 0.9f, 20}, {0, 0.45f, -20}); }, false},
        {"one side raised", {0, 0, 0}, {0, 0, -20}, [](GroundRig& r) { r.box({1.2f, 0.5f, 40}, {1.4f, 0.25f, -10}); }, false},
        {"past the ground's edge", {0, 0, 40}, {0, 0, 60}, nullptr, false},
        {"far below the line", {0, 2.5f, 0}, {0, 2.5f, -20}, nullptr, false},
        {"forbidden rectangle", {0, 0, 0}, {0, 0, -20},
         [](GroundRig& r) { r.scene.obstacles = {Rect2(-1.0f, -13.0f, 2.0f, 2.0f)}; }, false},
        {"no physics", {0, 0, 0}, {0, 0, -20}, [](GroundRig& r) { r.scene.world = nullptr; }, false},
    };
    for (const Case& c : cases) {
        GroundRig rig;
        // Rows without a setup hold an empty std::function, and calling one would throw.
        if (c.setup) c.setup(rig);
        EXPECT_EQ(bot_navigation::corridor(rig.scene, c.from, c.to), c.clear) << c.name;
    }
}

TEST(BotNavigationCost, SurfacesWeighTheDistance) {
    GroundRig rig;
    EXPECT_FLOAT_EQ(bot_navigation::travel_cost(rig.scene, {0, 0, 0}, {20, 0, 0}), 20.0f) << "no route: plain distance";
    rig.scene.docks = Circuit::create(Circuit::DOCKS);
    rig.scene.route = rig.scene.docks.get();
    rig.scene.mud_east = true;
    // Half speed doubles the cost of a metre and a drag of 1 adds 0.3 to it, so 50 m cost 50 * 2.3
    // = 115.
    rig.scene.mud.speed_factor = 0.5;
    rig.scene.mud.drag = 1.0;
    // Samples at x = 20, 35 and 50: all in the mud.
    EXPECT_NEAR(bot_navigation::travel_cost(rig.scene, {10, 0, 0}, {60, 0, 0}), 50.0 * (2.0 + 0.3), 1e-4);
    rig.scene.mud.speed_factor = 0.05;  // counts as 0.2 at worst
    rig.scene.mud.drag = 0.0;
    EXPECT_NEAR(bot_navigation::travel_cost(rig.scene, {10, 0, 0}, {20, 0, 0}), 10.0 * 5.0, 1e-4);
    EXPECT_NEAR(bot_navigation::travel_cost(rig.scene, {-30, 0, 0}, {-20, 0, 0}), 10.0, 1e-4) << "road: plain distance";

    rig.scene.mud.speed_factor = 0.4;
    // The line is 28.3 m long; by way of the fallback it is 15 + 20.6 = 35.6 m. By distance alone
    // the line wins, so the mud alone turns the first answer.
    const Vector3 from(0, 0, 0), fallback(0, 0, -15), goal(20, 0, -20);
    EXPECT_FALSE(bot_navigation::worthwhile(rig.scene, from, goal, fallback, 1)) << "the straight line crosses mud";
    rig.scene.mud_east = false;
    EXPECT_TRUE(bot_navigation::worthwhile(rig.scene, from, goal, fallback, 1));
    // Here the detour is exactly as long as the line, and the answer must still be yes.
    EXPECT_TRUE(bot_navigation::worthwhile(rig.scene, from, goal, {0, 0, 0}, 1)) << "already at the route target";
    // A detour barely longer than the line is worth it only to an expert.
    const Vector3 bend(14.0f, 0.0f, -6.0f);  // 7 % longer than the line
    EXPECT_FALSE(bot_navigation::worthwhile(rig.scene, from, {20, 0, -20}, bend, 0));
    EXPECT_TRUE(bot_navigation::worthwhile(rig.scene, from, {20, 0, -20}, bend, 2));
}

TEST(BotNavigationShortcut, AVerdictMustStandForTheReactionTimeAndLapsesWhenThingsMove) {
    GroundRig rig;
    BotNavigation navigation;
    const Vector3 from(0, 0, 0), goal(0, 0, -20), fallback(10, 0, -10);
    // Sets the clock before asking. The same navigation object answers each call, so every
    // expectation below depends on the calls before it.
    auto at = [&](double now, const Vector3& f = Vector3(0, 0, 0), const Vector3& g = Vector3(0, 0, -20)) {
        rig.scene.clock = now;
        return navigation.choose(rig.scene, f, g, fallback, 1);
    };
    EXPECT_EQ(at(10.0), fallback);
    EXPECT_EQ(at(10.1), fallback);
    EXPECT_EQ(at(10.25), fallback) << "re-checked, still waiting";
    EXPECT_EQ(at(10.3), goal) << "0.3 s at level 1";
    EXPECT_EQ(at(10.35, Vector3(0, 0, -7)), fallback) << "the bot moved 7 m from where the verdict was made";
    EXPECT_EQ(at(10.4, from, Vector3(0, 0, -26)), fallback) << "the goal moved 6 m";
    // Back at the first start and goal, the goal is given without a new 0.3 s wait: the two calls
    // from elsewhere refused the verdict but did not erase it.
    EXPECT_EQ(at(10.45), goal);

    // A wall shows up: the next check drops the verdict, and the wait starts again once it is gone.
    rig.box({6, 2, 0.5f}, {0, 1, -10});
    EXPECT_EQ(at(10.55), fallback);
    // -1 means that no clear line is being timed.
    EXPECT_EQ(navigation.clear_since, -1.0);

    // The round clock went back: the shortcut re-arms at once.
    BotNavigation fresh_round;
    // Left over from a late moment of an earlier round. Merely waiting for this time would block
    // the check for 30 s; instead it runs at 0 and sets the next one 0.25 s later.
    fresh_round.next_check = 30.0;
    rig.scene.clock = 0.0;
    fresh_round.choose(rig.scene, from, Vector3(20, 0, -20), fallback, 1);
    EXPECT_DOUBLE_EQ(fresh_round.next_check, 0.25);
}

TEST(BotNavigationShortcut, RangeByLevel) {
    GroundRig rig;
    // The way round is about 42 m against 35 m straight, so the detour is long enough to be worth
    // cutting and only the level's range decides.
    const Vector3 from(0, 0, 0), goal(0, 0, -35), fallback(12, 0, -17);
    for (const auto& [level, expect_goal] : std::vector<std::pair<int, bool>>{{0, false}, {1, true}, {2, true}}) {
        BotNavigation navigation;
        Vector3 answer;
        // One second of steps outlasts the reaction time, and only the last answer counts.
        for (double t = 0.0; t < 1.0; t += 1.0 / 60.0) {
            rig.scene.clock = t;
            answer = navigation.choose(rig.scene, from, goal, fallback, level);
        }
        EXPECT_EQ(answer == goal, expect_goal) << level;
    }
}

}  // namespace
}  // namespace velkstra::game
