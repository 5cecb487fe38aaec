#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/collision_shape3d.hpp"
#include "engine/physics/shape3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/primitive_meshes.hpp"
#include "game/round/shell_fixture.hpp"
#include "game/world_view/mesh_kit.hpp"
#include "game/world/docks_base.hpp"
#include "game/world/docks_ground.hpp"
#include "game/world/docks_scenery.hpp"
#include "game/world/world_test_support.hpp"

namespace velkstra::game {
namespace {

TEST(DocksGround, MoundHeightsAndLoosenessFollowTheRoad) {
    struct Case {
        Vector2 p;
        double gap, height;
    } heights[] = {
        {{-21, -20}, 20, 0.16},  // full height from 16 m on
        {{-21, -20}, 10, 0.0},   // nothing within 13.5 m of the centre line
        {{-16.5, -20}, 20, 0.0}, // the tip of the ellipse
        {{-21, -17.6}, 20, 0.0}, // the end of its short axis
        {{-21, -20}, 14.75, 0.08},
    };
    for (const Case& c : heights) EXPECT_NEAR(docks_ground::height_at(c.p, c.gap), c.height, 1e-9) << c.p.x;

    auto circuit = Circuit::create(Circuit::DOCKS);
    const Transform3D centre = circuit->sample(40.0);
    auto loose_at = [&](double lateral) {
        const Vector3 p = circuit->sample(40.0, lateral).origin;
        return docks_ground::looseness(*circuit, p.x, p.z);
    };
    EXPECT_NEAR(docks_ground::looseness(*circuit, centre.origin.x, centre.origin.z), 0.0, 1e-9);
    EXPECT_NEAR(loose_at(15.0), 1.0, 1e-3);
    EXPECT_NEAR(loose_at(-11.5), 0.5, 0.02);
}

struct Docks : ::testing::Test {
    static void SetUpTestSuite() { world = testing::build_track(Circuit::DOCKS).release(); }
    static void TearDownTestSuite() { delete world; }
    static testing::BuiltWorld* world;
};
testing::BuiltWorld* Docks::world = nullptr;

TEST_F(Docks, HarbourAddsFortyNineObstaclesInBuildOrder) {
    // The base's two fences come first, then the harbour's 49; the decor kit's bodies follow.
    const auto& solids = world->host.solid_objects;
    ASSERT_GT(solids.size(), 51u);
    EXPECT_EQ(solids[0]->name(), "OuterBarrier-1");
    EXPECT_EQ(solids[1]->name(), "OuterBarrier1");
    for (std::size_t i = 51; i < solids.size(); ++i)
        EXPECT_EQ(solids[i]->parent()->name().rfind("DecorKit_", 0), 0u) << solids[i]->parent()->name();
    const Record& bounds = world->arena->get_meta("docks_prop_bounds");
    ASSERT_EQ(bounds.size(), 49u);

    // Body names by block of the harbour's build order.
    auto parent_name = [&](int i) { return solids[static_cast<std::size_t>(i) + 2]->parent()->name(); };
    struct Block {
        int first, count;
        const char* root;
    } blocks[] = {{0, 4, "DockCrane"}, {4, 1, "BasinWall"}, {5, 1, "BasinEnd"},
                  {6, 1, "BasinWall"}, {7, 1, "BasinEnd"}, {8, 1, "Warehouse"}, {9, 3, "StorageSilos"},
                  {12, 2, "Warehouse"}, {14, 2, "DockCrane"}, {16, 22, "Freight"}, {38, 8, "CargoYard"},
                  {46, 3, "Forklift"}};
    for (const Block& b : blocks)
        for (int i = b.first; i < b.first + b.count; ++i) EXPECT_EQ(parent_name(i), b.root) << i;

    // The fifth is the long basin wall at z -10.6, its collider reaching 1.86 m.
    const Record& fifth = bounds[4];
    EXPECT_NEAR(fifth["size"][0].get<double>(), 64.0, 1e-5);
    EXPECT_NEAR(fifth["size"][1].get<double>(), 1.86, 1e-5);
    EXPECT_NEAR(fifth["size"][2].get<double>(), 1.2, 1e-5);
    EXPECT_NEAR(fifth["transform"]["origin"][1].get<double>(), 0.93, 1e-5);
    EXPECT_NEAR(fifth["transform"]["origin"][2].get<double>(), -10.6, 1e-5);
    // Silos are recorded by their cylinder's bounding box.
    EXPECT_NEAR(bounds[9]["size"][0].get<double>(), 4.3, 1e-5);
    EXPECT_NEAR(bounds[9]["size"][1].get<double>(), 7.7, 1e-5);
    // The upper container of the first stack follows its lower one, 2.94 m up.
    EXPECT_NEAR(bounds[17]["transform"]["origin"][1].get<double>() - bounds[16]["transform"]["origin"][1].get<double>(),
                2.94, 1e-4);
    EXPECT_TRUE(world->arena->get_meta("docks_harbour").get<bool>());
    EXPECT_TRUE(world->arena->get_meta("docks_gravel").get<bool>());
}

TEST_F(Docks, EachObstacleHoldsOneColliderAndEveryBodyIsGroundOrListed) {
    const auto& solids = world->host.solid_objects;
    // A fence holds its long and its short wall; every other obstacle one collider.
    for (std::size_t i = 0; i < solids.size(); ++i)
        EXPECT_EQ(solids[i]->shape_nodes().size(), i < 2 ? 2u : 1u) << solids[i]->parent()->name();
    EXPECT_EQ(world->arena->get_meta("cartoon_decor_kit").size(), 4u);
    for (CollisionObject3D* b : testing::bodies_under(world->arena.get())) {
        const bool listed = std::find(solids.begin(), solids.end(), b) != solids.end();
        EXPECT_TRUE(b == world->host.ground || listed) << b->name();
    }
}

TEST_F(Docks, GravelReplacesTheQuayFloorAndPaintsTheAprons) {
    StaticBody3D* ground = world->host.ground;
    ASSERT_NE(ground, nullptr);
    int meshes = 0;
    for (CollisionShape3D* cs : ground->shape_nodes()) {
        auto box = std::dynamic_pointer_cast<BoxShape3D>(cs->shape());
        EXPECT_FALSE(box && box->size().x > 200.0f);
        if (std::dynamic_pointer_cast<ConcavePolygonShape3D>(cs->shape())) ++meshes;
    }
    EXPECT_EQ(meshes, 3);  // road, embankments, gravel
}

TEST(DocksBase, LaysTheRoundsGroundCollidersWithApronsFacingUp) {
    auto w = testing::make_host(Circuit::DOCKS);
    docks_base::lay(w->host);
    ASSERT_NE(w->host.ground, nullptr);
    EXPECT_EQ(w->host.ground->name(), "Ground");
    // The quay floor, the banked road band and the aprons, in this order and under these names.
    const auto shapes = w->host.ground->shape_nodes();
    ASSERT_EQ(shapes.size(), 3u);
    auto floor = std::dynamic_pointer_cast<BoxShape3D>(shapes[0]->shape());
    ASSERT_TRUE(floor);
    EXPECT_EQ(floor->size(), Vector3(250, 1, 180));
    EXPECT_EQ(shapes[1]->name(), "RoadSurface");
    EXPECT_EQ(shapes[2]->name(), "Embankments");
    // Every apron face turns its front up, so a wheel ray from above meets it.
    auto aprons = std::dynamic_pointer_cast<ConcavePolygonShape3D>(shapes[2]->shape());
    ASSERT_TRUE(aprons);
    const auto& faces = aprons->faces();
    ASSERT_EQ(faces.size() % 3, 0u);
    ASSERT_EQ(faces.size(), w->circuit->points.size() * 12);  // two quads a route point
    for (std::size_t i = 0; i < faces.size(); i += 3)
        ASSERT_GT((faces[i + 1] - faces[i]).cross(faces[i + 2] - faces[i]).y, 0.0f) << "face " << i / 3;
    // The fences are the base's only obstacles.
    ASSERT_EQ(w->host.solid_objects.size(), 2u);
    EXPECT_EQ(w->host.solid_objects[0]->name(), "OuterBarrier-1");
    EXPECT_EQ(w->host.solid_objects[1]->name(), "OuterBarrier1");
}

TEST(DocksBase, TheRoundPlaysTheDocksTheWorldIsBuiltFrom) {
    test_support::ShellFixture round;
    ASSERT_TRUE(round.scene->round().start_game(test_support::ShellFixture::profile(6, Circuit::DOCKS), true, false));
    auto built = testing::build_track(Circuit::DOCKS);
    EXPECT_EQ(testing::collider_fingerprint(round.scene->round().arena()), testing::collider_fingerprint(built->arena.get()));
    EXPECT_EQ(round.scene->round().solid_objects().size(), built->host.solid_objects.size());
}

TEST(DocksGround, GravelPaintsTheApronsBeforeTheMerge) {
    auto w = testing::make_host(Circuit::DOCKS);
    docks_base::lay(w->host);
    docks_ground::build(w->host);
    MaterialRef gravel;
    for (const auto& c : w->arena->children())
        if (auto* mi = dynamic_cast<MeshInstance3D*>(c.get()); mi && mi->has_meta("docks_apron"))
            gravel = mi->material_override;
    auto shader = std::dynamic_pointer_cast<ShaderMaterial>(gravel);
    ASSERT_TRUE(shader);
    EXPECT_EQ(shader->shader, "docks_gravel");
    auto mask = shader->get_shader_parameter("ground_mask");
    ASSERT_TRUE(mask.has_value());
    const TextureRef texture = std::get<TextureRef>(*mask);
    EXPECT_EQ(texture->width(), 256);
    EXPECT_EQ(texture->height(), 180);
    // The main scene's way of marking its aprons ("mark" = "docks_apron") is honoured too.
    auto w2 = testing::make_host(Circuit::DOCKS);
    docks_base::lay(w2->host);
    auto* marked = w2->arena->emplace_child<MeshInstance3D>("Embankments", std::make_shared<BoxMesh>());
    marked->set_meta("mark", "docks_apron");
    docks_ground::build(w2->host);
    auto marked_shader = std::dynamic_pointer_cast<ShaderMaterial>(marked->material_override);
    ASSERT_TRUE(marked_shader);
    EXPECT_EQ(marked_shader->shader, "docks_gravel");
    // The gravel mesh on the ground body draws with the same single material.
    auto* floor = w->host.ground->find_child_as<MeshInstance3D>("DocksGravel", false);
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(floor->material_override, gravel);
}

// The mask and the gravel mesh only paint: a host nobody watches goes without them and gets the
// same colliders and markers.
TEST(DocksGround, UnseenGravelMakesNoMeshAndKeepsItsColliders) {
    auto seen = testing::make_host(Circuit::DOCKS);
    auto unseen = testing::make_host(Circuit::DOCKS);
    unseen->host.looks = &unseen_world();
    for (testing::BuiltWorld* w : {seen.get(), unseen.get()}) {
        docks_base::lay(w->host);
        docks_ground::build(w->host);
    }
    auto mask_of = [](testing::BuiltWorld& w) {
        auto* floor = w.host.ground->find_child_as<MeshInstance3D>("DocksGravel", false);
        auto shader = floor ? std::dynamic_pointer_cast<ShaderMaterial>(floor->material_override) : nullptr;
        return shader ? shader->get_shader_parameter("ground_mask").has_value() : false;
    };
    EXPECT_TRUE(mask_of(*seen));
    EXPECT_FALSE(mask_of(*unseen));
    EXPECT_EQ(unseen->host.ground->find_child("DocksGravel", false), nullptr);
    EXPECT_NE(unseen->host.ground->find_child("DocksGravelCollider", false), nullptr);
    EXPECT_EQ(testing::collider_fingerprint(seen->arena.get()), testing::collider_fingerprint(unseen->arena.get()));
    EXPECT_EQ(seen->arena->meta(), unseen->arena->meta());
}

// The drawn gravel uses far fewer triangles than the grid; its collider leaves out the cells under
// the road and the aprons. Together they hold the same ground: every point of the grid is under a
// drawn triangle and on a collider of the ground body, the gravel's or a surface above it, and the
// relief the wheels feel is the relief drawn.
TEST(DocksGround, DrawnGravelAndTheGroundCollidersHoldTheSameGroundWithoutAHole) {
    auto w = testing::make_host(Circuit::DOCKS);
    docks_base::lay(w->host);
    docks_ground::build(w->host);
    auto* floor = w->host.ground->find_child_as<MeshInstance3D>("DocksGravel", false);
    auto* collider = w->host.ground->find_child_as<CollisionShape3D>("DocksGravelCollider", false);
    ASSERT_NE(floor, nullptr);
    ASSERT_NE(collider, nullptr);
    const auto solid = std::dynamic_pointer_cast<ConcavePolygonShape3D>(collider->shape());
    ASSERT_TRUE(solid);
    const std::vector<Vector3> drawn = mesh_faces(*floor->mesh);
    const std::vector<Vector3>& felt = solid->faces();
    EXPECT_EQ(floor->cast_shadow, ShadowCasting::Off);
    // The grid: 2 m cells over x -125..125, z -90..90.
    constexpr int NX = 250, NZ = 180;
    const auto index = [](float x, float z) { return int(std::floor(z + 90.0f)) * NX + int(std::floor(x + 125.0f)); };
    // Marks the 1 m lattice points (at cell-quarter offsets, off every edge) each face covers, seen
    // from above, with the height of the lowest face there; returns false if a face turns down.
    const auto mark = [&](const std::vector<Vector3>& faces, std::vector<float>& height) {
        bool up = true;
        for (std::size_t i = 0; i + 2 < faces.size(); i += 3) {
            const Vector3 a = faces[i], b = faces[i + 1], c = faces[i + 2];
            const float twice = (b - a).cross(c - a).y;
            up = up && twice > 0.0f;
            if (std::abs(twice) < 1e-9f) continue;
            const float x0 = std::max(-125.0f, std::min({a.x, b.x, c.x})), x1 = std::min(125.0f, std::max({a.x, b.x, c.x}));
            const float z0 = std::max(-90.0f, std::min({a.z, b.z, c.z})), z1 = std::min(90.0f, std::max({a.z, b.z, c.z}));
            for (float z = std::floor(z0) + 0.25f; z < z1; z += 1.0f)
                for (float x = std::floor(x0) + 0.25f; x < x1; x += 1.0f) {
                    const Vector3 p(x, 0, z);
                    const float u = (b - p).cross(c - p).y / twice, v = (c - p).cross(a - p).y / twice, t = 1.0f - u - v;
                    if (u < 0 || v < 0 || t < 0 || x >= 125.0f || z >= 90.0f) continue;
                    float& at = height[static_cast<std::size_t>(index(x, z))];
                    at = std::min(at, u * a.y + v * b.y + t * c.y);  // the lowest face there
                }
        }
        return up;
    };
    const float none = 1e9f;
    std::vector<float> seen(NX * NZ, none), rolled(NX * NZ, none), above(NX * NZ, none);
    EXPECT_TRUE(mark(drawn, seen));
    EXPECT_TRUE(mark(felt, rolled));
    for (const auto& child : w->host.ground->children()) {
        auto* other = dynamic_cast<CollisionShape3D*>(child.get());
        if (!other || other == collider) continue;
        if (auto soup = std::dynamic_pointer_cast<ConcavePolygonShape3D>(other->shape())) mark(soup->faces(), above);
    }
    int left_out = 0;
    for (int k = 0; k < NX * NZ; ++k) {
        ASSERT_NE(seen[k], none) << "a hole in the drawn gravel at lattice point " << k;
        if (rolled[k] != none) {
            ASSERT_NEAR(rolled[k], seen[k], 2e-3f) << k;  // the relief felt is the relief drawn
            continue;
        }
        ++left_out;
        ASSERT_NE(above[k], none) << "no collider holds lattice point " << k;
        ASSERT_NEAR(seen[k], 0.0f, 1e-6f) << "only flat gravel is left out";
        // Above it, so a wheel coming down meets that surface first (a centimetre up under the
        // flat road, higher under an apron where the road climbs).
        ASSERT_GT(above[k], seen[k]) << "the surface that holds it lies above the gravel";
    }
    EXPECT_GT(left_out, NX * NZ / 10) << "the road and the aprons cover a good part of the grid";
    EXPECT_LT(drawn.size() * 4, felt.size());
}

TEST_F(Docks, TwoBuildsGiveTheSameCollidersAndMarkers) {
    auto again = testing::build_track(Circuit::DOCKS);
    EXPECT_EQ(testing::collider_fingerprint(world->arena.get()), testing::collider_fingerprint(again->arena.get()));
    EXPECT_EQ(world->arena->meta(), again->arena->meta());
}

TEST(DocksHarbour, AcceptsAHostHoldingOnlyItsFourMembers) {
    auto w = testing::make_host(Circuit::DOCKS);
    testing::BuiltWorld& b = *w;
    WorldHost plain;  // no track id, no grid, unseen
    plain.arena = b.arena.get();
    plain.circuit = b.circuit.get();
    plain.ground = b.arena->emplace_child<StaticBody3D>("Ground");
    docks_scenery::decorate(plain);
    EXPECT_EQ(plain.solid_objects.size(), 49u);
}

}  // namespace
}  // namespace velkstra::game
