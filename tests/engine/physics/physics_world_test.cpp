#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "engine/physics/animatable_body3d.hpp"
#include "support/physics_ways.hpp"
#include "tests/engine/physics/physics_scene.hpp"

using namespace velkstra;
using velkstra::test_support::PhysicsScene;

namespace {

// Moves an animatable platform along +x with a given speed profile, once per fixed step and
// before the world steps (as the round loop moves the trailer).
class PlatformDriver : public Node {
public:
    PlatformDriver(AnimatableBody3D* platform, float accel, float top_speed)
        : Node("Driver"), platform_(platform), accel_(accel), top_(top_speed) {
        set_physics_process(true);
    }
    float speed = 0.0f;

protected:
    void physics_process(double delta) override {
        speed = std::min(top_, speed + accel_ * static_cast<float>(delta));
        platform_->translate({speed * static_cast<float>(delta), 0, 0});
    }

private:
    AnimatableBody3D* platform_;
    float accel_;
    float top_;
};

}  // namespace

TEST(PhysicsWorld, ABoxComesToRestOnATriangleMesh) {
    PhysicsScene s;
    s.ground();
    auto* box = s.box({1, 1, 1}, {0.3f, 2.0f, -0.7f}, 10.0f);
    box->set_contact_monitor(true);
    box->set_max_contacts_reported(8);
    s.steps(180);
    EXPECT_NEAR(box->global_position().y, 0.5f, 0.03f);
    EXPECT_NEAR(box->global_position().x, 0.3f, 0.01f);
    EXPECT_LT(box->linear_velocity().length(), 0.05f);
    EXPECT_TRUE(box->global_transform().basis.is_equal_approx(Basis(), 1e-3f));
    ASSERT_GT(box->contact_count(), 0);
    for (const BodyContact& c : box->contacts()) {
        EXPECT_EQ(c.other.get()->name(), "Ground");
        EXPECT_GT(c.normal.y, 0.99f);
    }
}

TEST(PhysicsWorld, AnAnimatablePlatformCarriesACarSizedBox) {
    struct Case {
        const char* name;
        float car_friction;
        float accel;  // m/s², within what the friction can hold
    };
    const Case cases[] = {{"car friction 0.08 on a gently accelerating deck", 0.08f, 0.4f},
                          {"full friction, brisk start", 1.0f, 3.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsScene s;
        s.ground(200.0f, 8);
        auto* platform = s.box<AnimatableBody3D>({10, 0.5f, 10}, {0, 0.25f, 0}, 0, "Platform");
        platform->set_physics_material_override(PhysicsMaterial::make(0.65f));
        auto* driver = s.add(std::make_unique<PlatformDriver>(platform, c.accel, 3.0f));
        auto* car = s.box({1.9f, 1.2f, 4.0f}, {0, 0.5f + 0.6f + 0.01f, 0}, 1100.0f, "Car");
        car->set_physics_material_override(PhysicsMaterial::make(c.car_friction));
        car->set_linear_damp(0.08f);
        car->set_angular_damp(1.6f);
        s.steps(60);  // settle
        const float start_offset = car->global_position().x - platform->global_position().x;
        s.steps(60 * 12);
        EXPECT_FLOAT_EQ(driver->speed, 3.0f);
        EXPECT_NEAR(platform->linear_velocity().x, 3.0f, 1e-3f);
        EXPECT_NEAR(car->linear_velocity().x, 3.0f, 0.1f);
        EXPECT_GT(platform->global_position().x, 20.0f);
        const float offset = car->global_position().x - platform->global_position().x;
        EXPECT_NEAR(offset, start_offset, 0.5f) << "the car slid on the deck";
        EXPECT_NEAR(car->global_position().y, 1.1f, 0.05f);
    }
}

// A world steps the way it was made with, whatever the setting says later; on Bullet's own code
// as on the fast path, a box comes to rest on a soup and a moving platform carries a car-sized
// box, and the lone and batched rays answer alike.
TEST(PhysicsWorld, AWorldKeepsTheWayItWasMadeWithAndPlaysSoundlyEitherWay) {
    for (const bool fast_path : {true, false}) {
        SCOPED_TRACE(test_support::PhysicsWay::name(fast_path));
        test_support::PhysicsWay way(fast_path);
        PhysicsScene s;
        ASSERT_EQ(s.world.fast_path(), fast_path);
        {
            test_support::PhysicsWay other(!fast_path);
            EXPECT_EQ(s.world.fast_path(), fast_path);
        }
        s.ground(200.0f, 8);
        auto* box = s.box({1, 1, 1}, {-6.0f, 2.0f, 0.0f}, 10.0f);
        auto* platform = s.box<AnimatableBody3D>({10, 0.5f, 10}, {8, 0.25f, 0}, 0, "Platform");
        s.add(std::make_unique<PlatformDriver>(platform, 1.0f, 3.0f));
        auto* car = s.box({1.9f, 1.2f, 4.0f}, {8, 0.5f + 0.6f + 0.01f, 0}, 1100.0f, "Car");
        s.steps(60 * 6);
        EXPECT_NEAR(box->global_position().y, 0.5f, 0.03f);
        EXPECT_LT(box->linear_velocity().length(), 0.05f);
        EXPECT_NEAR(car->linear_velocity().x, 3.0f, 0.1f);
        EXPECT_NEAR(car->global_position().x - platform->global_position().x, 0.0f, 0.5f);
        EXPECT_NEAR(car->global_position().y, 1.1f, 0.05f);
        RayQuery rays[3];
        RayResult batched[3];
        const float xs[3] = {-6.0f, 0.0f, platform->global_position().x};
        for (int i = 0; i < 3; ++i) {
            rays[i].from = {xs[i], 5.0f, 0.2f};
            rays[i].to = {xs[i], -5.0f, 0.2f};
        }
        s.world.intersect_rays(rays, batched, 3);
        for (int i = 0; i < 3; ++i) {
            const RayResult alone = test_support::lone_ray(s.world, rays[i]);
            ASSERT_TRUE(alone.hit) << i;
            test_support::expect_same_hit(batched[i], alone);
        }
        EXPECT_EQ(batched[0].collider.id(), box->instance_id());
        EXPECT_EQ(batched[2].collider.id(), car->instance_id());
    }
}

TEST(PhysicsWorld, IdenticalWorldsGiveBitIdenticalTransforms) {
    auto run = [](std::vector<Transform3D>& out) {
        PhysicsScene s;
        s.ground(30.0f, 12);
        std::vector<RigidBody3D*> bodies;
        for (int i = 0; i < 12; ++i) {
            auto* b = s.box({0.8f, 0.6f, 1.4f}, {0.37f * static_cast<float>(i % 3), 1.0f + 0.9f * static_cast<float>(i), 0.21f * static_cast<float>(i % 4)}, 5.0f + static_cast<float>(i));
            b->set_angular_velocity({0.3f * static_cast<float>(i), 0.1f, -0.2f});
            bodies.push_back(b);
        }
        s.steps(240);
        for (auto* b : bodies) out.push_back(b->global_transform());
    };
    std::vector<Transform3D> a;
    std::vector<Transform3D> b;
    run(a);
    run(b);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(std::memcmp(&a[i], &b[i], sizeof(Transform3D)), 0) << "body " << i;
    // The pile actually moved and collided, so the comparison means something.
    EXPECT_LT(a.back().origin.y, 8.0f);
}

namespace {

// Frees or removes another body from inside its own hook, while the world is stepping.
class Remover : public RigidBody3D {
public:
    enum class How { QueueFree, RemoveAndDestroy };
    Remover(Node* victim, How how) : RigidBody3D("Remover"), victim_(victim), how_(how) {}
    bool world_was_stepping = false;

protected:
    void integrate_forces(double) override {
        Node* victim = victim_.get();
        if (!victim) return;
        world_was_stepping = world()->is_stepping();
        if (how_ == How::QueueFree) {
            victim->queue_free();
        } else {
            std::unique_ptr<Node> owned = victim->parent()->remove_child(victim);
            owned.reset();
        }
    }

private:
    Handle<Node> victim_;
    How how_;
};

}  // namespace

TEST(PhysicsWorld, ABodyFreedDuringAStepLeavesSafely) {
    for (const auto how : {Remover::How::QueueFree, Remover::How::RemoveAndDestroy}) {
        PhysicsScene s;
        s.ground();
        // The victim rests on the ground under the remover, so both hold contacts with it.
        auto* victim = s.box({1, 1, 1}, {0, 0.5f, 0}, 2.0f, "Victim");
        victim->set_contact_monitor(true);
        victim->set_max_contacts_reported(8);
        auto remover = std::make_unique<Remover>(victim, how);
        remover->set_position({0, 1.5f, 0});
        remover->set_contact_monitor(true);
        remover->set_max_contacts_reported(8);
        remover->emplace_child<CollisionShape3D>("Shape", BoxShape3D::make({1, 1, 1}));
        auto* r = s.add(std::move(remover));
        const Handle<Node> victim_handle(victim);
        const int before = s.world.body_count();
        s.steps(1);  // the remover's hook runs inside this step
        EXPECT_TRUE(r->world_was_stepping);
        EXPECT_FALSE(victim_handle) << "the victim is gone after the step";
        EXPECT_EQ(s.world.body_count(), before - 1);
        s.steps(90);  // the remover falls onto the ground where the victim stood
        EXPECT_NEAR(r->global_position().y, 0.5f, 0.05f);
        for (const BodyContact& c : r->contacts()) EXPECT_NE(c.other.id(), victim_handle.id());
    }
}

TEST(PhysicsWorld, GravityIsSettableAndScaledPerBody) {
    PhysicsScene s;
    s.world.set_gravity({0, -2.0f, 0});
    auto* normal = s.box({1, 1, 1}, {0, 100, 0});
    auto* light = s.box({1, 1, 1}, {5, 100, 0});
    light->set_gravity_scale(0.5f);
    s.steps(60);
    EXPECT_NEAR(normal->linear_velocity().y, -2.0f, 0.01f);
    EXPECT_NEAR(light->linear_velocity().y, -1.0f, 0.01f);
}

TEST(PhysicsWorld, DampingIsLinearInTheStepEvenAboveOne) {
    PhysicsScene s;
    s.world.set_gravity({});
    auto* b = s.box({1, 1, 1}, {0, 0, 0});
    b->set_angular_damp(1.6f);
    b->set_linear_damp(0.08f);
    b->set_linear_velocity({10, 0, 0});
    b->set_angular_velocity({0, 2, 0});
    s.steps(1);
    const float dt = 1.0f / 60.0f;
    EXPECT_NEAR(b->linear_velocity().x, 10.0f * (1.0f - dt * 0.08f), 1e-4f);
    EXPECT_NEAR(b->angular_velocity().y, 2.0f * (1.0f - dt * 1.6f), 1e-4f);
}

// A body whose lone collider is a triangle soup smooths the soup's shared edges: a box sliding
// fast over many of them keeps the face normal at every contact and stays on the floor.
TEST(PhysicsWorld, ABoxSlidesOverTheSharedEdgesOfALoneSoupWithoutHopping) {
    PhysicsScene s;
    s.ground(60.0f, 120);
    auto* box = s.box({1.8f, 0.5f, 1.2f}, {-40.0f, 0.25f, 0.3f}, 10.0f);
    box->set_contact_monitor(true);
    box->set_max_contacts_reported(8);
    s.steps(30);
    box->set_linear_velocity({18.0f, 0.0f, 1.5f});
    float lowest_normal = 1.0f, fastest_rise = 0.0f;
    for (int i = 0; i < 150; ++i) {
        s.steps(1);
        fastest_rise = std::max(fastest_rise, box->linear_velocity().y);
        for (const BodyContact& c : box->contacts()) lowest_normal = std::min(lowest_normal, c.normal.y);
    }
    EXPECT_GT(box->global_position().x, -30.0f);  // it did slide across many cells
    EXPECT_GT(lowest_normal, 0.999f);
    EXPECT_LT(fastest_rise, 0.5f);  // uncorrected edges throw it up at metres a second
}

// A step left out leaves the world exactly as it was: a box falling onto the ground, held for a
// few frames mid-fall by a node that asks before the world steps, lands bit for bit where a box
// never held lands, the held frames taken out of its clock; and only the frames asked are held.
TEST(PhysicsWorld, ASkippedStepLeavesTheWorldAsItWas) {
    class Holder : public Node {
    public:
        explicit Holder(PhysicsWorld& world) : Node("Holder"), world_(world) { set_physics_process(true); }
        int frames = 0;

    protected:
        void physics_process(double) override {
            if (frames > 0) {
                --frames;
                world_.skip_step();
            }
        }

    private:
        PhysicsWorld& world_;
    };
    PhysicsScene held, plain;
    for (PhysicsScene* s : {&held, &plain}) s->ground();
    auto* box = held.box({1, 1, 1}, {0.2f, 3.0f, 0.1f}, 5.0f);
    auto* twin = plain.box({1, 1, 1}, {0.2f, 3.0f, 0.1f}, 5.0f);
    auto* holder = held.add(std::make_unique<Holder>(held.world));
    held.steps(20);
    plain.steps(20);
    const Transform3D pose = box->global_transform();
    const Vector3 velocity = box->linear_velocity();
    ASSERT_LT(velocity.y, -1.0f) << "mid-fall";
    const std::uint64_t stepped = held.world.steps();
    holder->frames = 7;
    held.steps(7);
    EXPECT_EQ(held.world.steps(), stepped);
    EXPECT_EQ(held.world.skipped_steps(), 7u);
    EXPECT_EQ(box->global_transform(), pose);
    EXPECT_EQ(box->linear_velocity(), velocity);
    held.steps(150);
    plain.steps(150);
    EXPECT_EQ(held.world.steps(), stepped + 150);
    EXPECT_EQ(held.world.skipped_steps(), 7u);
    EXPECT_EQ(box->global_transform(), twin->global_transform());
    EXPECT_EQ(box->linear_velocity(), twin->linear_velocity());
    EXPECT_NEAR(box->global_position().y, 0.5f, 0.03f) << "landed";
}
