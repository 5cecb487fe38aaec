/*
 * Places cars by hand and steps one follower's slipstream to see how a charge builds behind a
 * leader, turns into a boost and is lost. No physics runs, so positions and speeds stay as set and
 * each result depends on the step count alone. Charge grows by one step's time per step in the
 * wake and is full at 1.0; leaving sideways with a full charge starts the boost and the cooldown
 * together.
 */
#include <gtest/gtest.h>

#include "engine/core/scene_tree.hpp"
#include "game/vehicles/slipstream.hpp"
#include "game/vehicles/vehicle_body.hpp"
#include "game/catalog/vehicle_metas.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

constexpr double STEP = 1.0 / 60.0;

// Cars heading −z, placed by hand; only the follower's slipstream runs.
struct Wake {
    // Order matters here: root needs the tree, the follower needs root, and the car list needs the
    // follower.
    SceneTree tree;
    Node* root = tree.set_current_scene_now(std::make_unique<Node>("Scene"));
    VehicleBody* follower = car("Follower", {0, 0.5f, 0}, 9.0f);
    std::vector<RigidBody3D*> cars{follower};
    Slipstream slip;

    // Builds a car without listing it; leader() also adds it to the cars the slipstream searches.
    VehicleBody* car(std::string name, const Vector3& at, float speed, bool draft_road = true) {
        auto* body = root->emplace_child<VehicleBody>(std::move(name));
        body->set_meta(vehicle_metas::MODEL, 0);
        body->play.draft_road = draft_road;
        body->set_global_position(at);
        body->set_linear_velocity({0, 0, -speed});
        return body;
    }
    VehicleBody* leader(const Vector3& at, float speed = 10.0f, bool draft_road = true) {
        VehicleBody* body = car("Leader", at, speed, draft_road);
        cars.push_back(body);
        return body;
    }
    // Of the three fixed flags, the first is the scene's consent and the third says that the car
    // is on the deck.
    void step(int n = 1, bool gas = true, bool brake = false) {
        for (int i = 0; i < n; ++i) slip.step(*follower, cars, true, true, false, gas, brake, STEP);
    }
    void sideways(float x) {
        Vector3 p = follower->global_position();
        p.x = x;
        follower->set_global_position(p);
    }
};

}  // namespace

TEST(Slipstream, ChargesBehindAFasterLeaderThenBoostsWhenPullingOut) {
    Wake w;
    RigidBody3D* leader = w.leader({0, 0.5f, -5});
    // 59 steps are 0.983 s, one short of a full charge.
    w.step(59);
    EXPECT_EQ(w.slip.leader.get(), leader);
    EXPECT_LT(w.slip.charge, 1.0 - 0.0001);
    w.step();
    EXPECT_NEAR(w.slip.charge, 1.0, 1e-9) << "full after 1.0 s";
    EXPECT_NEAR(w.follower->play.slipstream_charge, 1.0, 1e-9);
    // Staying in the wake keeps the full charge.
    w.step(600);
    EXPECT_NEAR(w.slip.charge, 1.0, 1e-9);
    EXPECT_EQ(w.slip.boost, 0.0);
    // Pulling out 3 m to the side while 6 m behind releases it.
    leader->set_global_position({0, 0.5f, -6});
    w.sideways(3.0f);
    w.step();
    // Still the whole duration, so the step that starts the boost takes nothing off it.
    EXPECT_DOUBLE_EQ(w.slip.boost, Slipstream::BOOST_SECONDS);
    EXPECT_DOUBLE_EQ(w.slip.cooldown, Slipstream::COOLDOWN_SECONDS);
    EXPECT_EQ(w.slip.leader.get(), nullptr);
    EXPECT_EQ(w.slip.charge, 0.0);
    EXPECT_DOUBLE_EQ(w.follower->play.slipstream_boost, 1.5);
}

TEST(Slipstream, LeadersThatCannotBeFollowed) {
    // Each row departs in one respect from a leader that works, 5 m ahead at 10 m/s. 90 steps
    // would be more than enough for a full charge.
    const struct {
        const char* name;
        Vector3 at;
        float speed;
        bool draft_road;
    } cases[] = {
        {"too slow", {0, 0.5f, -5}, 7.9f, true},
        {"not on the road", {0, 0.5f, -5}, 10.0f, false},
        {"on a ramp 1.3 m higher", {0, 1.8f, -5}, 10.0f, true},
        {"too close", {0, 0.5f, -3.0f}, 10.0f, true},
        {"too far", {0, 0.5f, -12.5f}, 10.0f, true},
        {"beside the wake", {2.6f, 0.5f, -5}, 10.0f, true},
    };
    for (const auto& c : cases) {
        Wake w;
        w.leader(c.at, c.speed, c.draft_road);
        w.step(90);
        EXPECT_EQ(w.slip.leader.get(), nullptr) << c.name;
        EXPECT_EQ(w.slip.charge, 0.0) << c.name;
    }
}

TEST(Slipstream, ChargeSurvivesJustOutsideTheWakeForAMoment) {
    Wake w;
    w.leader({0, 0.5f, -5});
    w.step(30);
    const double charged = w.slip.charge;
    w.sideways(2.6f);
    // 15 steps are 0.25 s, inside the 0.35 s of grace.
    w.step(15);
    EXPECT_DOUBLE_EQ(w.slip.charge, charged) << "neither grows nor falls";
    w.sideways(0.0f);
    w.step();
    EXPECT_NEAR(w.slip.charge, charged + STEP, 1e-9) << "resumes where it was";
    w.sideways(2.6f);
    // Coming back restarted the grace: with the earlier 15 steps counted, 35 steps or 0.58 s would
    // already have cost the charge. 20 steps are 0.33 s, and three more make 0.38 s.
    w.step(20);
    EXPECT_GT(w.slip.charge, 0.0);
    w.step(3);
    EXPECT_EQ(w.slip.charge, 0.0) << "lost after 0.35 s";
}

TEST(Slipstream, TheNearerLeaderIsTaken) {
    Wake w;
    // The farther car is listed first, so taking the first match would fail.
    w.leader({0, 0.5f, -9});
    RigidBody3D* near = w.leader({0.5f, 0.5f, -6});
    w.step();
    EXPECT_EQ(w.slip.leader.get(), near);
    EXPECT_NEAR(w.slip.charge, STEP, 1e-12) << "the pick-up step already counts";
}

TEST(Slipstream, BrakingEndsTheBoostAndTheCooldownStillRuns) {
    Wake w;
    RigidBody3D* leader = w.leader({0, 0.5f, -5});
    w.step(60);
    w.sideways(3.0f);
    w.step();
    ASSERT_GT(w.slip.boost, 0.0);
    w.step(1, true, true);
    EXPECT_EQ(w.slip.boost, 0.0);
    // Back in the wake: no charge until 5 s after the boost started.
    w.sideways(0.0f);
    leader->set_global_position({0, 0.5f, -5});
    // With the braking step this makes 291 steps, or 4.85 s since the boost began; the next ten
    // pass 5 s.
    w.step(290);
    EXPECT_EQ(w.slip.charge, 0.0);
    w.step(10);
    EXPECT_GT(w.slip.charge, 0.0);
}

TEST(Slipstream, ANullStepWritesNothing) {
    SceneTree tree;
    Node* root = tree.set_current_scene_now(std::make_unique<Node>("Scene"));
    auto* body = root->emplace_child<VehicleBody>("Car");
    Slipstream slip;
    // A time step of zero, with flags and gas that would otherwise permit drafting.
    slip.step(*body, {body}, true, true, false, true, false, 0.0);
    EXPECT_FALSE(body->play.draft_road);
    EXPECT_EQ(body->play.slipstream_boost, 0.0);
}

TEST(Slipstream, NotPermittedOnTheDeckOrWithoutTheScenesConsent) {
    Wake w;
    w.leader({0, 0.5f, -5});
    w.slip.step(*w.follower, w.cars, true, true, true, true, false, STEP);
    EXPECT_EQ(w.slip.leader.get(), nullptr);
    // car() set this flag to true, so the step itself must have cleared it.
    EXPECT_FALSE(w.follower->play.draft_road) << "a car on the deck is no leader";
    w.slip.step(*w.follower, w.cars, false, true, false, true, false, STEP);
    EXPECT_EQ(w.slip.leader.get(), nullptr);
    // The same scene picks up the leader at once when permitted, so the refusals above came from
    // the flags.
    w.step();
    EXPECT_NE(w.slip.leader.get(), nullptr);
}

