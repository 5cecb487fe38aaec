// The truck rig on a flat floor under the docks road: drive, brake and reverse, the defences, the
// one-wheel rule and the overturn timer, each read from the bodies' real motion.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "engine/core/scene_tree.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "engine/physics/shape3d.hpp"
#include "game/fugitif/fugitif_config.hpp"
#include "game/fugitif/fugitif_track.hpp"
#include "game/fugitif/truck_rig.hpp"
#include "game/scene/fugitif_match_scene.hpp"

namespace velkstra::game {
namespace {

constexpr double STEP = SceneTree::PHYSICS_DELTA;

// Steps its rig in the fixed step, before the physics world moves the bodies.
class RigDriver : public Node3D {
public:
    RigDriver() : Node3D("Driver") { set_physics_process(true); }
    TruckRig* rig = nullptr;
    const FugitifTrack* course = nullptr;
    std::function<void(TruckRig&)> before;

protected:
    void physics_process(double dt) override {
        if (before) before(*rig);
        rig->step(*course, dt);
    }
};

struct RigFixture {
    SceneTree tree;
    Node* root = tree.set_current_scene_now(std::make_unique<Node3D>("Scene"));
    std::unique_ptr<FugitifTrack> course = FugitifTrack::make(0);
    RigDriver* driver = root->emplace_child<RigDriver>();
    TruckRig* rig = nullptr;

    // The rig on the road at station 54, facing along it; `tilt` rolls it about its length.
    explicit RigFixture(double tilt = 0.0) {
        auto* ground = root->emplace_child<StaticBody3D>("Ground");
        ground->add(std::make_unique<CollisionShape3D>(BoxShape3D::make(Vector3(600, 1, 600)),
                                                       Transform3D::from_origin(Vector3(0, -0.5f, 0)), "Floor"));
        rig = root->emplace_child<TruckRig>("Rig0");
        Transform3D pose = course->sample(54.0);
        pose.origin.y += 0.03f;
        if (tilt != 0.0) {
            pose.basis = Basis(pose.basis.z(), float(tilt)) * pose.basis;
            pose.origin.y += 1.5f;
        }
        rig->build(0, pose);
        driver->rig = rig;
        driver->course = course.get();
    }
    void run(double seconds) {
        for (int i = 0; i < std::lround(seconds / STEP); ++i) tree.iteration(STEP);
    }
    // Gas along the road with the steering of the scene's autopilot.
    void follow_road() {
        driver->before = [this](TruckRig& r) {
            r.control.steer = FugitifMatchScene::autopilot(r, *course, 0.0).steer;
        };
    }
    double forward_speed() const {
        return rig->tractor->linear_velocity().dot(-rig->tractor->global_transform().basis.z().normalized());
    }
};

TEST(TruckRigTest, BuildsTheDeckRampAndHitch) {
    RigFixture f;
    EXPECT_EQ(f.rig->tractor->mass(), float(fugitif_config::TRUCK_MASS));
    EXPECT_EQ(f.rig->trailer->mass(), float(fugitif_config::TRAILER_MASS));
    EXPECT_EQ(f.rig->tractor->collision_layer(), 2u);
    EXPECT_EQ(f.rig->tractor->collision_mask(), 7u);
    EXPECT_EQ(f.rig->trailer->get_meta("rig_slot"), 0);
    // Deck, headboard, drawbar, two curbs and twelve ramp slices.
    EXPECT_EQ(f.rig->trailer->shape_nodes().size(), 17u);
    // Trailer 5 m behind the tractor; undressed, it has no wheels to turn.
    EXPECT_NEAR(f.rig->trailer->global_position().distance_to(f.rig->tractor->global_position()), 5.0f, 1e-3f);
    EXPECT_EQ(f.rig->looks(), nullptr);
    f.run(1.0);
    EXPECT_EQ(f.rig->grounded, 4);
    EXPECT_TRUE(f.rig->alive);
    // The hitch holds the trailer at its place while the rig settles.
    EXPECT_NEAR(f.rig->trailer->global_position().distance_to(f.rig->tractor->global_position()), 5.0f, 0.1f);
}

TEST(TruckRigTest, GasBrakeAndReverse) {
    RigFixture f;
    f.follow_road();
    f.rig->control = {true, false, 0.0};
    f.run(6.0);
    const double cruise = f.forward_speed();
    EXPECT_NEAR(cruise, fugitif_config::TOP_SPEED, 2.0);
    EXPECT_GT(f.rig->distance, 50.0);

    // Braking decelerates at most 18 m/s² from the engine (the tyres add their own drag).
    f.driver->before = nullptr;
    f.rig->control = {false, true, 0.0};
    f.run(0.25);
    const double lost = cruise - f.forward_speed();
    EXPECT_GT(lost, 3.0);
    EXPECT_LT(lost, 0.25 * 18.0 + 1.2);
    // Held on past a standstill, the pedal reverses: it aims at −8.5 m/s, and the tyres' rolling
    // resistance settles the rig a little short of it.
    f.run(5.0);
    EXPECT_TRUE(f.rig->reverse_engaged);
    EXPECT_LT(f.forward_speed(), -7.0);
    EXPECT_GT(f.forward_speed(), -fugitif_config::REVERSE_LIMIT);
    // Releasing the pedal ends reverse at once.
    f.rig->control = {};
    f.run(STEP);
    EXPECT_FALSE(f.rig->reverse_engaged);
}

TEST(TruckRigTest, Defences) {
    struct Case {
        const char* label;
        const char* kind;
        DriveInput during;
        double expect_min, expect_max;  // forward speed 1 s after the request
    };
    const Case cases[] = {
        {"brake stops the rig and the gas gives nothing", "brake", {true, false, 0.0}, -0.5, 3.0},
        {"boost beyond top speed", "boost", {true, false, 0.0}, fugitif_config::TOP_SPEED + 2.0, 28.0},
        {"boost with the brake held pushes nothing", "boost", {false, true, 0.0}, -1.0, 8.0},
    };
    for (const Case& c : cases) {
        RigFixture f;
        f.follow_road();
        f.rig->control = {true, false, 0.0};
        f.run(5.0);
        ASSERT_TRUE(f.rig->resources.request(c.kind)) << c.label;
        f.rig->control = c.during;
        f.run(1.0);
        const double v = f.forward_speed();
        EXPECT_GE(v, c.expect_min) << c.label;
        EXPECT_LE(v, c.expect_max) << c.label;
        if (std::string_view(c.kind) == "brake") {
            EXPECT_FALSE(f.rig->reverse_engaged) << c.label;
        }
    }
}

TEST(TruckRigTest, WithoutTwoWheelsOnTheGroundNothingDrives) {
    RigFixture f;
    f.run(0.5);
    // Lifted clear of the floor: no wheel touches, and the engine adds nothing to the fall.
    f.driver->before = [](TruckRig& rig) { rig.control = {true, false, 0.0}; };
    const Transform3D up = f.rig->tractor->global_transform().translated(Vector3(0, 30, 0));
    f.rig->tractor->set_global_transform(up);
    f.rig->trailer->set_global_transform(f.rig->trailer->global_transform().translated(Vector3(0, 30, 0)));
    f.run(0.5);
    EXPECT_LT(f.rig->grounded, 2);
    EXPECT_LT(std::abs(f.forward_speed()), 0.5);
    EXPECT_TRUE(f.rig->driving_kind.empty());
}

TEST(TruckRigTest, OverturnedForThreeSecondsIsEliminated) {
    RigFixture f(std::numbers::pi);  // on its roof
    f.run(0.5);
    ASSERT_GT(f.rig->flipped_time, 0.0);
    const double settled = f.rig->flipped_time;
    f.run(2.9 - settled - 0.05);
    EXPECT_TRUE(f.rig->alive);
    f.run(0.2);
    EXPECT_FALSE(f.rig->alive);
    EXPECT_EQ(f.rig->reason, "overturned");
    // The first reason is kept.
    f.rig->eliminate("captured");
    EXPECT_EQ(f.rig->reason, "overturned");
}

}  // namespace
}  // namespace velkstra::game
