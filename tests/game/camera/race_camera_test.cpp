/*
 * Checks the race camera in three layers: the sweep that stops the camera short of obstacles, the
 * chase camera built on it, and the speed and impact feedback applied to a camera. The clearance
 * and camera tests place box walls in a small physics scene, step it, pass facts in by hand and
 * compare the result with worked positions. The feedback tests run whole 60 Hz frames through a
 * fixture that records vibrations instead of playing them. Preferences are tested against profile
 * files in a temporary folder, so a pilot must be selected before the feedback node is used.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/files.hpp"
#include "engine/math/mathf.hpp"
#include "engine/physics/shape3d.hpp"
#include "engine/render/camera_3d.hpp"
#include "game/camera/camera_clearance.hpp"
#include "game/camera/driving_feedback.hpp"
#include "game/camera/race_camera.hpp"
#include "game/progression/profiles.hpp"
#include "game/core/settings_writer.hpp"
#include "game/hud/race_ui_fixture.hpp"
#include "tests/engine/physics/physics_scene.hpp"

using namespace velkstra;
using namespace velkstra::game;
using test_support::PhysicsScene;

namespace {

// The box is centred on `at` and `size` is its full extent: a depth of 1 at z = 5 has its near
// face at 4.5. The scene takes the body over and the returned pointer is only borrowed. Callers
// step the scene once before querying it.
StaticBody3D* wall(PhysicsScene& s, const Vector3& size, const Vector3& at, std::uint32_t layer = 1) {
    auto body = std::make_unique<StaticBody3D>("Wall");
    body->set_position(at);
    body->set_collision_layer(layer);
    body->emplace_child<CollisionShape3D>("Shape", BoxShape3D::make(size));
    return s.add(std::move(body));
}

// Whether a sphere of `radius` at `point` overlaps anything on layer 1.
bool inside_something(PhysicsScene& s, const Vector3& point, float radius) {
    // Nothing is excluded, so the ground counts as an obstacle too, not just walls.
    ShapeQuery q;
    q.shape = SphereShape3D::make(radius);
    q.transform = Transform3D::from_origin(point);
    q.collision_mask = 1;
    return !s.world.intersect_shape(q).empty();
}

// Yaw 0 faces −z and a positive quarter turn faces −x.
Transform3D car_pose(const Vector3& at, double yaw) { return Transform3D(Basis::from_yaw(yaw), at); }

}  // namespace

TEST(CameraClearance, StopsShortOfTheFirstObstacle) {
    PhysicsScene s;
    wall(s, {10, 10, 1}, {0, 0, 5});  // its near face at z = 4.5
    s.steps(1);
    const Vector3 anchor{0, 0, 0}, wanted{0, 0, 10};
    const Vector3 got = camera_clearance::clip(s.world, anchor, wanted, {}, 0.45f);
    EXPECT_NEAR(got.z, 4.5 - 0.45 - 0.02, 0.03);
    // The probe is slightly smaller than the swept 0.45 m sphere, so resting close to the face
    // does not count as an overlap.
    EXPECT_FALSE(inside_something(s, got, 0.44f));
    // Nothing in the way, or nothing to sweep: the wanted place as it is.
    EXPECT_EQ(camera_clearance::clip(s.world, anchor, {0, 0, -10}), Vector3(0, 0, -10));
    // A sweep of zero length has no direction, so the point must come back unchanged.
    EXPECT_EQ(camera_clearance::clip(s.world, wanted, wanted), wanted);
}

TEST(CameraClearance, IgnoresExcludedBodiesAndOtherLayers) {
    PhysicsScene s;
    StaticBody3D* trailer = wall(s, {10, 10, 1}, {0, 0, 5});
    wall(s, {10, 10, 1}, {0, 0, -5}, 2);
    s.steps(1);
    // This wall is on layer 1 and right across the path, so the exclusion alone lets the sweep
    // through. The next check passes the layer 2 wall with no exclusion.
    EXPECT_EQ(camera_clearance::clip(s.world, {}, {0, 0, 10}, {trailer->instance_id()}), Vector3(0, 0, 10));
    EXPECT_EQ(camera_clearance::clip(s.world, {}, {0, 0, -10}), Vector3(0, 0, -10));
}

TEST(CameraClearance, OneSphereShapePerRadius) {
    PhysicsScene s;
    s.steps(1);
    camera_clearance::clip(s.world, {}, {0, 0, 1}, {}, 0.45f);
    // Read after a first clip at 0.45, so that radius is already counted. Comparing with this
    // reading keeps shapes cached earlier from mattering, but the last check needs 0.22 to be a
    // radius not used before.
    const std::size_t before = camera_clearance::cached_shapes();
    for (int i = 0; i < 10; ++i) camera_clearance::clip(s.world, {}, {0, 0, 1 + float(i)}, {}, 0.45f);
    EXPECT_EQ(camera_clearance::cached_shapes(), before);
    camera_clearance::clip(s.world, {}, {0, 0, 1}, {}, 0.22f);
    EXPECT_EQ(camera_clearance::cached_shapes(), before + 1);
}

TEST(RaceCamera, ASnapLandsOnTheTargetWithTheCarsHeading) {
    PhysicsScene s;
    Camera3D* cam = s.scene->emplace_child<Camera3D>("Camera");
    RaceCamera camera(*cam);
    EXPECT_EQ(cam->fov, 61.0f);
    EXPECT_EQ(cam->far, 260.0f);
    CameraFacts facts;
    facts.physics = &s.world;
    facts.car = car_pose({10, 0, 20}, math::PI / 2);  // facing −x
    facts.track_id = 3;
    // A step of a whole second brings the easing all the way to its target, which gives exact
    // values to compare.
    camera.update(1.0, facts);
    EXPECT_TRUE(camera.heading.is_equal_approx({-1, 0, 0}, 1e-5f));
    // Facing −x, 9.5 m behind the car is x = 10 + 9.5, with the camera 6.7 m up. The point looked
    // at is 3.4 m ahead, x = 10 − 3.4, at a height of 0.5 m.
    EXPECT_TRUE(cam->global_position().is_equal_approx({19.5f, 6.7f, 20}, 1e-4f));
    const Vector3 look = -cam->global_transform().basis.z();
    EXPECT_TRUE(look.is_equal_approx((Vector3{6.6f, 0.5f, 20} - Vector3{19.5f, 6.7f, 20}).normalized(), 1e-4f));
    // The update replaces the constructor's 260 with the far plane of the track in the facts.
    EXPECT_EQ(cam->far, 900.0f);

    struct Case {
        int track;
        float far;
    };
    for (const Case& c : {Case{0, 320}, Case{1, 320}, Case{2, 480}, Case{4, 320}, Case{5, 480}})
        EXPECT_EQ(RaceCamera::far_plane(c.track), c.far);
}

TEST(RaceCamera, HeadingEasesTheShortWayRound) {
    PhysicsScene s;
    Camera3D* cam = s.scene->emplace_child<Camera3D>("Camera");
    RaceCamera camera(*cam);
    CameraFacts facts;
    camera.heading = yaw_forward(math::deg_to_rad(170));
    facts.car = car_pose({}, math::deg_to_rad(-170));
    // 0.35 × 20° = 7°, so 170° becomes 177°. Easing the raw angles would cross the other 340° and
    // end near 51°.
    camera.update(0.05, facts);  // weight 0.35 of a 20° turn through 180°
    EXPECT_NEAR(math::rad_to_deg(math::wrap_angle(yaw_of(camera.heading))), 177.0, 1e-3);
    // A car pointing straight up keeps the world's forward direction.
    Transform3D up_pose;
    // A quarter turn about x points the car's −z straight up, so its horizontal part has no length
    // to normalise.
    up_pose.basis = Basis(Vector3{1, 0, 0}, static_cast<float>(math::PI / 2));
    facts.car = up_pose;
    camera.update(1.0, facts);
    EXPECT_TRUE(camera.heading.is_equal_approx({0, 0, -1}, 1e-5f));
}

TEST(RaceCamera, AWallBehindTheCarPullsTheTargetIn) {
    struct Case {
        float wall_z;  // a wall across the view line behind the car (car at the origin facing −z)
        // Zero means the distance is worked out from the hit point below.
        float expected_distance;
    };
    // The focus is 3.4 m ahead at (0, 0.5, −3.4); the target 9.5 m behind, 6.7 m up.
    const Vector3 focus{0, 0.5f, -3.4f};
    const Vector3 target{0, 6.7f, 9.5f};
    const float line = (target - focus).length();
    // The view line is about 14.31 m long. The wall at −1.2 is met 2.33 m from the focus, and 2.33
    // − 0.55 is under the 2.4 m minimum, so the minimum wins. The wall at 2.0 is met at 5.88 m,
    // leaving 5.33 m.
    for (const Case& c : {Case{-1.2f, 2.4f}, Case{2.0f, 0}}) {
        PhysicsScene s;
        wall(s, {20, 20, 0.2f}, {0, 0, c.wall_z});
        s.steps(1);
        Camera3D* cam = s.scene->emplace_child<Camera3D>("Camera");
        RaceCamera camera(*cam);
        CameraFacts facts;
        facts.physics = &s.world;
        facts.car = car_pose({}, 0);
        camera.update(1.0, facts);
        const float got = cam->global_position().distance_to(focus);
        if (c.expected_distance > 0) {
            EXPECT_NEAR(got, c.expected_distance, 1e-3) << "a wall closer than 2.95 m leaves 2.4 m";
        } else {
            // The hit lies where the line crosses z = wall_z − 0.1; the camera stops 0.55 m short.
            const float t = (c.wall_z - 0.1f - focus.z) / (target.z - focus.z);
            EXPECT_NEAR(got, t * line - 0.55f, 0.02);
        }
    }
}

TEST(RaceCamera, NeverEndsInsideAnObstacleAlongAScriptedQuarryDrive) {
    // The car drives a circle inside a ring of rock pillars; the camera swings through them.
    PhysicsScene s;
    s.ground();
    // The pillars stand 15° apart at 24 m, about 6.3 m between centres, so the view line crosses
    // both pillars and gaps as the car circles at 18 m.
    for (int i = 0; i < 24; ++i) {
        const double a = i * math::TAU / 24;
        wall(s, {2.5f, 12, 2.5f}, {static_cast<float>(std::cos(a) * 24), 6, static_cast<float>(std::sin(a) * 24)});
    }
    s.steps(1);
    Camera3D* cam = s.scene->emplace_child<Camera3D>("Camera");
    RaceCamera camera(*cam);
    CameraFacts facts;
    facts.physics = &s.world;
    facts.track_id = 1;
    facts.quarry_clearance = true;
    int checked = 0;
    for (int frame = 0; frame < 600; ++frame) {
        // 600 frames cover 7.2 radians, a little more than one full circle.
        const double a = frame * 0.012;
        const Vector3 car{static_cast<float>(std::cos(a) * 18), 0.6f, static_cast<float>(std::sin(a) * 18)};
        // Driving counter-clockwise seen from above, outward-facing wobble to swing the view.
        const Vector3 tangent{static_cast<float>(-std::sin(a)), 0, static_cast<float>(std::cos(a))};
        // The heading swings up to 0.6 rad either side of the direction of travel, which carries
        // the camera out towards the ring.
        const double yaw = yaw_of(tangent) + 0.6 * std::sin(frame * 0.05);
        facts.car = car_pose(car, yaw);
        // The first frame snaps the camera behind the car; the rest ease at 60 Hz from there.
        camera.update(frame == 0 ? 1.0 : 1.0 / 60.0, facts);
        EXPECT_FALSE(inside_something(s, cam->global_position(), 0.3f)) << "frame " << frame;
        ++checked;
    }
    EXPECT_EQ(checked, 600);
}

namespace {
// Members are built in the order declared: the temporary folder and the pilot must exist before
// the feedback node, which reads its preferences from that pilot's file. The tree owns the camera
// and the node. The vibration callback holds `this`, so a fixture must not be copied or moved.
struct Feedback {
    test_support::TempDir dir;
    std::string pilot = test_support::select_new_pilot();
    SceneTree tree;
    Camera3D* cam = tree.root()->emplace_child<Camera3D>("Camera");
    DrivingFeedback* feedback = tree.root()->emplace_child<DrivingFeedback>();
    std::vector<std::pair<int, float>> vibrations;
    FeedbackFacts facts;
    Feedback() {
        cam->fov = 61;
        feedback->vibrate = [this](int ms, float amplitude) { vibrations.push_back({ms, amplitude}); };
        facts.camera = cam;
        facts.has_car = true;
        facts.android = true;
    }
    // Time is rounded to whole frames, so 0.1 s is six frames. The facts stay as they are
    // throughout, so an impulse left set is presented again on each frame.
    void run(double seconds) {
        for (int i = 0; i < static_cast<int>(std::round(seconds * 60)); ++i) feedback->frame(1.0 / 60.0, facts);
    }
};
}  // namespace

TEST(DrivingFeedback, FieldOfViewWidensWithSpeedOnlyWithCameraEffects) {
    for (const bool motion : {true, false}) {
        Feedback f;
        f.feedback->motion = motion;
        f.facts.speed = 30;
        // Five seconds let the eased widening settle to within 0.01 of its final 64.
        f.run(5);
        EXPECT_NEAR(f.cam->fov, motion ? 64.0 : 61.0, 0.01) << motion;
        f.facts.stopped = true;
        f.run(1.0 / 60);
        // The exact comparison after a single frame rules out easing back.
        EXPECT_EQ(f.cam->fov, 61.0f) << "the race stopped: back to rest at once";
    }
}

TEST(DrivingFeedback, HardHitsShakeAndVibrateWithinThePreferences) {
    struct Case {
        double impulse;
        bool haptics, motion;
        double shake;
        int vibration_ms;  // 0: none
    };
    // An impulse of 1.5 is too weak to count, and shake does not grow in proportion: 3 gives 0.015
    // but 20 gives 0.055, not 0.1. Haptics off silences only the vibration. Motion off still
    // leaves a shake value but must not move the camera.
    const Case cases[] = {
        {20, true, true, 0.055, 28}, {3, true, true, 0.015, 18}, {1.5, true, true, 0, 0},
        {3, false, true, 0.015, 0},  {3, true, false, 0.015, 18},
    };
    for (const Case& c : cases) {
        Feedback f;
        f.feedback->haptics = c.haptics;
        f.feedback->motion = c.motion;
        f.facts.impulse = c.impulse;
        // One frame removes 0.4 / 60, about 0.0067, so 0.015 reads as 0.0083 afterwards.
        f.feedback->frame(1.0 / 60.0, f.facts);
        // The shake decays within the frame it starts in.
        EXPECT_NEAR(f.feedback->shake, std::max(0.0, c.shake - 0.4 / 60), 1e-9) << c.impulse;
        // Asserted rather than expected, because the first entry is read next.
        ASSERT_EQ(f.vibrations.size(), c.vibration_ms ? 1u : 0u) << c.impulse << " " << c.haptics;
        if (c.vibration_ms) {
            EXPECT_EQ(f.vibrations[0].first, c.vibration_ms);
            EXPECT_FLOAT_EQ(f.vibrations[0].second, 0.35f);
        }
        const bool moved = f.cam->h_offset != 0.0f || f.cam->v_offset != 0.0f;
        EXPECT_EQ(moved, c.motion && c.shake > 0) << c.impulse << " motion " << c.motion;
    }
}

TEST(DrivingFeedback, AHitWithinTheCooldownDoesNothing) {
    Feedback f;
    f.facts.impulse = 5;
    f.feedback->frame(1.0 / 60.0, f.facts);
    f.facts.impulse = 0;
    // Six quiet frames leave the next hit well inside the 0.25 s cooldown.
    f.run(0.1);
    f.facts.impulse = 10;
    f.feedback->frame(1.0 / 60.0, f.facts);
    EXPECT_EQ(f.vibrations.size(), 1u);
    EXPECT_LT(f.feedback->shake, 0.025);
    // The impulse is still 10 during these frames. The last frame comes 20 frames, 0.33 s, after
    // the first hit: time for one cooldown but not two, hence exactly two vibrations. It also
    // shows that an ignored hit does not restart the wait.
    f.run(0.2);
    f.feedback->frame(1.0 / 60.0, f.facts);
    EXPECT_EQ(f.vibrations.size(), 2u) << "after 0.25 s a hit counts again";
    // Not on a desktop.
    Feedback desk;
    desk.facts.android = false;
    desk.facts.impulse = 10;
    desk.feedback->frame(1.0 / 60.0, desk.facts);
    EXPECT_TRUE(desk.vibrations.empty());
}

TEST(DrivingFeedback, PreferencesLiveInThePilotsFile) {
    Feedback f;
    EXPECT_TRUE(f.feedback->haptics);
    EXPECT_TRUE(f.feedback->motion);
    EXPECT_TRUE(f.feedback->configure("motion", false));
    EXPECT_FALSE(f.feedback->motion);
    // An unknown name is refused, and the file check below confirms that no key was written for
    // it.
    EXPECT_FALSE(f.feedback->configure("volume", false));
    ConfigFile file;
    // Reading the file directly shows that the choice was saved, not just held in the node.
    ASSERT_TRUE(file.load(files::user_path(f.pilot)).ok);
    EXPECT_EQ(file.get_value("feedback", "motion"), Record(false));
    EXPECT_FALSE(file.has_section_key("feedback", "volume"));
    // Another pilot: its own file, defaults when absent.
    profiles::select(profiles::create("Autre"));
    // The node keeps its own copies of the preferences, so they are reloaded after the change of
    // pilot.
    f.feedback->reload_preferences();
    EXPECT_TRUE(f.feedback->motion);
    // A malformed value reads as the default.
    profiles::update_config(profiles::profile_path(), [](ConfigFile& c) {
        // A string where a boolean belongs; it must not be taken as false.
        c.set_value("feedback", "haptics", "non");
        return Status::Ok;
    });
    f.feedback->reload_preferences();
    EXPECT_TRUE(f.feedback->haptics);
}

// The feedback fixture is not used here because it selects a pilot. The folder comes first, then
// the profile state is reset and prepared, which leaves the pending path in force.
TEST(DrivingFeedback, ThePendingPilotKeepsNothing) {
    test_support::TempDir dir;
    profiles::reset_state();
    profiles::prepare_installation();
    ASSERT_EQ(profiles::profile_path(), "pilot_pending.cfg");
    DrivingFeedback feedback;
    // The name is known, so the call reports success even though the pending pilot has nothing
    // saved.
    EXPECT_TRUE(feedback.configure("motion", false));
    EXPECT_TRUE(feedback.motion) << "nothing was written, so the reload brings the default back";
    EXPECT_FALSE(std::filesystem::exists(dir / "pilot_pending.cfg"));
}
