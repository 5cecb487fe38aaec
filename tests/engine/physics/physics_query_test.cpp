#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "engine/core/log.hpp"
#include "tests/engine/physics/physics_scene.hpp"

using namespace velkstra;
using velkstra::test_support::PhysicsScene;

namespace {

// Three slabs stacked under a downward ray: "Top" (layer 1) at y 3, "Middle" (layer 2) at y 2,
// and the triangle-mesh ground (layer 1) at y 0.
struct Stack {
    PhysicsScene s;
    StaticBody3D* ground = s.ground(20.0f, 4);
    StaticBody3D* top = slab("Top", 3.0f, 1);
    StaticBody3D* middle = slab("Middle", 2.0f, 2);

    StaticBody3D* slab(const char* name, float y, std::uint32_t layer) {
        auto* b = s.box<StaticBody3D>({2, 0.2f, 2}, {0, y, 0}, 0, name);
        b->set_collision_layer(layer);
        return b;
    }
};

}  // namespace

TEST(PhysicsQueries, RaysRespectExclusionsAndMasks) {
    Stack st;
    const ObjectId top = st.top->instance_id();
    const ObjectId middle = st.middle->instance_id();
    struct Case {
        const char* name;
        std::uint32_t mask;
        std::vector<ObjectId> exclude;
        bool bodies;
        const char* expected;  // null: no hit
        float y;
    };
    const Case cases[] = {
        {"nearest first", ALL_LAYERS, {}, true, "Top", 3.1f},
        {"the excluded body is passed through", ALL_LAYERS, {top}, true, "Middle", 2.1f},
        {"a mask of layer 2 only", 2, {}, true, "Middle", 2.1f},
        {"layer 1 with the top excluded skips layer 2", 1, {top}, true, "Ground", 0.0f},
        {"every slab excluded", ALL_LAYERS, {top, middle}, true, "Ground", 0.0f},
        {"no layer in the mask", 4, {}, true, nullptr, 0.0f},
        {"bodies off", ALL_LAYERS, {}, false, nullptr, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RayResult r = st.s.world.intersect_ray({0.2f, 5, 0.1f}, {0.2f, -1, 0.1f}, c.mask, c.exclude, c.bodies);
        if (!c.expected) {
            EXPECT_FALSE(r.hit);
            continue;
        }
        ASSERT_TRUE(r.hit);
        ASSERT_TRUE(r.collider);
        EXPECT_EQ(r.collider->name(), c.expected);
        EXPECT_NEAR(r.position.y, c.y, 1e-3f);
        EXPECT_NEAR(r.fraction, (5.0f - c.y) / 6.0f, 1e-3f);
        EXPECT_GT(r.normal.y, 0.999f);
        EXPECT_EQ(r.shape, 0);
    }
}

TEST(PhysicsQueries, RaysNameTheShapeHitAndSeeBodiesMovedByCode) {
    PhysicsScene s;
    auto body = std::make_unique<StaticBody3D>("Multi");
    body->emplace_child<CollisionShape3D>("A", BoxShape3D::make({1, 1, 1}));  // index 0 at the origin
    auto* holder = body->emplace_child<Node3D>("Holder");
    holder->set_position({5, 0, 0});
    holder->emplace_child<CollisionShape3D>("B", SphereShape3D::make(0.5f));  // index 1 at x 5
    // Two triangle soups in one compound, as a world's ground has: indices 2 and 3.
    body->add(std::make_unique<CollisionShape3D>(ConcavePolygonShape3D::make(velkstra::test_support::flat_faces(2, 2)),
                                                 Transform3D::from_origin({10, 0, 0}), "SoupA"));
    body->add(std::make_unique<CollisionShape3D>(ConcavePolygonShape3D::make(velkstra::test_support::flat_faces(2, 2)),
                                                 Transform3D::from_origin({20, -1, 0}), "SoupB"));
    // Index 4 right under SoupB: the ray crosses the same triangle number in both soups.
    body->add(std::make_unique<CollisionShape3D>(ConcavePolygonShape3D::make(velkstra::test_support::flat_faces(2, 2)),
                                                 Transform3D::from_origin({20, -2, 0}), "SoupC"));
    auto* multi = s.add(std::move(body));

    struct Case { float x; int shape; float y; };
    for (const Case& c : {Case{0, 0, 0.5f}, Case{5, 1, 0.4f}, Case{10, 2, 0.0f}, Case{20, 3, -1.0f}, Case{15, -2, 0}}) {
        SCOPED_TRACE(c.x);
        const RayResult r = s.world.intersect_ray({c.x, 3, 0.3f}, {c.x, -3, 0.3f});
        if (c.shape == -2) {
            EXPECT_FALSE(r.hit);
            continue;
        }
        ASSERT_TRUE(r.hit);
        EXPECT_EQ(r.shape, c.shape);
        EXPECT_NEAR(r.position.y, c.y, 2e-3f);
    }
    // Started between the two, the ray meets the lower soup.
    const RayResult lower = s.world.intersect_ray({20, -1.5f, 0.3f}, {20, -3, 0.3f});
    ASSERT_TRUE(lower.hit);
    EXPECT_EQ(lower.shape, 4);
    EXPECT_NEAR(lower.position.y, -2.0f, 2e-3f);

    // Moving the holder moves its shape; moving the body moves them all, for the next query.
    holder->set_position({6, 0, 0});
    EXPECT_FALSE(s.world.intersect_ray({5.0f, 3, 0}, {5.0f, -3, 0}).hit);
    EXPECT_TRUE(s.world.intersect_ray({6.0f, 3, 0}, {6.0f, -3, 0}).hit);
    multi->set_position({0, 0, 100});
    EXPECT_FALSE(s.world.intersect_ray({0, 3, 0}, {0, -3, 0}).hit);
    EXPECT_EQ(s.world.intersect_ray({0, 3, 100}, {0, -3, 100}).shape, 0);
}

TEST(PhysicsQueries, BackFacesOfTriangleSoups) {
    struct Case {
        const char* name;
        bool backface_collision;
        bool hit_back_faces;
        bool hit_from_below;
    };
    const Case cases[] = {{"one-sided soup", false, true, false},
                          {"two-sided soup", true, true, true},
                          {"the query refuses back faces", true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsScene s;
        auto body = std::make_unique<StaticBody3D>("Ramp");
        body->emplace_child<CollisionShape3D>("Soup", ConcavePolygonShape3D::make(velkstra::test_support::flat_faces(2, 2), c.backface_collision));
        s.add(std::move(body));
        RayQuery up;
        up.from = {0.3f, -1, 0.2f};
        up.to = {0.3f, 1, 0.2f};
        up.hit_back_faces = c.hit_back_faces;
        const RayResult r = s.world.intersect_ray(up);
        EXPECT_EQ(r.hit, c.hit_from_below);
        if (r.hit) {
            EXPECT_LT(r.normal.y, -0.999f) << "the normal faces the ray";
        }
        EXPECT_TRUE(s.world.intersect_ray({0.3f, 1, 0.2f}, {0.3f, -1, 0.2f}).hit) << "the front is always hit";
    }
}

// A ground body's soups share one mesh; each keeps its own face rule and its own index, for rays
// and sweeps alike, and a soup placed off the body's origin keeps its place.
TEST(PhysicsQueries, EachSoupOfAGroundKeepsItsFacesAndIndexInTheSharedMesh) {
    PhysicsScene s;
    auto body = std::make_unique<StaticBody3D>("Ground");
    body->emplace_child<CollisionShape3D>("Pillar", BoxShape3D::make({1, 1, 1}))->set_position({0, 5, 40});  // 0
    body->add(std::make_unique<CollisionShape3D>(ConcavePolygonShape3D::make(velkstra::test_support::flat_faces(2, 2), false),
                                                 Transform3D(), "OneSided"));  // 1
    body->add(std::make_unique<CollisionShape3D>(ConcavePolygonShape3D::make(velkstra::test_support::flat_faces(2, 2), true),
                                                 Transform3D::from_origin({10, 1, 0}), "TwoSided"));  // 2
    // Turned upside down and lifted: its front faces down.
    body->add(std::make_unique<CollisionShape3D>(ConcavePolygonShape3D::make(velkstra::test_support::flat_faces(2, 2), false),
                                                 Transform3D(Basis(Vector3(1, 0, 0), 3.14159265f), Vector3(20, 2, 0)),
                                                 "Ceiling"));  // 3
    s.add(std::move(body));

    struct Case {
        const char* name;
        float x;
        bool from_below;
        int shape;  // -1: no hit
        float y;
    };
    const Case cases[] = {
        {"one-sided from above", 0, false, 1, 0.0f},   {"one-sided from below passes", 0, true, -1, 0},
        {"two-sided from above", 10, false, 2, 1.0f},  {"two-sided from below", 10, true, 2, 1.0f},
        {"turned soup from below", 20, true, 3, 2.0f}, {"turned soup from above passes", 20, false, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vector3 high(c.x + 0.3f, 5, 0.2f), low(c.x + 0.3f, -5, 0.2f);
        const RayResult r = c.from_below ? s.world.intersect_ray(low, high) : s.world.intersect_ray(high, low);
        ASSERT_EQ(r.hit, c.shape >= 0);
        if (!r.hit) continue;
        EXPECT_EQ(r.shape, c.shape);
        EXPECT_NEAR(r.position.y, c.y, 2e-3f);
        EXPECT_GT(r.normal.y * (c.from_below ? -1.0f : 1.0f), 0.999f) << "the normal faces the ray";
    }
    // A sphere swept down names the soup it lands on.
    ShapeQuery sweep;
    sweep.shape = SphereShape3D::make(0.25f);
    for (const auto& [x, shape] : {std::pair{0.3f, 1}, std::pair{10.3f, 2}}) {
        sweep.transform = Transform3D::from_origin({x, 4, 0.2f});
        const MotionResult m = s.world.cast_motion(sweep, {0, -8, 0});
        ASSERT_TRUE(m.hit) << x;
        EXPECT_EQ(m.shape, shape) << x;
    }
}

// Boxes meet rays exactly where they are, turned or not, alone or in a compound; a ray that
// starts inside one or runs beside it does not hit it.
TEST(PhysicsQueries, RaysMeetBoxesExactly) {
    PhysicsScene s;
    // A lone box turned 30° about y, centred at (0, 1, 0), 2 x 2 x 4.
    auto lone = std::make_unique<StaticBody3D>("Lone");
    lone->set_transform(Transform3D(Basis(Vector3(0, 1, 0), 0.5235988f), Vector3(0, 1, 0)));
    lone->emplace_child<CollisionShape3D>("Box", BoxShape3D::make({2, 2, 4}));
    auto* lone_body = s.add(std::move(lone));
    // A compound: a sphere first, then a flat box at x 20, top at y 0.5.
    auto multi = std::make_unique<StaticBody3D>("Multi");
    multi->emplace_child<CollisionShape3D>("Ball", SphereShape3D::make(0.5f))->set_position({20, 5, 5});
    multi->emplace_child<CollisionShape3D>("Floor", BoxShape3D::make({10, 1, 10}))->set_position({20, 0, 0});
    auto* multi_body = s.add(std::move(multi));

    const Vector3 side = Basis(Vector3(0, 1, 0), 0.5235988f).xform(Vector3(1, 0, 0));
    struct Case {
        const char* name;
        Vector3 from, to;
        const CollisionObject3D* body;  // null: no hit
        int shape;
        Vector3 normal;
        float fraction;
    };
    const Case cases[] = {
        {"down onto the top", {0, 5, 0}, {0, -5, 0}, lone_body, 0, {0, 1, 0}, 0.3f},
        {"into the turned side", Vector3(0, 1, 0) + side * 5.0f, Vector3(0, 1, 0) - side * 5.0f, lone_body, 0, side, 0.4f},
        {"from inside", {0, 1, 0}, {0, -5, 0}, nullptr, -1, {}, 0},
        {"beside it", {3, 5, 0}, {3, -5, 0}, nullptr, -1, {}, 0},
        {"onto the compound's box", {22, 4.5f, 1}, {22, -3.5f, 1}, multi_body, 1, {0, 1, 0}, 0.5f},
        {"up into the compound's box", {18, -4.5f, 1}, {18, 3.5f, 1}, multi_body, 1, {0, -1, 0}, 0.5f},
        {"short of the compound's box", {22, 4.5f, 1}, {22, 1.0f, 1}, nullptr, -1, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RayResult r = s.world.intersect_ray(c.from, c.to);
        ASSERT_EQ(r.hit, c.body != nullptr);
        if (!r.hit) continue;
        EXPECT_EQ(r.collider.get(), c.body);
        EXPECT_EQ(r.shape, c.shape);
        EXPECT_NEAR(r.fraction, c.fraction, 1e-5f);
        EXPECT_LT(r.normal.distance_to(c.normal), 1e-4f);
        EXPECT_LT(r.position.distance_to(c.from + (c.to - c.from) * c.fraction), 1e-4f);
    }
}

TEST(PhysicsQueries, ShapeOverlapsListCollidersButNotExcludedOnes) {
    Stack st;
    ShapeQuery q;
    q.shape = BoxShape3D::make({1, 2.5f, 1});
    q.transform = Transform3D::from_origin({0, 2.5f, 0});  // spans y 1.25 .. 3.75: both slabs
    auto names = [&](const std::vector<ShapeOverlap>& found) {
        std::vector<std::string> out;
        for (const auto& o : found) out.push_back(o.collider ? o.collider->name() : "?");
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(names(st.s.world.intersect_shape(q)), (std::vector<std::string>{"Middle", "Top"}));
    q.exclude = {st.top->instance_id()};
    EXPECT_EQ(names(st.s.world.intersect_shape(q)), (std::vector<std::string>{"Middle"}));
    q.collision_mask = 1;
    EXPECT_TRUE(st.s.world.intersect_shape(q).empty());
    // Clear air just above the ground touches nothing.
    q = {};
    q.shape = BoxShape3D::make({1, 1, 1});
    q.transform = Transform3D::from_origin({5, 0.6f, 5});
    EXPECT_TRUE(st.s.world.intersect_shape(q).empty());
    q.transform = Transform3D::from_origin({5, 0.4f, 5});
    EXPECT_EQ(names(st.s.world.intersect_shape(q)), (std::vector<std::string>{"Ground"}));
    EXPECT_EQ(st.s.world.intersect_shape(q, 0).size(), 0u);
}

TEST(PhysicsQueries, SphereSweepStopsAtTheFirstObstacle) {
    Stack st;
    ShapeQuery q;
    q.shape = SphereShape3D::make(0.35f);
    q.transform = Transform3D::from_origin({0.5f, 6, 0});
    const MotionResult m = st.s.world.cast_motion(q, {0, -6, 0});
    ASSERT_TRUE(m.hit);
    // The sphere's bottom meets the top slab's top (y 3.1) after 6 − 3.1 − 0.35 = 2.55 m.
    EXPECT_NEAR(m.unsafe_fraction, 2.55f / 6.0f, 0.01f);
    EXPECT_LT(m.safe_fraction, m.unsafe_fraction);
    EXPECT_GT(m.safe_fraction, m.unsafe_fraction - 0.01f);
    EXPECT_NEAR(m.point.y, 3.1f, 0.02f);
    EXPECT_GT(m.normal.y, 0.99f);
    EXPECT_EQ(m.collider.get(), st.top);

    q.exclude = {st.top->instance_id(), st.middle->instance_id()};
    const MotionResult to_ground = st.s.world.cast_motion(q, {0, -6, 0});
    ASSERT_TRUE(to_ground.hit);
    EXPECT_EQ(to_ground.collider.get(), st.ground);

    const MotionResult clear = st.s.world.cast_motion(q, {3, 0, 0});
    EXPECT_FALSE(clear.hit);
    EXPECT_EQ(clear.safe_fraction, 1.0f);

    q.shape = ConcavePolygonShape3D::make(velkstra::test_support::flat_faces(1, 1));
    const MotionResult refused = st.s.world.cast_motion(q, {0, -6, 0});
    EXPECT_FALSE(refused.hit);
    EXPECT_STREQ(refused.reason, "shape_not_convex");
}

TEST(PhysicsQueries, InvalidGeometryBuildsNoColliderAndBreaksNothing) {
    PhysicsScene s;
    log::set_quiet(true);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto body = std::make_unique<StaticBody3D>("Broken");
    body->emplace_child<CollisionShape3D>("NegativeBox", BoxShape3D::make({-1, 1, 1}));
    body->emplace_child<CollisionShape3D>("NanHull", ConvexPolygonShape3D::make({{0, 0, 0}, {nan, 1, 0}, {1, 0, 1}}));
    body->emplace_child<CollisionShape3D>("EmptySoup", ConcavePolygonShape3D::make({{0, 0, 0}, {1, 0, 0}}));
    body->emplace_child<CollisionShape3D>("NoShape");
    body->emplace_child<CollisionShape3D>("Good", BoxShape3D::make({1, 1, 1}));
    s.add(std::move(body));
    s.steps(2);
    const RayResult r = s.world.intersect_ray({0, 5, 0}, {0, -5, 0});
    ASSERT_TRUE(r.hit);
    EXPECT_EQ(r.shape, 4);
    EXPECT_FALSE(s.world.intersect_ray({0, 5, 0}, {0, 5, 0}).hit);
    EXPECT_FALSE(s.world.intersect_ray({nan, 5, 0}, {0, -5, 0}).hit);
    // A ray without end, straight down through the good box, is no ray either.
    EXPECT_FALSE(s.world.intersect_ray({0, 5, 0}, {0, -std::numeric_limits<float>::infinity(), 0}).hit);
    log::set_quiet(false);
}

// Rays cast together, and each cast alone, answer bit for bit as Bullet's walk of the broadphase
// has them: the same collider, shape, point, normal and fraction, ties between coplanar faces
// included, with moving and resting bodies in the broadphase and queries of their own masks and
// exclusions in one batch.
TEST(PhysicsQueries, RaysCastTogetherAnswerAsEachCastAlone) {
    PhysicsScene s;
    s.ground(40.0f, 16);
    // Two slabs whose tops lie in one plane, overlapping: a ray through both meets them at once.
    auto* left = s.box<StaticBody3D>({4, 0.5f, 4}, {1, 0.25f, 0}, 0, "Left");
    s.box<StaticBody3D>({4, 0.5f, 4}, {3, 0.25f, 0}, 0, "Right");
    // A soup face lying exactly on the slabs' tops, and a field of crates and falling boxes.
    auto soup = std::make_unique<StaticBody3D>("Mat");
    soup->emplace_child<CollisionShape3D>("Mesh", ConcavePolygonShape3D::make(velkstra::test_support::flat_faces(3, 3, 0.5f)));
    s.add(std::move(soup));
    std::vector<RigidBody3D*> falling;
    for (int i = 0; i < 12; ++i) {
        const float x = -12.0f + 2.2f * float(i);
        s.box<StaticBody3D>({1, 1, 1}, {x, 0.5f, 6}, 0, "Crate");
        falling.push_back(s.box({0.8f, 0.8f, 0.8f}, {x, 1.5f + 0.3f * float(i % 4), -6}, 1.0f, "Falling"));
    }
    s.steps(30);  // the crates settle in the resting set, the boxes are still moving

    std::vector<RayQuery> batch;
    const auto down = [&](float x, float z, float reach = 3.0f) {
        RayQuery q;
        q.from = {x, 2.5f, z};
        q.to = {x, 2.5f - reach, z};
        return q;
    };
    for (float x : {-0.5f, 0.5f, 2.0f, 2.0001f, 3.5f, 6.0f}) batch.push_back(down(x, 0.3f));
    for (int i = 0; i < 12; ++i) {
        const float x = -12.0f + 2.2f * float(i);
        batch.push_back(down(x + 0.1f, 6.1f));
        batch.push_back(down(x - 0.2f, -6.0f, 4.0f));
    }
    RayQuery masked = down(2.0f, 0.3f);
    masked.collision_mask = 2;
    batch.push_back(masked);
    RayQuery excluded = down(2.0f, 0.3f);
    excluded.exclude = {left->instance_id()};
    batch.push_back(excluded);
    RayQuery slanted;
    slanted.from = {-15, 3, -6};
    slanted.to = {15, 0.2f, -6};
    batch.push_back(slanted);
    RayQuery empty = down(0, 0);
    empty.to = empty.from;  // no ray at all
    batch.push_back(empty);
    RayQuery broken = down(0, 0);
    broken.to.x = std::numeric_limits<float>::quiet_NaN();
    batch.push_back(broken);

    std::vector<RayResult> together(batch.size());
    s.world.intersect_rays(batch.data(), together.data(), batch.size());
    int hits = 0;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        SCOPED_TRACE(i);
        const RayResult alone = velkstra::test_support::lone_ray(s.world, batch[i]);
        ASSERT_EQ(together[i].hit, alone.hit);
        if (!alone.hit) continue;
        ++hits;
        velkstra::test_support::expect_same_hit(together[i], alone);
    }
    EXPECT_GE(hits, 30);
    EXPECT_FALSE(together[batch.size() - 1].hit);
    EXPECT_FALSE(together[batch.size() - 2].hit);
    ASSERT_TRUE(falling.front()->linear_velocity().length() > 0.0f || falling.back()->linear_velocity().length() > 0.0f);
}

// A still ring of walls (one body of many boxes, turned) around a field, as a course's boundary:
// its bounds hold every batch of wheel rays, which pass it by where no wall is near and meet the
// walls where one is. Batches in the middle, against a wall, at a corner and just short of a wall
// answer as each ray alone, by turns, so that batches that walk the ring follow ones that pass it.
TEST(PhysicsQueries, BatchesWithinAStillRingOfWallsAnswerAsEachRayAlone) {
    PhysicsScene s;
    s.ground(40.0f, 8);
    auto ring = std::make_unique<StaticBody3D>("Ring");
    for (int side = 0; side < 4; ++side)
        for (int k = 0; k < 10; ++k) {
            auto wall = std::make_unique<CollisionShape3D>("Wall", BoxShape3D::make({3.0f, 1.5f, 0.4f}));
            const float along = -13.5f + 3.0f * float(k);
            const Vector3 spots[] = {{along, 0.75f, -15}, {along, 0.75f, 15}, {-15, 0.75f, along}, {15, 0.75f, along}};
            wall->set_position(spots[side]);
            if (side >= 2) wall->set_rotation({0, 1.5707964f, 0});
            ring->add(std::move(wall));
        }
    ring->set_rotation({0, 0.2f, 0});
    auto* walls = s.add(std::move(ring));
    auto* car = s.add(std::make_unique<Node3D>("Car"));
    s.steps(1);

    const Transform3D frame = walls->global_transform();
    struct Place {
        const char* name;
        Vector3 at;  // in the ring's frame
        float slant;
    };
    const Place places[] = {
        {"in the middle", {0, 0, 0}, 0.0f},
        {"a wheel over a wall", {0, 0, -14.2f}, 0.0f},
        {"a slanting ray into a wall", {3, 0, 12.6f}, 1.1f},
        {"at a corner", {13.4f, 0, 13.4f}, 0.0f},
        {"just short of a wall", {0, 0, -13.1f}, 0.0f},
    };
    int ring_hits = 0, batches = 0;
    for (int round = 0; round < 6; ++round) {
        for (const Place& place : places) {
            SCOPED_TRACE(place.name);
            std::vector<RayQuery> batch;
            for (float dx : {-1.0f, 1.0f})
                for (float dz : {-0.8f, 0.8f}) {
                    RayQuery q;
                    q.from = frame.xform(place.at + Vector3{dx, 2.0f, dz});
                    q.to = frame.xform(place.at + Vector3{dx, -0.5f, dz + place.slant * dz});
                    q.exclude = {car->instance_id()};
                    batch.push_back(q);
                }
            std::vector<RayResult> together(batch.size());
            s.world.intersect_rays(batch.data(), together.data(), batch.size());
            ++batches;
            for (std::size_t i = 0; i < batch.size(); ++i) {
                SCOPED_TRACE(i);
                const RayResult alone = velkstra::test_support::lone_ray(s.world, batch[i]);
                ASSERT_EQ(together[i].hit, alone.hit);
                if (!alone.hit) continue;
                velkstra::test_support::expect_same_hit(together[i], alone);
                ring_hits += alone.collider.get() == walls;
            }
        }
    }
    EXPECT_GT(ring_hits, batches / 3);  // the walls were met, not only passed by
}
