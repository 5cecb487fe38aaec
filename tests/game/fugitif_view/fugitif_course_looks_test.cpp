// The Fugitif docks duel drawn: the King harbour spread to the duel's route, its field laid over
// the harbour's quay, through the docks looks. Seen or not, the course is the same to drive on.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/scene_tree.hpp"
#include "engine/physics/collision_object3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "game/fugitif/fugitif_track.hpp"
#include "game/fugitif/fugitif_world.hpp"
#include "game/world/world_test_support.hpp"
#include "game/world_view/drawn_world.hpp"

namespace velkstra::game {
namespace {

struct DuelCourse {
    SceneTree tree;
    Node* root = tree.set_current_scene_now(std::make_unique<Node3D>("Scene"));
    std::unique_ptr<FugitifTrack> track = FugitifTrack::make(0);
    DrawnWorld looks;
    FugitifWorld world;
    WorldHost host;
    bool built = false;

    explicit DuelCourse(bool drawn) {
        host.arena = root->emplace_child<Node3D>("FugitiveCourse");
        if (drawn) host.looks = &looks;
        built = world.build(host, *track);
    }
};

TEST(FugitifCourseLooks, TheDrawnDocksDuelDrivesLikeTheHeadlessOneOnItsOwnFieldOnly) {
    DuelCourse unseen(false), seen(true);
    ASSERT_TRUE(unseen.built);
    ASSERT_TRUE(seen.built);
    EXPECT_EQ(testing::collider_fingerprint(seen.host.arena), testing::collider_fingerprint(unseen.host.arena));
    EXPECT_EQ(seen.world.solid, unseen.world.solid);
    EXPECT_EQ(seen.world.obstacles.size(), unseen.world.obstacles.size());

    // The headless ground holds colliders only; the drawn one carries the duel's gravel and no
    // longer the harbour's smaller quay floor, which the field replaced.
    auto drawn_on_ground = [](const DuelCourse& c) {
        std::vector<std::string> names;
        for (const auto& child : c.host.ground->children())
            if (dynamic_cast<const MeshInstance3D*>(child.get())) names.push_back(child->name());
        return names;
    };
    EXPECT_TRUE(drawn_on_ground(unseen).empty());
    EXPECT_EQ(drawn_on_ground(seen), std::vector<std::string>{"DocksDuelGravel"});
}

}  // namespace
}  // namespace velkstra::game
