// Every way into the main scene gives it the globals of a normal start, each once: the stand-alone
// garage's and the stand-alone Coliseum's ways back (a tree started with the language only) and a
// mode's way back from a normal start (a tree that already holds them all).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/ui_harness.hpp"
#include "game/fugitif_view/truck_garage.hpp"
#include "game/language/language.hpp"
#include "game/launch/coliseum_launch.hpp"
#include "game/platform/access_controller.hpp"
#include "game/platform/storage_notice.hpp"
#include "game/progression/profiles.hpp"
#include "game/scene/game_shell.hpp"
#include "game/scene/program_start.hpp"
#include "game/weekly_local/local_session.hpp"
#include "support/temp_dir.hpp"

namespace velkstra::game {
namespace {

RunProfile profile(std::vector<std::string> args) {
    args.push_back("--headless");
    const auto run = RunProfile::from_args(args, false);
    EXPECT_TRUE(run.ok()) << run.reason();
    return run.ok() ? run.value() : RunProfile{};
}

template <typename T>
int count_globals(const SceneTree& tree) {
    int count = 0;
    for (const auto& child : tree.root()->children())
        if (dynamic_cast<T*>(child.get()) && child.get() != tree.current_scene()) ++count;
    return count;
}

TEST(ProgramStart, EveryWayBackGivesTheMainSceneItsGlobalsOnce) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        // Takes the way back of the scene the start left running.
        std::function<void(SceneTree&, const RunProfile&)> back;
    };
    const auto garage_back = [](SceneTree& tree, const RunProfile&) {
        auto* garage = dynamic_cast<TruckGarage*>(tree.current_scene());
        ASSERT_NE(garage, nullptr);
        ASSERT_TRUE(garage->go_to_main);
        garage->go_to_main();
    };
    const Case cases[] = {
        {"stand-alone garage", {"--scene=fugitif/garage"}, garage_back},
        {"stand-alone Coliseum",
         {"--scene=coliseum/lab"},
         [](SceneTree& tree, const RunProfile&) { EXPECT_TRUE(ok(coliseum_launch::back(tree, "modes"))); }},
        {"garage of a normal start",
         {},
         [garage_back](SceneTree& tree, const RunProfile& run) {
             tree.change_scene(program_start::fugitif_garage_scene(run));
             tree.iteration(SceneTree::PHYSICS_DELTA);
             garage_back(tree, run);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::TempDir data;  // no language chosen yet
        profiles::reset_state();
        {
            SceneTree tree;
            UiHarness ui{tree};
            const RunProfile run = profile(c.args);
            coliseum_launch::set_scene_switch(program_start::scene_switch(run));
            if (run.scene.empty()) program_start::start_main(tree, run);
            else program_start::start_stand_alone(tree, run);
            ui.frame();
            // A stand-alone scene keeps the picker closed over its round.
            EXPECT_EQ(Language::picker_open(&tree), run.scene.empty());

            c.back(tree, run);
            // Nothing of the main scene comes before the frame ends.
            EXPECT_EQ(dynamic_cast<GameShell*>(tree.current_scene()), nullptr);
            ui.frame();
            ui.frame();

            EXPECT_NE(dynamic_cast<GameShell*>(tree.current_scene()), nullptr);
            EXPECT_EQ(count_globals<Language>(tree), 1);
            EXPECT_EQ(count_globals<AccessController>(tree), 1);
            EXPECT_EQ(count_globals<StorageNotice>(tree), 1);
            EXPECT_EQ(count_globals<WeeklyLocal>(tree), 1);
            // Found where the menus look for them.
            EXPECT_NE(tree.global_as<AccessController>(AccessController::NODE_NAME), nullptr);
            EXPECT_NE(WeeklyLocal::shared(&tree), nullptr);
            // As at a normal start, the main scene opens under the language picker until a
            // language is chosen.
            EXPECT_TRUE(Language::picker_open(&tree));
        }
        coliseum_launch::set_scene_switch(nullptr);
    }
}

}  // namespace
}  // namespace velkstra::game
