/*
 * Checks the spray, ground marks and impact sparks that DrawnSurfaceEffects makes for cars. Stage
 * builds a whole track in a scene tree and serves as the GameScene the effects query for car,
 * ground and circuit. Its drive method places the car by hand and steps the effects once per
 * placement, after the test has called configure. Crowd is a bare scene that is only configured,
 * to count particles, and the last test steps ImpactFeedback by itself with cues from a lambda.
 */
#include "game/world_view/surface_effects.hpp"

#include <gtest/gtest.h>

#include "engine/core/scene_tree.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body3d.hpp"
#include "engine/render/cpu_particles_3d.hpp"
#include "engine/render/multimesh.hpp"
#include "game/vehicles/game_scene.hpp"
#include "game/vehicles/vehicle_body.hpp"
#include "game/world/docks_base.hpp"
#include "game/world/world_builder.hpp"
#include "game/world/world_test_support.hpp"

namespace velkstra::game {
namespace {

// A one-car scene on a fully built track. The constructor adds the effects but does not configure
// them, so a test can first change the car's metadata or replace the car.
struct Stage : GameScene {
    SceneTree tree;
    Node3D* root = nullptr;
    std::unique_ptr<testing::BuiltWorld> built;
    RigidBody3D* car = nullptr;
    DrawnSurfaceEffects* effects = nullptr;

    explicit Stage(int track) {
        root = static_cast<Node3D*>(tree.set_current_scene_now(std::make_unique<Node3D>("Scene")));
        built = testing::make_host(track);
        // Ownership of the arena passes to the tree here, before the builders run. From now on the
        // world is reached through host.arena, not built->arena.
        built->host.arena = root->add(std::move(built->arena));
        if (track == Circuit::DOCKS) docks_base::lay(built->host);
        world_builder::build(built->host);
        car = root->emplace_child<RigidBody3D>("Car");
        // The physics never steps here: the test places the car and gives it its velocity.
        car->emplace_child<CollisionShape3D>("Body", BoxShape3D::make({1.8f, 0.8f, 3.4f}));
        car->set_meta("model", 1);
        effects = root->add(std::make_unique<DrawnSurfaceEffects>());
    }

    const std::vector<RigidBody3D*>& competitors() const override {
        // The lambda reads car when it runs, so a test that points stage.car at another body gets
        // that body listed.
        return keep_competitors(listed, [this](auto&& emit) { emit(car); });
    }
    mutable std::vector<RigidBody3D*> listed;
    const CollisionObject3D* ground() const override { return built->host.ground; }
    int track_id() const override { return built->host.track_id; }
    // The interface makes this method const, while the service is fetched from a non-const tree,
    // hence the cast.
    PhysicsWorld* physics() const override { return &const_cast<SceneTree&>(tree).service<PhysicsWorld>(); }
    const Circuit* circuit() const override { return built->circuit.get(); }

    // Drives the car along the route at `speed` m/s and `lane` for `seconds` at 60 steps a second.
    void drive(double from, double lane, double speed, double seconds) {
        // For example, 12 m/s for 1.5 s is 90 steps of 0.2 m, so a drive from 40 ends at 57.8. A
        // speed of 0 repeats the same pose on each step.
        const int steps = static_cast<int>(seconds * 60);
        for (int i = 0; i < steps; ++i) {
            const double s = from + speed * i / 60.0;
            const Transform3D pose = built->circuit->sample(s, lane);
            // The collision box is 0.8 m high, so a centre 0.5 m above the road leaves its
            // underside 0.1 m clear.
            car->set_global_transform(Transform3D(pose.basis, pose.origin + pose.basis.y() * 0.5f));
            // Forward is -z of the route's pose. The velocity has to be set as well, since moving
            // the node by hand gives the body none.
            car->set_linear_velocity(-pose.basis.z() * static_cast<float>(speed));
            effects->step(*this, 1.0 / 60);
        }
    }
};

// Until it enters a tree nothing is built, and every call returns without building it.
TEST(SurfaceEffects, OutsideATreeNothingIsBuiltAndEveryCallReturns) {
    Stage stage(Circuit::QUARRY);
    // Never added to the tree, unlike stage.effects, so it stays unbuilt even though the stage
    // around it is complete.
    DrawnSurfaceEffects loose;
    loose.configure(stage);
    loose.set_paused(true);
    loose.set_paused(false);
    for (int i = 0; i < 60; ++i) loose.step(stage, 1.0 / 60);
    loose.clear_marks();
    loose.stop_emitting();
    EXPECT_FALSE(loose.built());
    EXPECT_EQ(loose.child_count(), 0);
    EXPECT_EQ(loose.impacts(), nullptr);
    EXPECT_EQ(loose.mark_count(), 0);
}

TEST(SurfaceEffects, LooseGroundSpraysAndMarksWhilePavedGroundStaysClean) {
    struct Case {
        int track;
        double lane;
        bool throws;
    } cases[] = {{Circuit::QUARRY, 0.0, true}, {Circuit::DOCKS, 0.0, false}, {Circuit::MOON_BASE, 0.0, true}};
    for (const Case& c : cases) {
        Stage stage(c.track);
        stage.effects->configure(stage);
        CPUParticles3D* spray = stage.effects->spray_of(stage.car->instance_id());
        ASSERT_NE(spray, nullptr);
        // The two emitters split 40 particles, 27 for spray and 13 for bursts, which is the full
        // share of a single car.
        EXPECT_EQ(spray->amount() + stage.effects->burst_of(stage.car->instance_id())->amount(), 40);
        stage.drive(40, c.lane, 12, 1.5);
        EXPECT_EQ(stage.effects->mark_count() > 0, c.throws) << c.track;
        EXPECT_EQ(spray->is_emitting(), c.throws) << c.track;
    }
}

TEST(SurfaceEffects, WildCarKeysAreClampedNotTrusted) {
    struct Case {
        const char* key;
        Record value;
        bool marks;
    } cases[] = {
        {"fx_ray_length", -5.0, false},      // at least 5 cm: too short to reach the ground from 0.12 m up
        {"fx_ray_length", 1e9, true},        // at most 5 m
        {"fx_axle", "wide", true},           // not a number: the default
    };
    for (const Case& c : cases) {
        Stage stage(Circuit::QUARRY);
        // The key is on the car before configure, so it is in place whether configure or a later
        // step reads it.
        stage.car->set_meta(c.key, c.value);
        stage.effects->configure(stage);
        stage.drive(40, 0, 12, 1.0);
        EXPECT_EQ(stage.effects->mark_count() > 0, c.marks) << c.key;
    }
}

// Has no ground and no physics, which is enough because its test calls configure and never step.
struct Crowd : GameScene {
    SceneTree tree;
    std::vector<RigidBody3D*> cars;
    const std::vector<RigidBody3D*>& competitors() const override { return cars; }
    const CollisionObject3D* ground() const override { return nullptr; }
    int track_id() const override { return 1; }
    PhysicsWorld* physics() const override { return nullptr; }
};

// Six cars get 27 + 13 = 40 particles each, 240 in all, and twelve get 14 + 6 = 20 each, again
// 240. A lone car still gets 40, so the share per car has a ceiling. In compact mode that ceiling
// is 19 + 9 = 28.
TEST(SurfaceEffects, ParticleBudgetIsSharedByTheCars) {
    struct Case {
        int cars;
        bool compact;
        int spray, burst;
    } cases[] = {{6, false, 27, 13}, {25, true, 3, 3}, {1, false, 27, 13}, {1, true, 19, 9}, {12, false, 14, 6}};
    for (const Case& c : cases) {
        Crowd scene;
        auto* root = static_cast<Node3D*>(scene.tree.set_current_scene_now(std::make_unique<Node3D>("Scene")));
        for (int i = 0; i < c.cars; ++i) scene.cars.push_back(root->emplace_child<RigidBody3D>("Car"));
        auto* fx = root->emplace_child<DrawnSurfaceEffects>();
        fx->configure(scene, c.compact);
        int total = 0;
        for (RigidBody3D* car : scene.cars) {
            EXPECT_EQ(fx->spray_of(car->instance_id())->amount(), c.spray) << c.cars;
            EXPECT_EQ(fx->burst_of(car->instance_id())->amount(), c.burst) << c.cars;
            total += c.spray + c.burst;
        }
        EXPECT_LE(total, c.compact ? DrawnSurfaceEffects::COMPACT_BUDGET : DrawnSurfaceEffects::PARTICLE_BUDGET);
    }
}

TEST(SurfaceEffects, StandingStillStopsTheSprayAndLaysNoMarks) {
    Stage stage(Circuit::QUARRY);
    stage.effects->configure(stage);
    stage.drive(40, 0, 12, 1.0);
    const int marks = stage.effects->mark_count();
    // The first drive ends at 51.8, so this one holds the car 0.2 m further on for 120 steps at
    // zero speed.
    stage.drive(52, 0, 0, 2.0);
    EXPECT_EQ(stage.effects->mark_count(), marks);
    EXPECT_FALSE(stage.effects->spray_of(stage.car->instance_id())->is_emitting());
}

TEST(SurfaceEffects, PausedStepsAdvanceNothing) {
    Stage stage(Circuit::QUARRY);
    stage.effects->configure(stage);
    stage.drive(40, 0, 12, 0.5);
    stage.effects->set_paused(true);
    const int marks = stage.effects->mark_count();
    const auto* h = stage.effects->history_of(stage.car->instance_id());
    // Copied by value, because h points at the live history that the next drive would change if
    // the pause failed.
    const Vector3 before = h->previous_position;
    // The car itself still moves, from about 46 to 60 and beyond, so unchanged marks and history
    // can only come from the pause.
    stage.drive(60, 0, 12, 1.0);
    EXPECT_EQ(stage.effects->mark_count(), marks);
    EXPECT_EQ(h->previous_position, before);
    // A speed scale of 0 also freezes the particles already in flight.
    EXPECT_EQ(stage.effects->spray_of(stage.car->instance_id())->speed_scale, 0.0f);
}

TEST(SurfaceEffects, MarkRingKeepsTheNewest720AndJumpsBreakTheTrail) {
    Stage stage(Circuit::QUARRY);
    stage.effects->configure(stage);
    // draw_track is fed samples directly here, so the id need not belong to a car in the stage.
    const ObjectId car{77};
    auto hit = [](float z) {
        DrawnSurfaceEffects::Sample s;
        s.position = Vector3(0, 0, z);
        s.normal = Vector3::up();
        s.rear = true;
        s.side = 1;
        s.material = "earth";
        return s;
    };
    // A jump of more than 3 m lays nothing; the newer anchor starts the next mark.
    stage.effects->draw_track(car, hit(0));
    stage.effects->draw_track(car, hit(-3.5f));
    EXPECT_EQ(stage.effects->mark_count(), 0);
    stage.effects->draw_track(car, hit(-4.0f));
    EXPECT_EQ(stage.effects->mark_count(), 1);
    // The mark lies midway between its two samples: (-3.5 - 4.0) / 2 = -3.75. Its length is
    // carried by the z axis of the transform.
    const Transform3D first = stage.effects->marks()->get_instance_transform(0);
    EXPECT_NEAR(first.origin.z, -3.75f, 1e-5);
    EXPECT_NEAR(first.basis.z().length(), 0.54f, 1e-5);  // 0.5 m plus the 4 cm overlap
    // With the mark already laid this makes 721, one more than the ring holds, so the count stays
    // at 720 and the cursor has wrapped to 1.
    for (int i = 0; i < 720; ++i) stage.effects->draw_track(car, hit(-4.0f - 0.5f * (i + 1)));
    EXPECT_EQ(stage.effects->mark_count(), 720);
    EXPECT_EQ(stage.effects->mark_cursor(), 1);
    // The 721st overwrote the first.
    EXPECT_NEAR(stage.effects->marks()->get_instance_transform(0).origin.z, -4.0f - 0.5f * 719.5f, 1e-3);
    stage.effects->clear_marks();
    EXPECT_EQ(stage.effects->mark_count(), 0);
    EXPECT_EQ(stage.effects->marks()->drawn_instance_count(), 0);
}

TEST(SurfaceEffects, SparksComeFromTheCarsOwnImpactCueOncePerSerial) {
    Stage stage(Circuit::QUARRY);
    auto* car = stage.root->emplace_child<VehicleBody>("Hit");
    car->set_position(Vector3(0, 50, 0));  // in the air: no spray, only sparks
    // Replaces the stage's own car before configure, so the effects are set up for the VehicleBody
    // that carries the impact cue.
    stage.car = car;
    stage.effects->configure(stage);
    car->impact_state.serial = 1;
    car->impact_state.remaining = 0.3;
    car->impact_state.point = Vector3(1, 50, 0);
    car->impact_state.power = 4.0;
    // Five steps cover 0.083 s, less than the 0.3 s the cue has remaining, so the cue is still
    // live on each step and only its serial holds the count at one.
    for (int i = 0; i < 5; ++i) stage.effects->step(stage, 1.0 / 60);
    EXPECT_EQ(stage.effects->impacts()->bursts_shown(), 1);
    EXPECT_EQ(car->play.impact_seen, 1);
}

TEST(ImpactFeedback, OneBurstPerSerialAndOnePerCollision) {
    SceneTree tree;
    auto* root = static_cast<Node3D*>(tree.set_current_scene_now(std::make_unique<Node3D>("Scene")));
    auto* bursts = root->emplace_child<ImpactFeedback>();
    auto* a = root->emplace_child<VehicleBody>("A");
    auto* b = root->emplace_child<VehicleBody>("B");
    ImpactCue cue_a{1, 0.3, Vector3(0, 1, 0), 3.0}, cue_b{1, 0.3, Vector3(0.5f, 1, 0), 3.0};
    // Captures the cues by reference, so raising a serial below is seen by the next step.
    ImpactCueSource cues = [&](const RigidBody3D& body) -> std::optional<ImpactCue> {
        return &body == a ? cue_a : cue_b;
    };
    bursts->step({a, b}, 1.0 / 60, cues);  // both cars of one collision: one burst
    EXPECT_EQ(bursts->bursts_shown(), 1);
    bursts->step({a, b}, 1.0 / 60, cues);  // the same serials: nothing new
    EXPECT_EQ(bursts->bursts_shown(), 1);
    cue_a.serial = 2;
    bursts->step({a}, 0.03, cues);  // 0.03 s after and 0.5 m from the last: merged
    EXPECT_EQ(bursts->bursts_shown(), 1);
    cue_b.serial = 2;
    bursts->step({b}, 0.06, cues);  // 0.06 s after: a burst of its own
    EXPECT_EQ(bursts->bursts_shown(), 2);
    // With the two bursts above this makes eight, and the cursor ends at 8 - 6 = 2.
    for (int i = 0; i < 6; ++i) bursts->burst(Vector3(10.0f * i, 0, 0), 3.0);
    EXPECT_EQ(bursts->cursor(), 2);  // eight bursts in a ring of six
}

}  // namespace
}  // namespace velkstra::game
