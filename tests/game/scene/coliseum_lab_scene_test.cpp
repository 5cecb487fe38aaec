// The Coliseum scene as the menu opens it: the start record waiting in the launch context makes a
// series launched from the menus that plays round after round and hands back to the menu's mode
// chooser, at its end or from its back button; without one the scene is the lab and never hands
// back. The scene takes the record out of the context whatever it holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "game/coliseum/arena_match.hpp"
#include "game/launch/coliseum_launch.hpp"
#include "game/launch/launch_context.hpp"
#include "game/scene/coliseum_lab_scene.hpp"

namespace velkstra::game {
namespace {

struct Lab {
    SceneTree tree;
    ColiseumLabScene* scene = nullptr;
    std::vector<std::string> asked;

    explicit Lab(const Record& start) {
        coliseum_launch::set_scene_switch([this](SceneTree&, std::string_view name) {
            asked.emplace_back(name);
            return Status::Ok;
        });
        if (!start.is_null()) {
            launch_context(tree).coliseum_preparation = start;
            launch_context(tree).entry = {"coliseum", EnteredFrom::mode_chooser};
        }
        RunProfile run;
        run.display = RunProfile::Display::Headless;
        auto made = std::make_unique<ColiseumLabScene>(run);
        made->status_output = [](const std::string&) {};
        scene = static_cast<ColiseumLabScene*>(tree.set_current_scene_now(std::move(made)));
    }
    ~Lab() { coliseum_launch::set_scene_switch(nullptr); }
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) tree.iteration(SceneTree::PHYSICS_DELTA);
    }
    Button* back_button() const { return scene->find_child_as<Button>("ColiseumBack", true); }
    bool handed_back() const {
        const LaunchContext* context = find_launch_context(tree);
        return !asked.empty() && asked.back() == "main" && context &&
               context->menu_return == MenuReturn{"coliseum", "modes"};
    }
};

Record start(int rounds) {
    return {{"schema", 1},
            {"mode", "coliseum"},
            {"count", 6},
            {"surface", "dune"},
            {"rounds", rounds},
            {"difficulty", 0},
            {"profile", {{"profile_id", "pilot-3"}, {"name", "Léa"}, {"vehicle", 2}, {"paint", "blue"}}},
            {"ledger", Record::object()}};
}

TEST(ColiseumLabScene, ASeriesFromTheMenusPlaysItsRoundsThenHandsBackToTheModeChooser) {
    Lab lab(start(2));
    ArenaMatch& match = *lab.scene->match;
    ASSERT_TRUE(match.launched_from_menus());
    EXPECT_TRUE(launch_context(lab.tree).coliseum_preparation.is_null()) << "the record is taken once";
    EXPECT_EQ(launch_context(lab.tree).entry.from, EnteredFrom::none);
    EXPECT_EQ(match.count(), 6);
    EXPECT_EQ(match.surface(), "dune");
    EXPECT_EQ(match.series().total, 2);
    EXPECT_EQ(match.difficulty(), 0);
    ASSERT_FALSE(match.models_used().empty());
    EXPECT_EQ(match.models_used()[0], 2);  // the player's car
    EXPECT_EQ(match.roster()[0], "Léa");
    EXPECT_EQ(match.pilot_roster()[0]["paint"], "blue");
    ASSERT_NE(lab.back_button(), nullptr);

    // Each round is decided within its time and overtime; the first one does not hand back.
    const int limit = 60 * 130;
    for (int i = 0; i < limit && lab.scene->rounds_played < 1; ++i) lab.step();
    ASSERT_EQ(lab.scene->rounds_played, 1);
    lab.step(2);
    EXPECT_TRUE(lab.asked.empty());
    EXPECT_NE(match.phase(), MatchPhase::Finished) << "the second round follows";
    EXPECT_EQ(match.series().number, 2);
    for (int i = 0; i < limit && lab.scene->rounds_played < 2; ++i) lab.step();
    ASSERT_EQ(lab.scene->rounds_played, 2);
    lab.step(2);
    EXPECT_TRUE(lab.handed_back()) << lab.asked.size();
    EXPECT_EQ(lab.asked.size(), 1u);
}

TEST(ColiseumLabScene, TheBackButtonLeavesMidRound) {
    Lab lab(start(3));
    lab.step(300);
    ASSERT_NE(lab.back_button(), nullptr);
    lab.back_button()->pressed.emit();
    EXPECT_TRUE(lab.handed_back());
    EXPECT_TRUE(launch_context(lab.tree).coliseum_preparation.is_null());
}

TEST(ColiseumLabScene, WithoutAGoodStartRecordItIsTheLabAndNeverHandsBack) {
    Record damaged = start(1);
    damaged["count"] = 7;
    for (const Record& record : {Record(), damaged}) {
        Lab lab(record);
        EXPECT_FALSE(lab.scene->match->launched_from_menus()) << record.dump();
        EXPECT_TRUE(launch_context(lab.tree).coliseum_preparation.is_null());
        EXPECT_EQ(lab.back_button(), nullptr);
        EXPECT_FALSE(lab.scene->leave());
        EXPECT_TRUE(lab.asked.empty());
    }
}

}  // namespace
}  // namespace velkstra::game
