// What every world must hold, track by track: the same build twice gives the same colliders and
// markers; every body is the ground or a listed obstacle (the moon base's rover and tanks are the
// one listed exception); the ground is the one "Ground" body.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "engine/render/label_3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "game/world/docks_base.hpp"
#include "game/world/world_builder.hpp"
#include "game/world/world_looks.hpp"
#include "game/world/world_test_support.hpp"

namespace velkstra::game {
namespace {

struct TrackCase {
    int track;
    int unlisted_bodies;  // stop cars without being in solid_objects
    int kit_items;        // decor kit items placed
};

class EveryWorld : public ::testing::TestWithParam<TrackCase> {};

TEST_P(EveryWorld, BuildsTheSameCollidersTwiceAndListsEveryObstacle) {
    const TrackCase tc = GetParam();
    auto first = testing::build_track(tc.track);
    auto second = testing::build_track(tc.track);
    ASSERT_NE(first->host.ground, nullptr);
    EXPECT_EQ(first->host.ground->name(), "Ground");
    EXPECT_EQ(first->host.ground->parent(), first->arena.get());

    EXPECT_EQ(testing::collider_fingerprint(first->arena.get()), testing::collider_fingerprint(second->arena.get()));
    EXPECT_EQ(first->arena->meta(), second->arena->meta());
    ASSERT_EQ(first->host.solid_objects.size(), second->host.solid_objects.size());
    for (std::size_t i = 0; i < first->host.solid_objects.size(); ++i)
        EXPECT_EQ(first->host.solid_objects[i]->name(), second->host.solid_objects[i]->name());

    const auto& solids = first->host.solid_objects;
    int unlisted = 0;
    for (CollisionObject3D* b : testing::bodies_under(first->arena.get())) {
        EXPECT_EQ(b->collision_layer(), 1u);
        EXPECT_EQ(b->collision_mask(), 1u);
        if (b == first->host.ground) continue;
        if (std::find(solids.begin(), solids.end(), b) == solids.end()) ++unlisted;
        EXPECT_FALSE(b->shape_nodes().empty()) << b->name();
    }
    EXPECT_EQ(unlisted, tc.unlisted_bodies);
    // Only one body is named "Ground".
    int grounds = 0;
    for (CollisionObject3D* b : testing::bodies_under(first->arena.get())) grounds += b->name() == "Ground";
    EXPECT_EQ(grounds, 1);

    if (tc.kit_items >= 0) {
        ASSERT_TRUE(first->arena->has_meta("cartoon_decor_kit"));
        EXPECT_EQ(static_cast<int>(first->arena->get_meta("cartoon_decor_kit").size()), tc.kit_items);
    } else {
        EXPECT_FALSE(first->arena->has_meta("cartoon_decor_kit"));
    }
}

TEST_P(EveryWorld, StaticMeshesAreMergedPerMaterial) {
    auto w = testing::build_track(GetParam().track);
    // After the closing merge no two mesh instances directly under the arena share one material
    // and kind, except the pieces built after the merge (the canyon backdrop).
    std::map<std::pair<const Material*, std::string>, int> seen;
    for (const auto& child : w->arena->children()) {
        auto* mi = dynamic_cast<MeshInstance3D*>(child.get());
        if (mi == nullptr || !mi->mesh || mi->mesh->surface_count() != 1 || mi->child_count() > 0) continue;
        const std::string name = mi->name();
        if (name.rfind("Canyon", 0) == 0) continue;
        MaterialRef m = mi->get_active_material(0);
        if (!m || mi->cast_shadow == ShadowCasting::Off) continue;
        const auto key = std::make_pair(m.get(), mi->mesh->kind());
        EXPECT_EQ(++seen[key], 1) << "track " << GetParam().track << " " << name;
    }
}

// The colliders, obstacles and markers of a world are its own, seen or not: a world built for
// nobody (the match server, a headless round) plays as the drawn one.
TEST_P(EveryWorld, SeenOrNotTheWorldHoldsTheSameColliders) {
    auto drawn = testing::build_track(GetParam().track);
    auto unseen = testing::make_host(GetParam().track);
    unseen->host.looks = &unseen_world();
    if (GetParam().track == Circuit::DOCKS) docks_base::lay(unseen->host);
    world_builder::build(unseen->host);
    const auto fingerprint = testing::collider_fingerprint(drawn->arena.get());
    EXPECT_EQ(fingerprint, testing::collider_fingerprint(unseen->arena.get()));
    EXPECT_EQ(drawn->arena->meta(), unseen->arena->meta());
    ASSERT_EQ(drawn->host.solid_objects.size(), unseen->host.solid_objects.size());
    for (std::size_t i = 0; i < drawn->host.solid_objects.size(); ++i)
        EXPECT_EQ(drawn->host.solid_objects[i]->name(), unseen->host.solid_objects[i]->name()) << i;
    EXPECT_EQ(drawn->host.ground->name(), "Ground");
}

INSTANTIATE_TEST_SUITE_P(Tracks, EveryWorld,
                         ::testing::Values(TrackCase{Circuit::DOCKS, 0, 4}, TrackCase{Circuit::QUARRY, 0, 5},
                                           TrackCase{Circuit::CANYON, 0, 4}, TrackCase{Circuit::MOON_BASE, 4, 5},
                                           TrackCase{Circuit::GLACIER, 0, 3}, TrackCase{Circuit::FOREST, 0, -1}),
                         [](const auto& info) { return "track" + std::to_string(info.param.track); });

}  // namespace
}  // namespace velkstra::game

#include <filesystem>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "support/temp_dir.hpp"

namespace velkstra::game {
namespace {

TEST(WorldAssets, EveryTrackFindsItsFilesAndAnEmptyInstallIsNamed) {
    for (int track = 0; track < Circuit::TRACK_COUNT; ++track) EXPECT_TRUE(world_builder::missing_assets(track).empty()) << track;

    test_support::TempDir dir;
    std::filesystem::create_directories(dir.path() / "shaders");
    std::ofstream(dir.path() / "shaders" / "snow.glsl") << "void surface(inout SurfaceData s) {}\n";
    const auto previous = files::assets_dir();
    files::set_assets_dir(dir.path());
    const auto missing = world_builder::missing_assets(Circuit::GLACIER);
    std::vector<std::string> lines;
    log::set_quiet(true);
    const int token = log::add_sink([&](log::Level, std::string_view m) { lines.emplace_back(m); });
    const bool ok = world_builder::check_assets(Circuit::GLACIER);
    log::remove_sink(token);
    log::set_quiet(false);
    files::set_assets_dir(previous);
    EXPECT_EQ(missing, std::vector<std::string>{"shaders/glacier_ice.glsl"});
    EXPECT_FALSE(ok);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Missing world asset: shaders/glacier_ice.glsl (track 4)");
}

}  // namespace
}  // namespace velkstra::game

#include "engine/core/hash.hpp"
#include "engine/physics/collision_shape3d.hpp"

namespace velkstra::game {
namespace {

// Everything a round reads from a built world, as one text: the colliders (with their own
// metas), the obstacles in order and the markers.
std::string played_world(const testing::BuiltWorld& w) {
    std::string text;
    for (const std::string& line : testing::collider_fingerprint(w.arena.get())) text += line + "\n";
    for (CollisionObject3D* body : testing::bodies_under(w.arena.get()))
        for (CollisionShape3D* cs : body->shape_nodes())
            if (!cs->meta().empty()) text += cs->name() + " " + records::canonical_json(cs->meta()) + "\n";
    for (StaticBody3D* body : w.host.solid_objects) text += "obstacle " + body->name() + "\n";
    return text + records::canonical_json(w.arena->meta());
}

struct PinCase {
    int track;
    bool quarry_scenery_update;
    const char* digest;  // of played_world, taken from the builders before their meshes moved out
};

// Moving a builder's meshes to its looks must leave what rounds play on untouched, seen or not:
// the digests were taken from the builders that still made their meshes themselves.
class WorldPins : public ::testing::TestWithParam<PinCase> {};

TEST_P(WorldPins, SeenAndUnseenWorldsPlayAsBeforeTheLooksMoved) {
    const PinCase pc = GetParam();
    auto seen = testing::build_track(pc.track, pc.quarry_scenery_update);
    auto unseen = testing::make_host(pc.track, pc.quarry_scenery_update);
    unseen->host.looks = &unseen_world();
    if (pc.track == Circuit::DOCKS) docks_base::lay(unseen->host);
    world_builder::build(unseen->host);
    EXPECT_EQ(hash::sha256_hex(played_world(*seen)), pc.digest);
    EXPECT_EQ(hash::sha256_hex(played_world(*unseen)), pc.digest);
}

INSTANTIATE_TEST_SUITE_P(Tracks, WorldPins,
                         ::testing::Values(
                             PinCase{Circuit::DOCKS, true, "72eeedd574cd1910b965a841163a937d4baee8fa17b408a3e06391e3612c43f7"},
                             PinCase{Circuit::QUARRY, true, "6cc203065875568717bcb979fe9d9e877df97df70cd9c6a0e0da50b82f8aab4e"},
                             PinCase{Circuit::QUARRY, false, "640463ce221ef44278f6f5c907a7ec52d38c7f19f70a2d4ee3e99a11d98d5647"},
                             PinCase{Circuit::CANYON, true, "5dd2f3c35b4b18ec28c46e81fe58b8c6bd6d5abea333e5a5cea8ecbfb44ed28a"},
                             PinCase{Circuit::MOON_BASE, true, "e88f82322952c58e524330c82ffa7ba426854cd2a2f7caa0c547d7c59e9b1617"},
                             PinCase{Circuit::GLACIER, true, "51fc943c4aeb95392729112ae79ffc7bd4cf6900cf781767fcdcf4ab916f484a"},
                             PinCase{Circuit::FOREST, true, "44f8e7991f5881d787ebfbc8cdefa7265dd38cd4a7a83a98b97d2571c9c3aa66"}),
                         [](const auto& info) {
                             return "track" + std::to_string(info.param.track) +
                                    (info.param.quarry_scenery_update ? "" : "_plain");
                         });

}  // namespace
}  // namespace velkstra::game
