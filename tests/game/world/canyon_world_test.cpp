/*
 * Checks the canyon world against fixed numbers: the sand beside the road, the colliders and
 * counts left by a full build, the backdrop and ad spaces, a mesa's mesh and the lighting. The
 * fixture's tests read one world built once for the suite, so they must leave it unchanged. The
 * other tests make just a circuit, a mesh or an environment and need no world.
 */
#include "game/world/canyon_world.hpp"

#include <gtest/gtest.h>

#include "engine/physics/collision_shape3d.hpp"
#include "engine/render/environment.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/render/light_3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "game/world_view/world_paints.hpp"
#include "game/world/world_test_support.hpp"

namespace velkstra::game {
namespace {

TEST(CanyonWorld, SandHeightFallsFromTheRoadEdgeToTheFloor) {
    auto c = Circuit::create(Circuit::CANYON);
    ASSERT_TRUE(c);
    const double station = 120.0;
    const double edge = c->sample(station, 9.5).origin.y;
    // Turns a distance from the centre line into a point at this station and asks for the sand
    // there, so the checks below share one cross-section.
    auto at = [&](double lateral) { return canyon_world::sand_height(*c, c->sample(station, lateral).origin); };
    EXPECT_NEAR(at(20.0), -0.08, 1e-9);
    EXPECT_NEAR(at(8.0), edge, 0.02);
    // The mean of the edge height and -0.075, so the sand must be about half way down at 12.25 m;
    // an edge at 0.10 would give 0.0125.
    EXPECT_NEAR(at(12.25), (edge - 0.075) / 2, 0.05);
}

struct Canyon : ::testing::Test {
    // release() gives up ownership, so the suite holds a raw pointer that TearDownTestSuite has to
    // delete.
    static void SetUpTestSuite() { world = testing::build_track(Circuit::CANYON).release(); }
    static void TearDownTestSuite() { delete world; }
    static testing::BuiltWorld* world;
};
testing::BuiltWorld* Canyon::world = nullptr;

TEST_F(Canyon, EverySolidThingIsGroundAndOnlyTheKitIsListed) {
    // rfind from position 0 tests for a prefix. The canyon's own colliders sit on the ground body
    // instead and are counted below by their canyon_kind tag.
    for (StaticBody3D* b : world->host.solid_objects)
        EXPECT_EQ(b->parent()->name().rfind("DecorKit_", 0), 0u) << b->parent()->name();
    std::map<std::string, int> kinds;
    for (CollisionShape3D* cs : world->host.ground->shape_nodes())
        if (cs->has_meta("canyon_kind")) ++kinds[cs->get_meta("canyon_kind").get<std::string>()];
    // operator[] gives an uncounted kind a zero, so a missing kind fails here under its own name.
    for (const char* kind : {"mesa", "dune", "rock", "cactus", "arch", "sign_post", "sign_board"}) EXPECT_GT(kinds[kind], 0) << kind;
    EXPECT_EQ(kinds["arch"], 7);
    // 6 billboards with two posts each, plus the welcome sign's and each zone sign's two posts.
    EXPECT_EQ(kinds["sign_post"] % 2, 0);
    const Record& meta = world->arena->meta();
    EXPECT_EQ(kinds["dune"], meta["desert_dunes"].get<int>());
    EXPECT_LE(meta["desert_dunes"].get<int>(), canyon_world::MAX_DUNES);
    EXPECT_EQ(meta["neon_billboards"].get<int>(), 6);
    EXPECT_EQ(meta["canyon_backdrop_formations"].get<int>(), 20);
    EXPECT_EQ(meta["canyon_monumental_arches"].get<int>(), 2);
    for (const Record& row : meta["canyon_large_advertising"]) EXPECT_FALSE(row["external_requests"].get<bool>());
}

TEST_F(Canyon, MesaColliderRunsFromTheFloorToItsTop) {
    // The first mesa of the rock arch: elevation 2.27198, height 10.
    for (CollisionShape3D* cs : world->host.ground->shape_nodes()) {
        if (!cs->has_meta("canyon_kind") || cs->get_meta("canyon_kind").get<std::string>() != "mesa") continue;
        const auto& faces = std::dynamic_pointer_cast<ConcavePolygonShape3D>(cs->shape())->faces();
        float lo = 1e9f, hi = -1e9f;
        for (const Vector3& v : faces) lo = std::min(lo, v.y), hi = std::max(hi, v.y);
        EXPECT_NEAR(lo, -0.08f, 0.2f);  // the erosion lifts rim vertices a little
        // Elevation plus height, 2.27198 + 10 = 12.27, while the bottom is the sand floor at -0.08
        // and not the elevation, so no gap opens under the mesa.
        EXPECT_NEAR(hi, 12.27f, 0.25f);
        break;
    }
}

TEST_F(Canyon, BackdropIsNotMergedAndCastsNoShadow) {
    auto* backdrop = world->arena->find_child_as<MeshInstance3D>("CanyonBackdrop", false);
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->cast_shadow, ShadowCasting::Off);
    EXPECT_NE(world->arena->find_child("CanyonClouds", false), nullptr);
    EXPECT_NE(world->arena->find_child("CanyonAdSpace3", false), nullptr);
}

TEST_F(Canyon, AdSpaceTitleTakesTheSpaceColourAndTheCaptionDoesNot) {
    auto* space = world->arena->find_child_as<Node3D>("CanyonAdSpace1", false);
    ASSERT_NE(space, nullptr);
    int titles = 0, captions = 0;
    for (const auto& child : space->children()) {
        auto* label = dynamic_cast<Label3D*>(child.get());
        if (label == nullptr) continue;
        if (label->text == "VELKSTRA") {
            ++titles;
            EXPECT_EQ(label->modulate, Color::hex("#FF6B35"));
        } else if (label->text == "LE CANYON") {
            ++captions;
            EXPECT_EQ(label->modulate, Color(1, 1, 1, 1));
        }
    }
    EXPECT_EQ(titles, 2);  // both faces
    EXPECT_EQ(captions, 2);
}

TEST(CanyonLandscape, SkinIsRepeatableAndLowMesasHaveNoLedges) {
    auto a = canyon_visuals::mesa_skin(5, 12, 3), b = canyon_visuals::mesa_skin(5, 12, 3);
    EXPECT_EQ(a->surface_arrays(0)->vertices, b->surface_arrays(0)->vertices);
    // Under 2 m the inset is zero: the radius follows the plain taper times the erosion.
    auto low = canyon_visuals::mesa_skin(5, 1.5, 0);
    const auto& v = low->surface_arrays(0)->vertices;
    ASSERT_FALSE(v.empty());
    // Undoes the skin's shape before measuring: the x shift of 0.045 × 5 = 0.225 comes off and z
    // is divided by 0.72, so an ellipse reads as a circle. The limit is 5 × 1.14 × 1.1 + 0.3 =
    // 6.57.
    for (const Vector3& p : v) EXPECT_LT(std::hypot(p.x - 0.045f * 5, p.z / 0.72f), 5 * 1.14f * 1.1f + 0.3f);
}

TEST(CanyonLighting, ReplacesAPlainBackgroundWithTheCanyonSky) {
    Environment e;
    // Starts from a plain colour so that the switch to Sky can come only from configure_lighting.
    e.background_mode = BackgroundMode::Color;
    DirectionalLight3D sun;
    canyon_visuals::configure_lighting(e, sun);
    EXPECT_EQ(e.background_mode, BackgroundMode::Sky);
    EXPECT_EQ(e.sky.sky_top_color, Color::hex("#2586DF"));
    EXPECT_TRUE(e.fog_enabled);
    EXPECT_FLOAT_EQ(e.fog_sky_affect, 0.0f);
    EXPECT_TRUE(sun.shadow_enabled);
    EXPECT_FLOAT_EQ(sun.shadow_max_distance, 75.0f);
}

}  // namespace
}  // namespace velkstra::game
