/*
 * Checks where the forest and glacier builders put trees, undergrowth, snowbanks, pines and ground
 * relief. Placements are read from two sides, the metas left on the arena and the host's list of
 * solid objects, and the two must agree. The Forest fixture shares one built world between its
 * tests, so they may only read it. Tests that need a variant make a host, replace its circuit and
 * only then call the builder. The crossing rule and the relief mesh are tested directly, without
 * building a world.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/collision_shape3d.hpp"
#include "engine/render/multimesh.hpp"
#include "game/tracks/forest_route.hpp"
#include "game/world/forest_world.hpp"
#include "game/world/glacier_world.hpp"
#include "game/world/world_test_support.hpp"

namespace velkstra::game {
namespace {

// The cases come in pairs that pin a border from both sides. For the clearing around (24, 12), z =
// 32.9 is 20.9 m away and open, while z = 33.1 is 21.1 m away and closed, so its radius must lie
// between the two.
TEST(ForestWorld, OpenCrossingsAreTheTwoCorridorsAndTheClearing) {
    struct Case {
        Vector3 p;
        bool open;
    } cases[] = {
        {{12 * std::sin(2.4f), 0, 100}, true},  // on the corridor along z, x = 12 sin(0.024 z)
        {{12 * std::sin(2.4f) + 7.1f, 0, 100}, false},
        {{100, 0, -18 - 13 * std::sin(2.2f)}, true},  // on the corridor along x
        {{24, 0, 32.9f}, true},  // inside the clearing, 20.9 m from (24, 12)
        {{24, 0, 33.1f}, false}, // just outside it and off both corridors
        {{-150, 0, 120}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(forest_world::open_crossing(c.p), c.open) << c.p.x << " " << c.p.z;
}

struct Forest : ::testing::Test {
    // The world is built once for the suite and held by a raw pointer, so TearDownTestSuite has to
    // delete what release() gave up here.
    static void SetUpTestSuite() { world = testing::build_track(Circuit::FOREST).release(); }
    static void TearDownTestSuite() { delete world; }
    static testing::BuiltWorld* world;
};
testing::BuiltWorld* Forest::world = nullptr;

TEST_F(Forest, TreesKeepTheirSpacingAndClearances) {
    const Record& trees = world->arena->get_meta("forest_trees");
    ASSERT_GT(trees.size(), 50u);
    std::vector<Vector3> at;
    // Height is dropped, so the spacing and clearance checks below measure distances in plan only.
    for (const Record& t : trees) at.push_back(Vector3(t[0].get<float>(), 0, t[2].get<float>()));
    const Circuit& c = *world->circuit;
    for (std::size_t i = 0; i < at.size(); ++i) {
        // The last term of the sum is a 1 mm tolerance for rounding, not part of the clearance.
        EXPECT_GE(c.nearest(at[i]).gap, c.half_width + 5 + 3.8 - 1e-3);
        EXPECT_FALSE(forest_world::open_crossing(at[i]));
        if (c.forest_route) { EXPECT_TRUE(c.forest_route->clear_of_path(at[i], 6.8)); }
        for (std::size_t j = 0; j < i; ++j) EXPECT_GE(at[i].distance_to(at[j]), 12.3f - 1e-3f);
    }
    // One obstacle per physical tree, first in the list, in placement order.
    const auto& solids = world->host.solid_objects;
    // The list may be longer than the trees, since other obstacles follow them, but it must not be
    // shorter or the loop below would index past its end.
    ASSERT_GE(solids.size(), at.size());
    for (std::size_t i = 0; i < at.size(); ++i) {
        const Vector3 p = solids[i]->global_position();
        EXPECT_NEAR(p.x, at[i].x, 1e-3);
        EXPECT_NEAR(p.z, at[i].z, 1e-3);
    }
    EXPECT_EQ(world->arena->get_meta("forest_placements").size(), solids.size());
}

TEST_F(Forest, UndergrowthIsBatchedInTilesWithoutShadows) {
    const Record& meta = world->arena->meta();
    int batches = 0, instances = 0;
    for (const auto& child : world->arena->children()) {
        auto* mm = dynamic_cast<MultiMeshInstance3D*>(child.get());
        if (mm == nullptr || mm->name() != "ForestUnderstory") continue;
        ++batches;
        instances += mm->multimesh->instance_count();
        EXPECT_EQ(mm->cast_shadow, ShadowCasting::Off);
        EXPECT_FLOAT_EQ(mm->visibility_range_end, 135.0f);
        // Tile origins sit on multiples of 64 m along x, on the negative side as well: a tile at
        // -128 leaves a remainder of -0.0, which compares equal to 0.
        EXPECT_EQ(std::fmod(mm->position().x, 64.0f), 0.0f);
    }
    EXPECT_EQ(batches, meta["forest_understory_batches"].get<int>());
    EXPECT_EQ(instances, meta["forest_understory_count"].get<int>());
    EXPECT_GT(instances, 3000);
    EXPECT_TRUE(meta.contains("forest_bumps"));
    EXPECT_EQ(meta.contains("forest_branch"), world->circuit->forest_route != nullptr);
}

TEST(ForestWorld, WithoutBumpsThereIsNoRoadColliderAndTheFloorCarriesTheCars) {
    auto w = testing::make_host(Circuit::FOREST);
    w->circuit = Circuit::create(Circuit::FOREST, false, true, true);
    // The host holds a plain pointer to the circuit, so it must be set again after the circuit is
    // replaced and before the build uses it.
    w->host.circuit = w->circuit.get();
    forest_world::build(w->host);
    EXPECT_FALSE(w->arena->has_meta("forest_bumps"));
    EXPECT_EQ(w->host.ground->shape_nodes().size(), 1u);  // the floor box alone
}

TEST(GlacierRelief, KeepsTheRoadHeightAndBlendsToTheField) {
    auto c = Circuit::create(Circuit::GLACIER);
    RouteMesh m = glacier_relief::mesh(*c);
    // Find the highest route point (a bump crest) and its relief vertices at 13 and 16 m.
    std::size_t top = 0;
    for (std::size_t i = 0; i < c->points.size(); ++i)
        if (c->points[i].y > c->points[top].y) top = i;
    const double h = c->points[top].y;
    // A crest of real height is needed, because on a flat route the three heights checked at the
    // end would coincide and prove no blend.
    ASSERT_GT(h, 0.5);
    const Vector3 t = c->tangents[top];
    // Turns the tangent a quarter turn in plan: a tangent of (0, 0, -1) gives (1, 0, 0), so a lane
    // of 13 means 13 m towards +x there.
    const Vector3 r = Vector3(-t.z, 0, t.x).normalized();
    auto height_near = [&](double lane) {
        const Vector3 want = c->points[top] + r * static_cast<float>(lane);
        double best = 1e9, y = 0;
        for (const Vector3& v : m.vertices) {
            const double d = std::hypot(v.x - want.x, v.z - want.z);
            if (d < best) best = d, y = v.y;
        }
        // The nearest vertex must lie within 1 mm of the wanted spot, otherwise the height
        // returned would belong to some other lane.
        EXPECT_LT(best, 1e-3);
        return y;
    };
    EXPECT_NEAR(height_near(10), h + 0.012, 1e-4);  // the road strip keeps the road's height
    // The crest's height fades out between 10 and 16 m, with half of it left at 13 m. A crest of 2
    // m gives 2.012, 1.012 and 0.012 at the three lanes.
    EXPECT_NEAR(height_near(13), 0.5 * h + 0.012, 1e-4);
    EXPECT_NEAR(height_near(16), 0.012, 1e-4);
}

TEST(GlacierWorld, VariantFlagDecidesBanksLakeAndRelief) {
    for (bool updated : {true, false}) {
        auto w = testing::make_host(Circuit::GLACIER);
        w->circuit = Circuit::create(Circuit::GLACIER, true, updated, true);
        w->host.circuit = w->circuit.get();
        glacier_world::build(w->host);
        const Circuit& c = *w->circuit;
        EXPECT_EQ(w->host.ground->find_child("GlacierReliefCollider", false) != nullptr, updated);
        int left_banks = 0, banks = 0;
        bool bank_at_8_or_16 = false, bank_at_0 = false;
        for (StaticBody3D* b : w->host.solid_objects) {
            if (b->parent()->name() != "Snowbank") continue;
            ++banks;
            const RouteProjection p = c.nearest(b->global_position());
            left_banks += p.lateral < 0;
            bank_at_8_or_16 |= std::abs(p.distance - 8) < 1 || std::abs(p.distance - 16) < 1;
            // Distance wraps at the start line, so a bank standing there may project just above 0
            // or just below the full length, and both ends count as 0.
            bank_at_0 |= p.distance < 0.5 || p.distance > c.length - 0.5;
        }
        EXPECT_GT(banks, 50);
        // Works in both directions: with the flag no bank may have a negative lateral, and without
        // it at least one must.
        EXPECT_EQ(left_banks > 0, !updated);
        EXPECT_FALSE(bank_at_8_or_16);
        EXPECT_TRUE(bank_at_0);
        // With the flag no pine stands on the infield side.
        for (StaticBody3D* b : w->host.solid_objects) {
            if (updated && b->parent()->name() == "SnowPine") {
                EXPECT_GT(c.nearest(b->global_position()).lateral, 0);
            }
        }
        EXPECT_EQ(w->arena->get_meta("glacier_advertising").size(), 8u);
        // One placement per obstacle of the builder; the decor kit leaves none.
        std::size_t kit = 0;
        // Searching backwards from position 0 can match only at the start of the name, so this is
        // a prefix test that adds 1 for each kit body.
        for (StaticBody3D* b : w->host.solid_objects) kit += b->parent()->name().rfind("DecorKit_", 0) == 0;
        EXPECT_EQ(w->arena->get_meta("glacier_placements").size(), w->host.solid_objects.size() - kit);
    }
}

}  // namespace
}  // namespace velkstra::game
