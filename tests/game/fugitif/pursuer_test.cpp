// A pursuer's driving model on the docks course, stepped by hand in a match that does not run its
// own round: what it does on the ground, in reverse, in the air and on its side, and that every
// push it gives itself shows in `last_accel` (the defence ledger's measure of its own driving).
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/scene_tree.hpp"
#include "engine/physics/rigid_body3d.hpp"
#include "game/bots/bot_navigation.hpp"
#include "game/fugitif/fugitif_match.hpp"

namespace velkstra::game {
namespace {

constexpr double STEP = SceneTree::PHYSICS_DELTA;

// A match held in its countdown with pursuer 0 let loose on open gravel, the others parked.
struct Course {
    SceneTree tree;
    Node* root = tree.set_current_scene_now(std::make_unique<Node>("Scene"));
    FugitifMatch* match = nullptr;
    VehicleBody* car = nullptr;
    PursuerDrive* drive = nullptr;

    Course() {
        auto made = std::make_unique<FugitifMatch>();
        FugitifSetup setup;
        setup.session_id = "pursuer-test";
        made->configure(std::move(setup));
        match = root->add(std::move(made));
        match->set_waiting(true);  // the round never steps; only the physics world does
        car = match->pursuer_bodies().at(0);
        drive = match->drives().at(0).get();
        car->set_freeze_enabled(false);
        // The rest of the pack parked out of the way, so nothing stands behind or ahead.
        for (std::size_t i = 1; i < match->pursuer_bodies().size(); ++i)
            match->pursuer_bodies()[i]->set_global_transform(Transform3D::from_origin(Vector3(0, -300, float(i) * 10)));
        settle();
    }
    const DeckContext& context() const { return *match->contexts().at(0); }
    Vector3 forward() const { return -car->global_transform().basis.z().normalized(); }
    // Lets the car come to rest on its wheels.
    void settle() {
        for (int i = 0; i < 90; ++i) run(false, false, 0.0);
    }
    void run(bool gas, bool brake, double steer) {
        drive->step(*car, context(), DriveInput{gas, brake, steer}, KingBot::STEERING_SENSITIVITY, STEP);
        tree.iteration(STEP);
    }
    void place(const Transform3D& pose) {
        car->set_global_transform(pose);
        car->set_linear_velocity({});
        car->set_angular_velocity({});
    }
};

TEST(PursuerDriveTest, GasPushesTheCarAsItsOwnAccelerationSays) {
    Course c;
    ASSERT_TRUE(c.match->setup_error().empty()) << c.match->setup_error();
    ASSERT_TRUE(c.drive->grounded);
    EXPECT_TRUE(c.drive->road_contact());
    EXPECT_FALSE(c.drive->on_trailer);

    for (int i = 0; i < 30; ++i) {
        const Vector3 before = c.car->linear_velocity();
        c.run(true, false, 0.0);
        const Vector3 after = c.car->linear_velocity();
        if (i < 10) continue;
        // Along the car, what the body gained is what the drive says it pushed (less the body's
        // damping and the ground's rubbing, a few per cent).
        const double own = c.drive->last_accel.dot(c.forward());
        const double measured = (after - before).dot(c.forward()) / STEP;
        EXPECT_GT(own, 5.0);
        EXPECT_NEAR(measured, own, 0.2 * own) << "step " << i;
    }
    EXPECT_GT(c.drive->speed(), 3.0);
    ASSERT_TRUE(c.car->play.pedals.has_value());
    EXPECT_TRUE(c.car->play.pedals->gas);
}

TEST(PursuerDriveTest, BrakingAtRestEngagesReverseWhichBuildsUpAndStopsOnRelease) {
    Course c;
    // A short brake at rest is still a brake; 0.06 s of it engages reverse.
    c.run(false, true, 0.0);
    EXPECT_FALSE(c.drive->reverse_engaged);
    for (int i = 0; i < 4; ++i) c.run(false, true, 0.0);
    EXPECT_TRUE(c.drive->reverse_engaged);
    for (int i = 0; i < 90; ++i) c.run(false, true, 0.0);
    // Beyond the first limit (5.2 m/s) once the reverse has built up, never beyond the last.
    EXPECT_LT(c.drive->speed(), -5.5);
    EXPECT_GT(c.drive->speed(), -PursuerDrive::REVERSE_LIMIT - 0.5);
    EXPECT_DOUBLE_EQ(c.drive->reverse_hold, PursuerDrive::REVERSE_RAMP);
    c.run(false, false, 0.0);
    EXPECT_FALSE(c.drive->reverse_engaged);
    EXPECT_EQ(c.drive->reverse_hold, 0.0);
}

TEST(PursuerDriveTest, NoDriveForceInTheAirOrOnItsSide) {
    struct Case {
        const char* name;
        Basis tilt;
        float lift;
    };
    const Case cases[] = {
        {"airborne", Basis(), 3.0f},
        {"on its side", Basis(Vector3(0, 0, 1), float(M_PI / 2)), 0.2f},
        {"upside down", Basis(Vector3(0, 0, 1), float(M_PI)), 0.6f},
    };
    for (const Case& k : cases) {
        Course c;
        Transform3D pose = c.car->global_transform();
        pose.basis = k.tilt;
        pose.origin.y += k.lift;
        c.place(pose);
        for (int i = 0; i < 3; ++i) c.run(true, false, 1.0);
        EXPECT_EQ(c.drive->last_accel, Vector3()) << k.name;
    }
}

TEST(PursuerDriveTest, ResetTellsTheSurfaceEffectsAndForgetsTheDrivingState) {
    Course c;
    for (int i = 0; i < 20; ++i) c.run(false, true, 0.8);
    ASSERT_TRUE(c.drive->reverse_engaged);
    ASSERT_TRUE(c.car->play.pedals.has_value());
    const auto resets = c.car->play.resets;
    c.drive->reset();
    EXPECT_FALSE(c.car->play.pedals.has_value());
    EXPECT_EQ(c.car->play.resets, resets + 1);
    EXPECT_FALSE(c.drive->reverse_engaged);
    EXPECT_EQ(c.drive->steering, 0.0);
    EXPECT_EQ(c.drive->last_accel, Vector3());
}

TEST(PursuerTest, TheTrucksDefencePhaseReachesThePursuers) {
    Course c;
    DeckContext& context = *c.match->contexts().at(0);
    const std::pair<const char*, TruckStage> cases[] = {
        {"idle", TruckStage::Calm}, {"warning", TruckStage::Warning}, {"active", TruckStage::Active}};
    for (const auto& [phase, stage] : cases) {
        context.stage = phase;
        context.rig_speed = 7.5;
        EXPECT_EQ(context.truck_view().stage, stage) << phase;
        EXPECT_EQ(context.truck_view().speed, 7.5);
    }
}

// The shortcut test reads the course's obstacle rectangles through the pursuer's scene: a straight
// line across one is never a free corridor, whatever the rays see.
TEST(PursuerTest, AShortcutAcrossACourseObstacleIsNeverFree) {
    Course c;
    ASSERT_TRUE(c.match->setup_error().empty()) << c.match->setup_error();
    const auto& obstacles = c.context().nav_obstacles();
    ASSERT_FALSE(obstacles.empty()) << "the docks course has obstacle rectangles";
    ASSERT_EQ(obstacles.size(), c.match->nav().obstacles.size());
    int crossed = 0;
    for (const Rect2& box : obstacles) {
        const Vector2 mid = box.position + box.size * 0.5f;
        if (box.size.x > 40.0f || box.size.x < 6.0f) continue;  // samples lie 4 m apart
        // From just west of the box to just east of it, through its middle, at ground height.
        const Vector3 from(mid.x - box.size.x * 0.5f - 2.0f, 0.3f, mid.y);
        const Vector3 to(mid.x + box.size.x * 0.5f + 2.0f, 0.3f, mid.y);
        EXPECT_FALSE(bot_navigation::corridor(c.context(), from, to)) << "box at " << mid.x << ", " << mid.y;
        ++crossed;
    }
    EXPECT_GT(crossed, 0);
}

}  // namespace
}  // namespace velkstra::game
