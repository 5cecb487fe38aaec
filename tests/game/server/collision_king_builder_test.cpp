// The server's collision-only build against the main scene's drawn one: the same colliders in the
// same places, so a round the server plays is the round the phones show; and a round with no
// builder starts nothing.
#include "game/server/collision_king_builder.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/physics/animatable_body3d.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "engine/render/geometry_instance_3d.hpp"
#include "game/round/king_round.hpp"
#include "game/tracks/circuit.hpp"
#include "game/round/shell_fixture.hpp"

namespace velkstra::game {
namespace {

// One collider as the physics sees it: its body, kind, place in the body, box size, and the
// vertices of a triangle soup or a hull.
struct Collider {
    // Name of the node directly above the shape, empty when the shape has no parent. Two colliders
    // in the same place under differently named bodies therefore count as different.
    std::string body;
    std::string kind;
    Transform3D place;
    // Filled for boxes alone; hulls and soups keep the default, and their dimensions are compared
    // through points.
    Vector3 size;
    std::vector<Vector3> points;
};

// Walks the tree depth first, a node before its children, and appends to out without clearing it.
// The order of the list is the order of the nodes, so two builds match only if they add their
// colliders in the same sequence.
void colliders_under(const Node& node, std::vector<Collider>& out) {
    if (const auto* shape = dynamic_cast<const CollisionShape3D*>(&node)) {
        Collider c;
        c.body = shape->parent() ? shape->parent()->name() : std::string();
        c.place = shape->transform_in_body();
        const auto& s = shape->shape();
        if (auto box = std::dynamic_pointer_cast<BoxShape3D>(s)) {
            c.kind = "box";
            c.size = box->size();
        } else if (auto hull = std::dynamic_pointer_cast<ConvexPolygonShape3D>(s)) {
            c.kind = "convex";
            c.points = hull->points();
        } else if (auto soup = std::dynamic_pointer_cast<ConcavePolygonShape3D>(s)) {
            c.kind = "soup";
            c.points = soup->faces();
        } else {
            // A shape of another class is known by its body, kind and place alone. A new kind of
            // shape needs its own branch here before its dimensions are compared.
            c.kind = "other";
        }
        out.push_back(c);
    }
    for (const auto& child : node.children()) colliders_under(*child, out);
}

int drawn_under(const Node& node) {
    int count = dynamic_cast<const GeometryInstance3D*>(&node) ? 1 : 0;
    for (const auto& child : node.children()) count += drawn_under(*child);
    return count;
}

void expect_same(const std::vector<Collider>& drawn, const std::vector<Collider>& bare, const std::string& what) {
    // The sizes must agree before the loop, which indexes bare by drawn's count. A failed ASSERT
    // leaves this helper only; the calling test goes on to its next check.
    ASSERT_EQ(drawn.size(), bare.size()) << what;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_EQ(drawn[i].body, bare[i].body) << what << " collider " << i;
        EXPECT_EQ(drawn[i].kind, bare[i].kind) << what << " collider " << i;
        EXPECT_TRUE(drawn[i].place.is_equal_approx(bare[i].place)) << what << " collider " << i;
        EXPECT_TRUE(drawn[i].size.is_equal_approx(bare[i].size)) << what << " collider " << i;
        // Places and sizes are compared with a tolerance, vertices exactly and in order: both
        // builds must produce the same numbers from the same track data.
        EXPECT_TRUE(drawn[i].points == bare[i].points) << what << " collider " << i << ": its vertices";
    }
}

// A round alone in its own tree, with the collision builder in place of a drawn scene. The round
// is handed the address of the builder member, so this struct has to stay where it was
// constructed.
struct BareRound {
    SceneTree tree;
    CollisionKingBuilder builder;
    KingRound* round = nullptr;
    BareRound() {
        auto made = std::make_unique<KingRound>("KingMatch");
        made->set_builder(&builder);
        // The tree takes ownership of the round; the pointer kept here is a plain view of it,
        // valid while the tree keeps that scene.
        round = static_cast<KingRound*>(tree.set_current_scene_now(std::move(made)));
    }
};

TEST(CollisionKingBuilder, EveryTrackAndTheRigCollideAsTheDrawnOnes) {
    for (int track = 0; track < Circuit::TRACK_COUNT; ++track) {
        // One profile starts both rounds, so a difference found below comes from the builders and
        // not from the settings.
        const Record profile = test_support::ShellFixture::profile(2, track);
        test_support::ShellFixture drawn;
        ASSERT_TRUE(drawn.scene->round().start_game(profile, true, false)) << track;
        BareRound bare;
        ASSERT_TRUE(bare.round->start_game(profile, true, false)) << track;
        const std::string what = "track " + std::to_string(track);
        ASSERT_EQ(bare.round->track_id(), drawn.scene->round().track_id()) << what;

        std::vector<Collider> a, b;
        colliders_under(*drawn.scene->round().arena(), a);
        colliders_under(*bare.round->arena(), b);
        expect_same(a, b, what + " world");
        EXPECT_EQ(drawn.scene->round().solid_objects().size(), bare.round->solid_objects().size()) << what;
        ASSERT_NE(bare.round->ground_body(), nullptr) << what;
        EXPECT_EQ(drawn_under(*bare.round), 0) << what << ": nothing drawn enters the tree";

        if (track > 0) continue;  // the rig is the same on every track
        // colliders_under appends, so without clearing, the world's colliders would be compared
        // again with the trailer's.
        a.clear(), b.clear();
        colliders_under(*drawn.scene->round().trailer_body(), a);
        colliders_under(*bare.round->trailer_body(), b);
        expect_same(a, b, "trailer");
        a.clear(), b.clear();
        colliders_under(*drawn.scene->round().truck_body(), a);
        colliders_under(*bare.round->truck_body(), b);
        expect_same(a, b, "tractor");
        a.clear(), b.clear();
        colliders_under(*drawn.scene->round().car(), a);
        colliders_under(*bare.round->car(), b);
        expect_same(a, b, "car");
    }
}

TEST(CollisionKingBuilder, ARoundWithoutABuilderStartsNothing) {
    SceneTree tree;
    auto* round = static_cast<KingRound*>(tree.set_current_scene_now(std::make_unique<KingRound>("KingMatch")));
    // The same start as in the test above, but without set_builder: it returns false and leaves
    // the round as it was, with its menu open, no car and no competitors.
    EXPECT_FALSE(round->start_game(test_support::ShellFixture::profile(2), true, false));
    EXPECT_TRUE(round->menu_open());
    EXPECT_EQ(round->car(), nullptr);
    EXPECT_TRUE(round->competitors().empty());
}

}  // namespace
}  // namespace velkstra::game
