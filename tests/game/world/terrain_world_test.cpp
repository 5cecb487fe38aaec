/*
 * Builds the quarry and the moon base and checks their obstacles, their ground colliders and the
 * height functions that go with them. Obstacle checks compare the host's ordered list with the
 * bodies found by walking the arena, which shows what stops cars without being listed. Ground
 * checks find collider nodes by name under the ground body and read their triangles, so those node
 * names are part of what is tested. Each test that needs a world builds its own.
 */
#include "game/world/terrain_world.hpp"

#include <gtest/gtest.h>

#include "engine/physics/collision_shape3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/multimesh.hpp"
#include "game/tracks/selene_route.hpp"
#include "game/world/world_test_support.hpp"

namespace velkstra::game {
namespace {

// Keeps the order of solid_objects, since the tests below compare names by position.
std::vector<std::string> solid_names(const WorldHost& host) {
    std::vector<std::string> names;
    for (StaticBody3D* b : host.solid_objects) {
        // Decor kit bodies sit under their item's root; name them by it.
        const std::string parent = b->parent() ? b->parent()->name() : "";
        names.push_back(parent.rfind("DecorKit_", 0) == 0 ? parent : b->name());
    }
    return names;
}

// Only the first names are compared, 13 with the flag and 12 without, so obstacles may be added
// later in the list without touching these cases.
TEST(QuarryWorld, SceneryFlagDecidesWhichObstaclesStand) {
    struct Case {
        bool flag;
        int shortcut;
        std::vector<std::string> head;
    } cases[] = {
        {true, 23, {"Boulder", "Boulder", "Boulder", "Boulder", "Boulder", "Boulder", "Boulder", "Boulder", "Boulder",
                    "QuarryCliffs", "QuarryConveyor", "Boulder", "Boulder"}},
        {false, 11, {"Boulder", "Boulder", "Boulder", "Boulder", "Boulder", "Boulder", "Boulder", "Boulder", "Boulder",
                     "QuarryConveyor", "Boulder", "DecorKit_cone"}},
    };
    for (const Case& c : cases) {
        auto w = testing::build_track(Circuit::QUARRY, c.flag);
        EXPECT_EQ(w->arena->get_meta("shortcut_obstacles").get<int>(), c.shortcut) << c.flag;
        const auto names = solid_names(w->host);
        // Guards the range built from begin() on the next line, which would run past the end of a
        // shorter list.
        ASSERT_GE(names.size(), c.head.size());
        EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + static_cast<long>(c.head.size())), c.head)
            << c.flag;
        EXPECT_EQ(w->arena->find_child("QuarryCliffs", false) != nullptr, c.flag);
        // Without the flag the outer boulders stand as meshes only: every "Boulder" body is listed.
        int boulders = 0;
        for (CollisionObject3D* b : testing::bodies_under(w->arena.get())) boulders += b->name() == "Boulder";
        // Without the flag the expected head already has 9 + 1 = 10 boulders, so a count of 10
        // over the whole arena leaves no boulder body outside it. With the flag the head has 11
        // and the other 10 stand elsewhere.
        EXPECT_EQ(boulders, c.flag ? 21 : 10);
    }
}

TEST(QuarryWorld, GroundHoldsTheFloorBandAndShoulders) {
    auto w = testing::build_track(Circuit::QUARRY);
    ASSERT_NE(w->host.ground, nullptr);
    EXPECT_EQ(w->host.ground->name(), "Ground");
    int boxes = 0, meshes = 0;
    // The casts serve as type tests: each adds 1 when the shape is of that class and 0 otherwise.
    for (CollisionShape3D* cs : w->host.ground->shape_nodes()) {
        boxes += std::dynamic_pointer_cast<BoxShape3D>(cs->shape()) != nullptr;
        meshes += std::dynamic_pointer_cast<ConcavePolygonShape3D>(cs->shape()) != nullptr;
    }
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(meshes, 2);
    // The band lies 0.015 m over the route: at a flat station its faces sit 1.5 cm above the floor.
    auto* band = dynamic_cast<CollisionShape3D*>(w->host.ground->find_child("RoadBandCollider", false));
    ASSERT_NE(band, nullptr);
    auto faces = std::dynamic_pointer_cast<ConcavePolygonShape3D>(band->shape())->faces();
    float lowest = 1e9f;
    for (const Vector3& v : faces) lowest = std::min(lowest, v.y);
    // The minimum over all corners is checked, so this fails both when the band is lifted too far
    // and when a single corner dips below 1.5 cm.
    EXPECT_NEAR(lowest, 0.015f, 1e-4);
}

TEST(QuarryWorld, ConveyorLeavesFiveMetresUnderTheBelt) {
    auto w = testing::build_track(Circuit::QUARRY);
    auto* conveyor = dynamic_cast<StaticBody3D*>(w->arena->find_child("QuarryConveyor", false));
    ASSERT_NE(conveyor, nullptr);
    // Between the leg pairs (|x| < 5.85) nothing reaches below 5.0 m.
    for (CollisionShape3D* cs : conveyor->shape_nodes()) {
        auto box = std::dynamic_pointer_cast<BoxShape3D>(cs->shape());
        ASSERT_TRUE(box);
        const Vector3 at = cs->position();
        // Legs are told apart by their centre, which lies at x = 6 or x = -6. A part moved onto
        // one of those lines would count as a leg and skip the height check.
        const bool leg = std::abs(std::abs(at.x) - 6.0f) < 1e-4f;
        // The underside is the centre less half the height: a box centred at 5.3 m and 0.6 m high
        // ends at 5.0 m. Parts that end higher fail too, so every box that is not a leg must end
        // at exactly this level.
        if (!leg) { EXPECT_NEAR(at.y - box->size().y / 2, 5.0f, 1e-4); }
    }
}

TEST(MoonBaseWorld, GroundHeightRuleBeyondTheMesh) {
    auto c = Circuit::create(Circuit::MOON_BASE);
    EXPECT_NEAR(terrain_world::ground_y(*c, {460, 0, 0}), -2.0, 1e-9);
    const double edge = Circuit::lunar_height({230, 0, 0});
    // 345 is halfway between 230 and 460, so the height must be the mean of the edge height and
    // -2. An edge at 1.0 m would give -0.5 m. One midpoint does not tell whether the blend is
    // linear or eased.
    EXPECT_NEAR(terrain_world::ground_y(*c, {345, 0, 0}), (edge - 2.0) / 2, 1e-6);
}

TEST(MoonBaseWorld, SurfaceHeightMatchesTheBuiltMeshBetweenVertices) {
    auto w = testing::build_track(Circuit::MOON_BASE);
    auto* collider = dynamic_cast<CollisionShape3D*>(w->host.ground->find_child("LunarGroundCollider", false));
    ASSERT_NE(collider, nullptr);
    const auto& faces = std::dynamic_pointer_cast<ConcavePolygonShape3D>(collider->shape())->faces();
    const Vector3 probes[] = {{1.3f, 0, 2.2f}, {-101.7f, 0, 57.9f}, {188.1f, 0, -140.4f}, {3.9f, 0, 0.6f}};
    for (const Vector3& p : probes) {
        bool found = false;
        // Every three entries form one triangle, and the search ends at the first one that holds
        // the probe in plan.
        for (std::size_t t = 0; t + 2 < faces.size() && !found; t += 3) {
            const Vector3 a = faces[t], b = faces[t + 1], d = faces[t + 2];
            // The weights l1, l2 and l3 say how near the probe is to each corner, and they add up
            // to 1. For corners (0, 0), (1, 0) and (0, 1) in x and z and a probe at (0.25, 0.25),
            // den is 1 and the weights are 0.5, 0.25 and 0.25.
            const float den = (b.z - d.z) * (a.x - d.x) + (d.x - b.x) * (a.z - d.z);
            const float l1 = ((b.z - d.z) * (p.x - d.x) + (d.x - b.x) * (p.z - d.z)) / den;
            const float l2 = ((d.z - a.z) * (p.x - d.x) + (a.x - d.x) * (p.z - d.z)) / den;
            const float l3 = 1 - l1 - l2;
            // A negative weight means the probe lies outside. The small allowance keeps a probe on
            // a shared edge from being rejected by both neighbours through rounding.
            if (l1 < -1e-5f || l2 < -1e-5f || l3 < -1e-5f) continue;
            found = true;
            EXPECT_NEAR(l1 * a.y + l2 * b.y + l3 * d.y, terrain_world::surface_y(*w->circuit, p), 1e-3) << p.x;
        }
        EXPECT_TRUE(found) << p.x;
    }
}

TEST(MoonBaseWorld, ObstacleOrderAndMarkers) {
    auto w = testing::build_track(Circuit::MOON_BASE);
    const auto names = solid_names(w->host);
    ASSERT_GT(names.size(), 6u);
    EXPECT_EQ(names[0], "SeleneIsland0");
    EXPECT_EQ(names[1], "SeleneIsland1");
    EXPECT_EQ(names[2], "SeleneIsland2");
    const auto habitat = std::find(names.begin(), names.end(), "SeleneHabitat");
    // Has to stop the test when the habitat is absent, since the lines below dereference and count
    // from this iterator.
    ASSERT_NE(habitat, names.end());
    EXPECT_EQ(*(habitat + 1), "SeleneWelcomePosts");
    for (auto it = names.begin() + 3; it != habitat; ++it) EXPECT_EQ(*it, "Boulder");
    // The three islands come first, so the habitat's index less 3 is the number of boulders: index
    // 40 would mean 37.
    EXPECT_GT(habitat - names.begin() - 3, 20);  // most of the 75 candidates stand clear of the road

    const Record& meta = w->arena->meta();
    EXPECT_EQ(meta["selene_revision"].get<int>(), SeleneRoute::REVISION);
    EXPECT_TRUE(meta["moon_hills"].get<bool>());
    const int pebbles = meta["lunar_pebbles"].get<int>();
    EXPECT_GT(pebbles, 0);
    EXPECT_LE(pebbles, 600);
    auto* node = w->arena->find_child_as<MultiMeshInstance3D>("LunarPebbles", false);
    ASSERT_NE(node, nullptr);
    // The marker must equal the number of instances drawn, so it has to count the pebbles really
    // placed, which may be fewer than 600.
    EXPECT_EQ(node->multimesh->drawn_instance_count(), pebbles);

    // The rover and the tanks stop cars but stay out of the list.
    int unlisted = 0;
    for (CollisionObject3D* b : testing::bodies_under(w->arena.get())) {
        // Bodies are matched by pointer, not by name, so an unlisted body is found even if it
        // shares its name with a listed one.
        const bool listed = std::find(w->host.solid_objects.begin(), w->host.solid_objects.end(), b) !=
                            w->host.solid_objects.end();
        if (b != w->host.ground && !listed) ++unlisted;
    }
    EXPECT_EQ(unlisted, 4);
}

}  // namespace
}  // namespace velkstra::game
