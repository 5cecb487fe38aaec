#include <gtest/gtest.h>

#include "tests/engine/physics/physics_scene.hpp"

using namespace velkstra;
using velkstra::test_support::PhysicsScene;

namespace {

// A body of two shapes side by side: shape 0 a small box on the left, shape 1 a box on the right
// that hangs 0.3 m lower, so it is the one that touches first.
std::unique_ptr<RigidBody3D> two_shape_body(const Vector3& at) {
    auto body = std::make_unique<RigidBody3D>("TwoShapes");
    body->set_position(at);
    body->set_mass(50.0f);
    body->set_contact_monitor(true);
    body->set_max_contacts_reported(16);
    body->add(std::make_unique<CollisionShape3D>(BoxShape3D::make({1, 1, 1}), Transform3D::from_origin({-1.5f, 0, 0}), "Left"));
    body->add(std::make_unique<CollisionShape3D>(BoxShape3D::make({1, 1, 1}), Transform3D::from_origin({1.5f, -0.3f, 0}), "Right"));
    return body;
}

}  // namespace

TEST(PhysicsContacts, RowsNameTheShapesAndPointIntoSelf) {
    // Creation order decides which body Bullet calls A; the rows must not depend on it.
    for (const bool body_first : {true, false}) {
        SCOPED_TRACE(body_first ? "compound made first" : "block made first");
        PhysicsScene s;
        RigidBody3D* body = nullptr;
        if (body_first) body = s.add(two_shape_body({0, 2.0f, 0}));
        // A static block with a disabled shape before its real one: the real one is index 1.
        auto block = std::make_unique<StaticBody3D>("Block");
        auto* unused = block->emplace_child<CollisionShape3D>("Unused", BoxShape3D::make({1, 1, 1}));
        unused->set_disabled(true);
        block->add(std::make_unique<CollisionShape3D>(BoxShape3D::make({10, 1, 10}), Transform3D::from_origin({0, 0.5f, 0}), "Slab"));
        auto* block_node = s.add(std::move(block));
        if (!body_first) body = s.add(two_shape_body({0, 2.0f, 0}));
        body->set_angular_damp(50.0f);  // keep it from tipping off the first corner

        // Falls about 1.2 m until the right box lands on the slab top (y 1).
        bool saw_landing = false;
        for (int i = 0; i < 60 && !saw_landing; ++i) {
            s.steps(1);
            Vector3 total;
            for (const BodyContact& c : body->contacts()) {
                total += c.impulse;
                if (c.impulse.length_squared() < 1.0f) continue;
                saw_landing = true;
                EXPECT_EQ(c.other.get(), block_node);
                EXPECT_EQ(c.shape, 1) << "the lower right box lands first";
                EXPECT_EQ(c.other_shape, 1) << "the slab, after the disabled shape";
                EXPECT_GT(c.normal.y, 0.99f) << "normal from the slab into the body";
                EXPECT_GE(c.impulse.dot(c.normal), 0.0f) << "contacts push, never pull";
                EXPECT_NEAR(c.self_point.y, 1.0f, 0.06f);
                EXPECT_NEAR(c.point.y, 1.0f, 0.06f);
                EXPECT_GT(c.self_point.x, 0.9f);
            }
            if (saw_landing) {
                EXPECT_GT(total.y, 0.5f * 50.0f * 9.8f / 60.0f) << "the slab holds the body up";
            }
        }
        EXPECT_TRUE(saw_landing);
    }
}

TEST(PhysicsContacts, TwoMovingBodiesReportOppositeImpulses) {
    PhysicsScene s;
    s.world.set_gravity({});
    auto* a = s.box({1, 1, 1}, {-2, 0, 0}, 10.0f, "A");
    auto* b = s.box({1, 1, 1}, {2, 0, 0}, 10.0f, "B");
    for (auto* body : {a, b}) {
        body->set_contact_monitor(true);
        body->set_max_contacts_reported(8);
    }
    a->set_linear_velocity({6, 0, 0});
    b->set_linear_velocity({-6, 0, 0});
    Vector3 total_a;
    Vector3 total_b;
    for (int i = 0; i < 40; ++i) {
        s.steps(1);
        for (const BodyContact& c : a->contacts()) {
            EXPECT_EQ(c.other.get(), b);
            EXPECT_LT(c.normal.x, -0.99f) << "from B into A";
            total_a += c.impulse;
        }
        for (const BodyContact& c : b->contacts()) {
            EXPECT_EQ(c.other.get(), a);
            EXPECT_GT(c.normal.x, 0.99f);
            EXPECT_EQ(c.shape, 0);
            EXPECT_EQ(c.other_shape, 0);
            total_b += c.impulse;
        }
    }
    // Each body's momentum change (10 kg × 6 m/s at least) came through the rows.
    EXPECT_LT(total_a.x, -60.0f);
    EXPECT_TRUE(total_a.is_equal_approx(-total_b, 1e-2f));
    EXPECT_LT(a->linear_velocity().x, 0.01f);
}

TEST(PhysicsContacts, RowsAreCappedAndOffWithoutMonitor) {
    PhysicsScene s;
    s.ground();
    auto* capped = s.box({1, 1, 1}, {0, 0.5f, 0}, 1.0f);
    capped->set_contact_monitor(true);
    capped->set_max_contacts_reported(2);
    auto* silent = s.box({1, 1, 1}, {3, 0.5f, 0}, 1.0f);
    silent->set_max_contacts_reported(8);
    s.steps(20);
    EXPECT_EQ(capped->contact_count(), 2);
    EXPECT_EQ(silent->contact_count(), 0);
    EXPECT_EQ(capped->colliding_bodies().size(), 1u);
}

namespace {

// Applies its force in the hook, as a driving model does.
class Thruster : public RigidBody3D {
public:
    Thruster() : RigidBody3D("Thruster") {}
    Vector3 force;
    Vector3 offset;
    int calls = 0;
    int rows_seen = 0;

protected:
    void integrate_forces(double) override {
        ++calls;
        rows_seen = contact_count();
        apply_force(force, offset);
    }
};

}  // namespace

TEST(PhysicsContacts, IntegrateForcesAppliesForcesForThatStep) {
    PhysicsScene s;
    auto thruster = std::make_unique<Thruster>();
    thruster->set_mass(2.0f);
    thruster->emplace_child<CollisionShape3D>("Shape", BoxShape3D::make({1, 1, 1}));
    auto* t = s.add(std::move(thruster));
    // Hovering: the hook cancels gravity every step.
    t->force = {0, 2.0f * 9.8f, 0};
    s.steps(120);
    EXPECT_EQ(t->calls, 120);
    EXPECT_NEAR(t->linear_velocity().y, 0.0f, 1e-4f);
    EXPECT_NEAR(t->global_position().y, 0.0f, 1e-3f);

    // Off-centre push: one step gives Δv = F/m·dt and a spin about the lever.
    s.world.set_gravity({});
    t->set_linear_velocity({});
    t->force = {0, 0, -12.0f};
    t->offset = {0.5f, 0, 0};
    s.steps(1);
    t->force = {};
    const float dt = 1.0f / 60.0f;
    EXPECT_NEAR(t->linear_velocity().z, -12.0f / 2.0f * dt, 1e-4f);
    // Torque (0.5, 0, 0) × (0, 0, −12) = (0, 6, 0); a 1 m cube of 2 kg has I = 2/6.
    EXPECT_NEAR(t->angular_velocity().y, 6.0f / (2.0f / 6.0f) * dt, 1e-3f);
    // The force lasted one step only.
    const Vector3 v = t->linear_velocity();
    s.steps(5);
    EXPECT_TRUE(t->linear_velocity().is_equal_approx(v, 1e-5f));
}

TEST(PhysicsContacts, MaterialsCombineFrictionAndBounce) {
    struct Case {
        const char* name;
        PhysicsMaterial ground;
        PhysicsMaterial box;
        float friction;  // expected combined friction
    };
    const Case cases[] = {
        {"the lower friction wins", {0.9f, 0, false, false}, {0.3f, 0, false, false}, 0.3f},
        {"a rough box imposes its own", {0.2f, 0, false, false}, {0.6f, 0, true, false}, 0.6f},
        {"rough ground over a slippery box", {0.7f, 0, true, false}, {0.1f, 0, false, false}, 0.7f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsScene s;
        auto* ground = s.ground();
        ground->set_physics_material_override(std::make_shared<PhysicsMaterial>(c.ground));
        auto* box = s.box({1, 1, 1}, {0, 0.5f, 0}, 5.0f);
        box->set_physics_material_override(std::make_shared<PhysicsMaterial>(c.box));
        s.steps(10);
        box->set_linear_velocity({8, 0, 0});
        s.steps(15);
        const float decel = (8.0f - box->linear_velocity().x) / (15.0f / 60.0f);
        EXPECT_NEAR(decel, c.friction * 9.8f, 0.6f);
    }

    struct Bounce {
        const char* name;
        float ground;
        bool ground_absorbent;
        float ball;
        bool bounces;
    };
    const Bounce bounces[] = {{"a bouncy ball on plain ground", 0.0f, false, 0.9f, true},
                              {"an absorbent ground takes the bounce away", 0.9f, true, 0.9f, false},
                              {"no bounce anywhere", 0.0f, false, 0.0f, false}};
    for (const Bounce& c : bounces) {
        SCOPED_TRACE(c.name);
        PhysicsScene s;
        auto* ground = s.ground();
        auto gm = PhysicsMaterial::make(1.0f, c.ground);
        gm->absorbent = c.ground_absorbent;
        ground->set_physics_material_override(gm);
        auto ball = std::make_unique<RigidBody3D>("Ball");
        ball->set_position({0, 3, 0});
        ball->emplace_child<CollisionShape3D>("Shape", SphereShape3D::make(0.25f));
        ball->set_physics_material_override(PhysicsMaterial::make(1.0f, c.ball));
        auto* b = s.add(std::move(ball));
        float best_up = 0.0f;
        for (int i = 0; i < 90; ++i) {
            s.steps(1);
            best_up = std::max(best_up, b->linear_velocity().y);
        }
        EXPECT_EQ(best_up > 3.0f, c.bounces) << "largest upward speed " << best_up;
    }
}

TEST(PhysicsContacts, LayersAndMasksFollowTheEitherMaskRule) {
    struct Case {
        const char* name;
        std::uint32_t layer_a, mask_a, layer_b, mask_b;
        bool collide;
    };
    const Case cases[] = {
        {"same layer and mask", 1, 1, 1, 1, true},
        {"only A looks for B", 1, 2, 2, 0, true},
        {"only B looks for A", 4, 0, 2, 4, true},
        {"neither looks for the other", 1, 1, 2, 2, false},
        {"layer and mask 0 (a bench-warming bot)", 0, 0, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsScene s;
        auto* lower = s.box<StaticBody3D>({4, 1, 4}, {0, 0, 0}, 0, "Lower");
        lower->set_collision_layer(c.layer_a);
        lower->set_collision_mask(c.mask_a);
        auto* upper = s.box({1, 1, 1}, {0, 1.5f, 0}, 1.0f, "Upper");
        upper->set_collision_layer(c.layer_b);
        upper->set_collision_mask(c.mask_b);
        s.steps(60);
        EXPECT_EQ(upper->global_position().y > 0.9f, c.collide) << "upper at " << upper->global_position().y;
    }
}

TEST(PhysicsContacts, RowsNameTheTriangleSoupOfAGroundMadeOfSeveral) {
    // The ground of a world: two soups side by side after a box, in one body.
    struct Case { float x; int other_shape; };
    for (const Case& c : {Case{0, 1}, Case{30, 2}}) {
        SCOPED_TRACE(c.x);
        PhysicsScene s;
        auto ground = std::make_unique<StaticBody3D>("Ground");
        ground->add(std::make_unique<CollisionShape3D>(BoxShape3D::make({1, 1, 1}), Transform3D::from_origin({0, -20, 0}), "Deep"));
        ground->add(std::make_unique<CollisionShape3D>(ConcavePolygonShape3D::make(velkstra::test_support::flat_faces(10, 4)),
                                                       Transform3D(), "Road"));
        ground->add(std::make_unique<CollisionShape3D>(ConcavePolygonShape3D::make(velkstra::test_support::flat_faces(10, 4)),
                                                       Transform3D::from_origin({30, 0, 0}), "Verge"));
        s.add(std::move(ground));
        auto* box = s.box({1, 1, 1}, {c.x, 1.0f, 0}, 2.0f);
        box->set_contact_monitor(true);
        box->set_max_contacts_reported(8);
        s.steps(40);
        ASSERT_GT(box->contact_count(), 0);
        for (const BodyContact& row : box->contacts()) {
            EXPECT_EQ(row.other_shape, c.other_shape);
            EXPECT_EQ(row.shape, 0);
        }
    }
    // A ground of one soup has no compound; its rows still name shape 0.
    PhysicsScene s;
    s.ground();
    auto* box = s.box({1, 1, 1}, {0, 1.0f, 0}, 2.0f);
    box->set_contact_monitor(true);
    box->set_max_contacts_reported(8);
    s.steps(40);
    ASSERT_GT(box->contact_count(), 0);
    EXPECT_EQ(box->contacts().front().other_shape, 0);
}

TEST(PhysicsContacts, AGroundIsMetWhereItsOwnTrianglesLieInEveryWorld) {
    // Worlds one after another, as matches on one track and then on another: soups with the same
    // faces are built once and shared, so a ground that differs only by its height must be met at
    // its own height, and a world built after the first is gone must still be met. Grounds of one
    // soup (their own tree and edge table) and of two (one merged tree) alike.
    struct Case { int soups; float y; };
    const Case cases[] = {{2, 0.0f}, {2, 0.0f}, {2, 5.0f}, {2, 0.0f}, {1, 0.0f}, {1, 0.0f}, {1, 5.0f}, {1, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.soups << " soups at " << c.y);
        PhysicsScene s;
        auto ground = std::make_unique<StaticBody3D>("Ground");
        for (int i = 0; i < c.soups; ++i)
            ground->add(std::make_unique<CollisionShape3D>(
                ConcavePolygonShape3D::make(velkstra::test_support::flat_faces(10, 4, c.y)),
                Transform3D::from_origin({30.0f * static_cast<float>(i), 0, 0}), "Soup"));
        s.add(std::move(ground));
        for (int i = 0; i < c.soups; ++i) {
            const float x = 2.5f + 30.0f * static_cast<float>(i);
            const RayResult hit = s.world.intersect_ray({x, 20, 1.5f}, {x, -20, 1.5f});
            ASSERT_TRUE(hit.hit) << "x " << x;
            EXPECT_NEAR(hit.position.y, c.y, 1e-4f) << "x " << x;
        }
        const float x = 2.5f + 30.0f * static_cast<float>(c.soups - 1);
        auto* box = s.box({1, 1, 1}, {x, c.y + 1.0f, 1.5f}, 2.0f);
        s.steps(60);
        EXPECT_NEAR(box->global_position().y, c.y + 0.5f, 0.05f);
    }
}
