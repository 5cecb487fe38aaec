// The stand-alone Fugitif scene in a window: the results' next button plays a new round in a fresh
// copy of the scene (a duel over a link never restarts by itself), and its HUD lays out for the
// window it gets, a desktop one or a phone's.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/scene_tree.hpp"
#include "engine/core/translation.hpp"
#include "engine/ui/ui_harness.hpp"
#include "engine/ui/ui_runtime.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "game/scene/fugitif_match_scene.hpp"
#include "support/temp_dir.hpp"

namespace velkstra::game {
namespace {

struct StandAlone {
    test_support::TempDir dir;
    SceneTree tree;
    UiHarness ui;
    FugitifMatchScene* scene = nullptr;

    explicit StandAlone(Vector2 size = {1280, 720}) : ui(tree, size) {
        translation::set_locale("fr");
        RunProfile run;
        run.display = RunProfile::Display::Window;
        scene = static_cast<FugitifMatchScene*>(tree.set_current_scene_now(std::make_unique<FugitifMatchScene>(run)));
        scene->status_output = [](const std::string&) {};
        frames(2);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) ui.frame(SceneTree::PHYSICS_DELTA);
    }
    FugitifMatchScene* current() const { return dynamic_cast<FugitifMatchScene*>(tree.current_scene()); }
};

TEST(FugitifMatchScene, TheResultsNextButtonReloadsTheSceneForANewRound) {
    StandAlone s;
    ASSERT_NE(s.scene->match, nullptr);
    const ObjectId first = s.scene->instance_id();
    const std::string first_round = s.scene->match->session_id();
    s.scene->match->abort("left", 0);
    // The round-end announcement gives way to the results screen.
    s.frames(5 * 60);
    ASSERT_TRUE(s.ui.is_visible("ResultsNext"));
    ASSERT_TRUE(s.ui.tap("ResultsNext"));
    s.frames(2);

    FugitifMatchScene* next = s.current();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next->instance_id(), first) << "a fresh scene, not the finished one";
    EXPECT_FALSE(s.tree.quit_requested());
    ASSERT_NE(next->match, nullptr);
    EXPECT_NE(next->match->session_id(), first_round);
    EXPECT_TRUE(next->match->result().empty());
    EXPECT_EQ(next->match->phase(), MatchPhase::Countdown);
    EXPECT_FALSE(s.ui.is_visible("ResultsNext")) << "the old results went with the old scene";
}

TEST(FugitifMatchScene, ARoundOverANetworkIsNotReloaded) {
    StandAlone s;
    const ObjectId first = s.scene->instance_id();
    int asked = 0;
    s.scene->match->restart_requested.connect([&asked] { ++asked; });
    s.scene->match->set_network(true);
    s.scene->match->request_restart();
    s.frames(2);
    EXPECT_EQ(asked, 0);
    ASSERT_NE(s.current(), nullptr);
    EXPECT_EQ(s.current()->instance_id(), first);
}

TEST(FugitifMatchScene, TheHudLaysOutForTheWindowItGets) {
    // A phone held sideways is laid out at the logical size its content scale gives.
    const Vector2 phone = Vector2(844, 390) / UiRuntime::content_scale_for({844, 390}, {844, 390});
    for (const Vector2 size : {Vector2(1280, 720), phone}) {
        StandAlone s(size);
        const Rect2 screen({}, size);
        for (const char* name : {"RoundClock", "FugitifPause", "Distance", "Energy", "FugitifPad_gas", "FugitifPad_brake"}) {
            const Control* c = s.ui.find(name);
            ASSERT_NE(c, nullptr) << name;
            EXPECT_TRUE(c->is_visible_in_tree()) << name;
            const Rect2 r = c->global_rect();
            EXPECT_TRUE(screen.encloses(r)) << name << " at " << size.x << "x" << size.y << ": " << r.position.x << ","
                                            << r.position.y << " " << r.size.x << "x" << r.size.y;
        }
    }
}

}  // namespace
}  // namespace velkstra::game
