// The main scene's online entry and a public Coliseum search that the queue answers "local":
// the 10-car local series starts from the garage with the server's bot levels, and a failed
// scene switch says why on the online page instead of leaving the player on a dead panel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "engine/core/scene_tree.hpp"

#include "../launch/scene_switches.hpp"
#include "../round/shell_fixture.hpp"
#include "game/launch/launch_context.hpp"
#include "game/launch/public_match.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/online_page.hpp"
#include "game/online/online_search.hpp"
#include "game/online/waiting_session.hpp"
#include "game/presentation/king_presentation.hpp"
#include "game/presentation/match_flow.hpp"
#include "game/progression/profiles.hpp"
#include "game/scene/online_entry.hpp"

namespace velkstra::game {
namespace {

Record coliseum_fallback(const std::string& pilot) {
    return {{"state", "local"},
            {"mode", "coliseum"},
            {"return_token", "tok-7"},
            {"_pilot", pilot},
            {"options",
             {{"public_version", 1}, {"rounds", 2}, {"duration", 90}, {"participants", 6}, {"count", 10}, {"track", "glacier"},
              {"bot_levels", {2, 1, 0, 1, 2, 0, 1, 2, 0, 1}}}}};
}

struct Entry {
    test_support::ShellFixture shell{{"--headless", "--ui-dump=unused.json"}};
    std::string pilot;
    GarageMenu* garage = nullptr;

    Entry() {
        profiles::reset_state();
        profiles::prepare_installation();
        pilot = profiles::create("Léa");
        profiles::select(pilot);
        garage = dynamic_cast<GarageMenu*>(&shell.scene->presentation->flow().garage());
    }
    ~Entry() { profiles::reset_state(); }

    // Opens the online Coliseum search and hands the queue's fallback to the search's hook.
    OnlineSearch* search_answered(const Record& reply) {
        garage->multiplayer_requested.emit("online:coliseum");
        OnlineSearch* search = online_entry(*shell.scene).search;
        if (!search || !search->play_local) return nullptr;
        search->play_local(reply);
        return search;
    }
};

TEST(OnlineEntry, AColiseumFallbackPlaysTheLocalSeriesOrSaysWhyItCouldNot) {
    {
        Entry e;
        ASSERT_NE(e.garage, nullptr);
        test_launch::Switches switches;
        OnlineSearch* search = e.search_answered(coliseum_fallback(e.pilot));
        ASSERT_NE(search, nullptr) << "a Coliseum search has its local fallback";
        EXPECT_EQ(switches.asked, std::vector<std::string>{"coliseum/lab"});
        const LaunchContext& launch = launch_context(e.shell.tree);
        EXPECT_EQ(launch.entry.from, EnteredFrom::public_fallback);
        EXPECT_EQ(launch.coliseum_preparation["count"], 10);
        EXPECT_EQ(launch.coliseum_preparation["surface"], "glacier");
        EXPECT_EQ(launch.coliseum_preparation["bot_levels"], (Record{2, 1, 0, 1, 2, 0, 1, 2, 0, 1}));
        const auto context = public_match::context(e.shell.tree);
        ASSERT_TRUE(context);
        EXPECT_TRUE(context->local);
        EXPECT_EQ(context->token, "tok-7") << "the next search sends it back";
    }
    {
        Entry e;
        test_launch::Switches switches;
        switches.answer = Status::Unavailable;
        ASSERT_NE(e.search_answered(coliseum_fallback(e.pilot)), nullptr);
        ASSERT_NE(e.garage->online_page, nullptr);
        EXPECT_EQ(e.garage->online_page->failure,
                  "Impossible de charger le mode. Relance le jeu ou installe la dernière mise à jour. [scene:" +
                      std::to_string(static_cast<int>(Status::Unavailable)) + "]");
        EXPECT_FALSE(public_match::context(e.shell.tree)) << "a failed switch forgets the fallback";
        EXPECT_TRUE(launch_context(e.shell.tree).coliseum_preparation.is_null());
    }
    {
        // A fallback for another pilot starts nothing and shows no launch error.
        // (The search itself may already have ended on the page with its own reason, here the age
        // gate's: the fallback adds nothing to it.)
        Entry e;
        test_launch::Switches switches;
        e.garage->multiplayer_requested.emit("online:coliseum");
        OnlineSearch* search = online_entry(*e.shell.scene).search;
        ASSERT_TRUE(search && search->play_local);
        ASSERT_NE(e.garage->online_page, nullptr);
        const std::string before = e.garage->online_page->failure;
        search->play_local(coliseum_fallback("someone-else"));
        EXPECT_TRUE(switches.asked.empty());
        EXPECT_EQ(e.garage->online_page->failure, before);
    }
}


// A node that holds a search the way the waiting panel reads it, its state set by the test.
struct HeldSearch : Node, WaitingSession {
    bool running = true;
    ProgressModel& preparation() override { std::abort(); }
    bool active() const override { return running; }
    Record members() const override { return Record::array(); }
    Record my_profile() const override { return Record::object(); }
    std::string game_mode() const override { return "king"; }
    Record requested_options() const override { return Record::object(); }
    void search() override {}
    void leave() override {}
};

TEST(OnlineEntry, ASessionIsSeenAsItComesGoesAndChangesStateUnderTheSceneOrTheRoot) {
    SceneTree tree;
    Node* scene = tree.set_current_scene_now(std::make_unique<Node>("scene"));
    // The scene's other children are not sessions.
    scene->add(std::make_unique<Node>("menu"));
    EXPECT_FALSE(online_session_running(*scene));
    auto* held = scene->add(std::make_unique<HeldSearch>());
    EXPECT_TRUE(online_session_running(*scene));
    held->running = false;  // no node joined or left: its state alone changed
    EXPECT_FALSE(online_session_running(*scene));
    held->running = true;
    EXPECT_TRUE(online_session_running(*scene));
    std::unique_ptr<Node> gone = scene->remove_child(held);
    EXPECT_FALSE(online_session_running(*scene));
    gone.reset();
    EXPECT_FALSE(online_session_running(*scene));
    // One kept beside the scene, at the root, counts too.
    auto* global = dynamic_cast<HeldSearch*>(tree.add_global(std::make_unique<HeldSearch>()));
    ASSERT_NE(global, nullptr);
    EXPECT_TRUE(online_session_running(*scene));
    global->running = false;
    EXPECT_FALSE(online_session_running(*scene));
    // Another scene (a new tree) is not answered from the last one's children.
    SceneTree other;
    Node* next = other.set_current_scene_now(std::make_unique<Node>("scene"));
    next->add(std::make_unique<HeldSearch>());
    EXPECT_TRUE(online_session_running(*next));
    EXPECT_FALSE(online_session_running(*scene));
}

}  // namespace
}  // namespace velkstra::game
