// The main scene's online entry and a public Coliseum search that the queue answers "local":
// the 10-car local series starts from the garage with the server's bot levels, and a failed
// scene switch says why on the online page instead of leaving the player on a dead panel.
#include <gtest/gtest.h>

#include "../launch/scene_switches.hpp"
#include "../round/shell_fixture.hpp"
#include "game/launch/launch_context.hpp"
#include "game/launch/public_match.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/online_page.hpp"
#include "game/online/online_search.hpp"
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

}  // namespace
}  // namespace velkstra::game
