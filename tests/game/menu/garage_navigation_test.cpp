// The garage menu's navigation: every page key, the Back chain, the contexts and return paths,
// the update gate, the settings opened for another screen, and the return markers.
#include <gtest/gtest.h>

#include <functional>

#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "game/launch/coliseum_launch.hpp"
#include "game/launch/launch_context.hpp"
#include "game/menu/choice_overlay.hpp"
#include "game/menu/compact_choice.hpp"
#include "game/garage/garage_page.hpp"
#include "game/menu/garage_menu_page.hpp"
#include "game/menu/home_page.hpp"
#include "game/menu/modes_page.hpp"
#include "game/menu/number_picker.hpp"
#include "game/menu/settings_page.hpp"
#include "game/cosmetics/store_catalog.hpp"
#include "game/menu/store_page.hpp"
#include "game/menu/update_gate.hpp"
#include "game/menu/weekly_service.hpp"
#include "game/platform/update_notice.hpp"
#include "game/platform/update_panel.hpp"
#include "game/services/online_requirement.hpp"
#include "game/account/access_gate.hpp"
#include "engine/core/translation.hpp"
#include "game/services/age_access.hpp"
#include "menu_fixture.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// The requirement is process-wide and never cleared while the program lives: tests forget it.
struct GateOff {
    // Clearing on entry drops a requirement left by an earlier test, and clearing again on exit
    // keeps one raised here from blocking the tests that follow.
    GateOff() { online_requirement::reset(); }
    ~GateOff() { online_requirement::reset(); }
};

// What the game server answers a build it refuses.
void require_update() { online_requirement::observe(Record{{"state", "update_required"}}, nullptr); }

}  // namespace

TEST(GarageNavigation, EveryKeyShowsItsPageBreadcrumbFrameAndFooter) {
    struct Case {
        std::string key, page, crumb;
        bool frame, footer;
    };
    // The key is what gets navigated to and the page is what must end up showing, so the two can
    // differ: "solo" and "race" both land on "modes", and an unknown key falls back to "home". The
    // footer column holds for a menu with no match to resume, where only the settings, the rules
    // and the updates page show it.
    const std::vector<Case> cases = {
        {"home", "home", "", false, false},         {"weekly", "weekly", "", false, false},
        {"weekly_board", "weekly_board", "", false, false}, {"modes", "modes", "SOLO / MODES", true, false},
        {"solo", "modes", "SOLO / MODES", true, false},     {"race", "modes", "SOLO / MODES", true, false},
        {"garage", "garage", "GARAGE", true, false},        {"online", "online", "EN LIGNE", true, false},
        {"local-create", "local-create", "EN LOCAL / CRÉER", true, false},
        {"profile", "profile", "MON PILOTE", true, false},  {"profiles", "profiles", "MES PILOTES", true, false},
        {"achievements", "achievements", "RÉUSSITES", true, false},
        {"statistics", "statistics", "STATISTIQUES", true, false}, {"friends", "friends", "AMIS", true, false},
        {"store", "store", "BOUTIQUE", true, false},        {"account", "account", "MON COMPTE", true, false},
        {"settings", "settings", "RÉGLAGES", true, true},   {"rules", "rules", "RÈGLES DU JEU", true, true},
        {"updates", "updates", "", true, true},             {"no-such-page", "home", "", false, false},
    };
    test_support::MenuFixture s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Going home first gives each row the same start. Without it "solo" and "race", which
        // expect the page that the "modes" row just opened, would pass even if their own
        // navigation did nothing.
        s.garage->navigate("home");
        s.garage->navigate(c.key);
        s.ui.frame();
        EXPECT_EQ(s.garage->page, c.page);
        EXPECT_EQ(s.ui.text_of("MenuBreadcrumb"), c.crumb);
        EXPECT_EQ(s.ui.is_visible("MenuFrame"), c.frame);
        EXPECT_EQ(s.ui.is_visible("MenuFooter"), c.footer);
        EXPECT_EQ(s.garage->back_button->is_visible(), c.page != "home");
        // Exactly one page shows.
        int shown = 0;
        // Counting over the whole page map catches a page left visible behind the new one.
        // Together with the check on the expected page below, a count of 1 means that the visible
        // page is the right one.
        for (const auto& [key, control] : s.garage->pages) shown += control->is_visible_in_tree() ? 1 : 0;
        EXPECT_EQ(shown, 1);
        EXPECT_TRUE(s.garage->pages.at(c.page)->is_visible_in_tree());
    }
    // Resumable, the footer shows on every framed page.
    s.garage->open(Record::object(), true);
    // The table above expects no footer on "garage" without a match to resume, so a footer seen
    // here can only come from the flag passed to open().
    s.garage->navigate("garage");
    s.ui.frame();
    EXPECT_TRUE(s.ui.is_visible("MenuFooter"));
    EXPECT_TRUE(s.ui.is_visible("ResumeMatchButton"));
    EXPECT_TRUE(s.ui.is_visible("QuitMatchButton"));
}

// Each row sets the menu up, then one Back: the page it shows and what Back answered.
TEST(GarageNavigation, BackChain) {
    struct Row {
        const char* what;
        std::function<void(GarageMenu&)> arrange;
        std::string page;
        bool answer;
    };
    // Back depends on the route as well as on the page, so several rows share a page and differ in
    // how it was reached. Friends opened straight from the statistics goes back there, while
    // statistics, achievements, friends goes back to "home": only the page directly before counts.
    const std::vector<Row> rows = {
        {"home with nothing open", [](GarageMenu&) {}, "home", false},
        {"weekly board to weekly", [](GarageMenu& g) { g.navigate("weekly_board"); }, "weekly", true},
        {"weekly to home", [](GarageMenu& g) { g.navigate("weekly"); }, "home", true},
        {"the update notice closes first",
         [](GarageMenu& g) {
             // "modes" comes before the requirement so that there is a page to stay on when
             // "online" is refused. The local GateOff forgets the requirement as this lambda ends,
             // but the notice is already up, and closing it is what uses the Back; the page stays
             // "modes".
             g.navigate("modes");
             GateOff off;
             require_update();
             g.navigate("online");
         },
         "modes", true},
        {"the number overlay closes, the page stays",
         [](GarageMenu& g) {
             // The picker lies over the page, so this Back is spent on closing it and still
             // answers true, although the page name does not change.
             g.navigate("garage");
             g.garage_page->number->open_picker();
         },
         "garage", true},
        {"account back to its origin", [](GarageMenu& g) { g.navigate("modes"), g.navigate("account"); }, "modes", true},
        {"store back to its origin", [](GarageMenu& g) { g.navigate("profile"), g.open_store(); }, "profile", true},
        {"a garage preview is cleared first",
         [](GarageMenu& g) {
             // Choosing a paint that the pilot doesn't own leaves a preview on the car. Back is
             // spent on dropping that preview, so leaving the garage would take a second one.
             g.navigate("garage");
             g.garage_page->view->choose("paint", "slot_season1_free_07");  // not owned: previewed
         },
         "garage", true},
        {"an open tile closes, the page stays",
         [](GarageMenu& g) {
             g.navigate("modes");
             g.track_select->open_picker();
         },
         "modes", true},
        {"rules back to the settings", [](GarageMenu& g) { g.navigate("settings"), g.navigate("rules"); }, "settings", true},
        {"garage in local context", [](GarageMenu& g) { g.navigate("local-create"), g.navigate("garage"); }, "local-create", true},
        {"garage in online context", [](GarageMenu& g) { g.navigate("online"), g.navigate("garage"); }, "online", true},
        {"settings to their origin", [](GarageMenu& g) { g.navigate("modes"), g.navigate("settings"); }, "modes", true},
        {"profiles to profile", [](GarageMenu& g) { g.navigate("profiles"); }, "profile", true},
        {"garage after a Coliseum choice",
         [](GarageMenu& g) {
             // The selected mode decides where Back leads out of the garage: "coliseum" gives
             // "modes", while the King row just below, which sets no mode, expects "home".
             g.selected_game_mode = "coliseum";
             g.navigate("garage");
         },
         "modes", true},
        {"garage after a King choice", [](GarageMenu& g) { g.navigate("garage"); }, "home", true},
        {"any other page to home", [](GarageMenu& g) { g.navigate("statistics"); }, "home", true},
        {"friends opened to compare back to the statistics",
         [](GarageMenu& g) { g.navigate("statistics"), g.navigate("friends"); }, "statistics", true},
        {"friends opened from home back to home", [](GarageMenu& g) { g.navigate("home"), g.navigate("friends"); }, "home", true},
        {"friends opened from a page the statistics led to back to home",
         [](GarageMenu& g) { g.navigate("statistics"), g.navigate("achievements"), g.navigate("friends"); }, "home", true},
        {"achievements back to the statistics", [](GarageMenu& g) { g.navigate("statistics"), g.navigate("achievements"); }, "statistics", true},
        {"achievements back to the pilot's page", [](GarageMenu& g) { g.navigate("profile"), g.navigate("achievements"); }, "profile", true},
        {"achievements from home back to home", [](GarageMenu& g) { g.navigate("achievements"); }, "home", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new gate and a new fixture for each row keep origins, contexts and open overlays from
        // carrying over. The gate is declared first, so it is destroyed last and clears the
        // requirement once the menu is gone.
        GateOff gate;
        test_support::MenuFixture s;
        row.arrange(*s.garage);
        s.ui.frame();
        // The answer tells the caller whether Back was used up. In the table it is false just for
        // "home" with nothing open; closing an overlay counts as used.
        const bool answered = s.garage->go_back();
        s.ui.frame();
        EXPECT_EQ(answered, row.answer);
        EXPECT_EQ(s.garage->page, row.page);
    }
}

TEST(GarageNavigation, OverlaysCloseBeforeThePageChanges) {
    test_support::MenuFixture s;
    s.garage->navigate("modes");
    s.garage->track_select->open_picker();
    s.ui.frame();
    // The popup has to be seen open first, otherwise the check that it is hidden after Back would
    // pass without Back having closed it.
    ASSERT_TRUE(s.garage->track_select->popup->is_visible());
    EXPECT_TRUE(s.garage->go_back());
    EXPECT_FALSE(s.garage->track_select->popup->is_visible());
    EXPECT_EQ(s.garage->page, "modes");
    // With the overlay gone the second Back leaves the page, and the third finds nothing left to
    // do on "home" and answers false.
    EXPECT_TRUE(s.garage->go_back());
    EXPECT_EQ(s.garage->page, "home");
    EXPECT_FALSE(s.garage->go_back());
    // Navigating closes every overlay too.
    s.garage->navigate("modes");
    s.garage->difficulty_select->open_picker();
    // No frame runs between this call and the check, so navigate() itself must close the picker
    // rather than leave it to a later update.
    s.garage->navigate("garage");
    EXPECT_FALSE(s.garage->difficulty_select->popup->is_visible());
}

TEST(GarageNavigation, LocalIsAnActionAndContextsNeverOverlap) {
    test_support::MenuFixture s;
    s.garage->navigate("modes");
    // "local" opens no page: it goes out through the multiplayer_requested signal, which the
    // fixture records, and leaves page and breadcrumb as they were. What it does change is the
    // context, and that alters the next Back.
    s.garage->navigate("local");
    EXPECT_EQ(s.multiplayer, std::vector<std::string>{"local"});
    EXPECT_EQ(s.garage->page, "modes");
    EXPECT_EQ(s.ui.text_of("MenuBreadcrumb"), "SOLO / MODES");
    EXPECT_TRUE(s.garage->local_context);
    // Back from the garage in that context asks for the lobby again, the page unchanged.
    s.garage->navigate("garage");
    EXPECT_TRUE(s.garage->go_back());
    // One request came from navigate("local") and the second from go_back(), which makes two. The
    // page is still "garage" because Back asked for the lobby instead of navigating.
    EXPECT_EQ(s.multiplayer.size(), 2u);
    EXPECT_EQ(s.garage->page, "garage");
    // The order moves straight from one context to the other, "online" then "local-create", and
    // also passes through the garage, which keeps the context it was opened in. Entering one
    // context must therefore clear the other at once.
    for (const char* key : {"online", "local-create", "garage", "modes", "online", "home"}) {
        s.garage->navigate(key);
        EXPECT_FALSE(s.garage->local_context && s.garage->online_context) << key;
    }
}

TEST(GarageNavigation, OnlineSnapshotKeepsTheSoloSetup) {
    test_support::MenuFixture s;
    // The solo choices, track 4 and participants 2, differ from the 1 and 5 selected later, so the
    // final checks can tell restored values from leftover ones.
    s.garage->track_select->select(4);
    s.garage->participants_select->select(2);
    // Entering "online" fills solo_king_settings with the solo setup. It has to happen before the
    // tiles move, since the online page works on the same two tiles.
    s.garage->navigate("online");
    ASSERT_FALSE(s.garage->solo_king_settings.empty());
    // The online page moves the shared tiles to its own choices.
    s.garage->track_select->select(1);
    s.garage->participants_select->select(5);
    // A trip to the garage and back still belongs to the online context. Restoring on the way
    // would put the track back to 4 too early, and taking a second snapshot would store the online
    // choices as if they were the solo ones.
    s.garage->navigate("garage");
    s.garage->go_back();
    EXPECT_EQ(s.garage->page, "online");
    EXPECT_TRUE(s.garage->online_context);
    EXPECT_FALSE(s.garage->solo_king_settings.empty());
    EXPECT_EQ(s.garage->track_select->selected, 1);
    // Leaving the online context puts the snapshot back and empties it: the track goes from 1 to 4
    // and the participants from 5 to 2.
    s.garage->navigate("home");
    EXPECT_TRUE(s.garage->solo_king_settings.empty());
    EXPECT_EQ(s.garage->track_select->selected, 4);
    EXPECT_EQ(s.garage->participants_select->selected, 2);
}

TEST(GarageNavigation, TheUpdateGateRefusesNetworkKeysWithOneNotice) {
    GateOff off;
    test_support::MenuFixture s;
    s.garage->navigate("modes");
    // The requirement is raised after the menu is built and on "modes", so each refusal has to
    // leave that page in place.
    require_update();
    EXPECT_TRUE(update_gate::required());
    // "online" appears twice on purpose, and the six refusals together must still leave a single
    // notice in the menu, not a pile of them.
    for (const char* key : {"online", "online", "local", "local-create", "weekly", "weekly_board"}) {
        s.garage->navigate(key);
        EXPECT_EQ(s.garage->page, "modes") << key;
    }
    // "local" never changes the page, so the page check in the loop cannot show that it was
    // refused; the empty request list does.
    EXPECT_TRUE(s.multiplayer.empty());
    int notices = 0;
    // The cast gives null for a child of another type, so the sum counts just the notices that sit
    // directly under the menu.
    for (const auto& child : s.garage->children()) notices += dynamic_cast<UpdateNotice*>(child.get()) ? 1 : 0;
    EXPECT_EQ(notices, 1);
    s.garage->navigate("garage");
    EXPECT_EQ(s.garage->page, "garage") << "other keys pass";
}

TEST(GarageNavigation, StoreAndAccountReturnPaths) {
    test_support::MenuFixture s;
    s.garage->navigate("modes");
    // A season reward handed to the pass stays highlighted there.
    const std::string reward = game::store_catalog::track()[3].value("id", std::string());
    s.garage->open_store("track", reward);
    EXPECT_EQ(s.garage->store_page->section, "track");
    EXPECT_EQ(s.garage->store_page->reward_id, reward);
    // A pack detail shown in the store, then the account: Back shows the same detail again.
    s.garage->store_page->section = "detail";
    s.garage->store_page->previous_section = "packs";
    s.garage->store_page->pack_id = "starter";
    s.garage->navigate("account");
    // The section is changed while the account page is up. Unless Back restores what was kept when
    // the account opened, the store would come back on "packs" and the check for "detail" would
    // fail.
    s.garage->store_page->section = "packs";
    EXPECT_TRUE(s.garage->go_back());
    EXPECT_EQ(s.garage->page, "store");
    EXPECT_EQ(s.garage->store_page->section, "detail");
    EXPECT_EQ(s.garage->store_page->pack_id, "starter");
    // Back now unwinds one level at a time: from the detail to "packs" inside the store, then out
    // to "modes", the origin that must survive the detour through the account.
    EXPECT_TRUE(s.garage->go_back());
    EXPECT_EQ(s.garage->page, "store");
    EXPECT_EQ(s.garage->store_page->section, "packs");
    EXPECT_TRUE(s.garage->go_back());
    EXPECT_EQ(s.garage->page, "modes");
    // The store's "account" destination is the account page; the store keeps its place.
    s.garage->store_page->section = "track";
    s.garage->store_page->reward_id = reward;
    // The empty reward that comes with "account" must not overwrite the store's own section and
    // reward, both set just above.
    s.garage->open_store("account", "");
    EXPECT_EQ(s.garage->page, "account");
    EXPECT_EQ(s.garage->store_page->section, "track");
    EXPECT_EQ(s.garage->store_page->reward_id, reward);
}

TEST(GarageNavigation, SettingsForAnotherScreenReturnOnce) {
    test_support::MenuFixture s;
    int calls = 0;
    // The menu is closed first, so finding it live afterwards proves that open_settings_from()
    // opened it.
    s.garage->close();
    s.garage->open_settings_from([&] { ++calls; });
    EXPECT_TRUE(s.garage->live);
    EXPECT_EQ(s.garage->page, "settings");
    EXPECT_EQ(s.ui.text_of("SettingsReturn"), "RETOUR AU MULTIJOUEUR");
    EXPECT_TRUE(s.ui.is_disabled("NameBadge"));
    // The rules stay reachable and Back on them returns to the settings.
    s.garage->navigate("rules");
    EXPECT_TRUE(s.garage->go_back());
    EXPECT_EQ(s.garage->page, "settings");
    EXPECT_EQ(calls, 0);
    // This Back ends the visit: the callback runs, the menu closes, the header buttons work again
    // and the return text goes back to its default. The Back from the rules did not count, since
    // it stayed inside the visit.
    EXPECT_TRUE(s.garage->go_back());
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(s.garage->live);
    EXPECT_FALSE(s.ui.is_disabled("NameBadge"));
    EXPECT_FALSE(s.ui.is_disabled("HeaderAccount"));
    EXPECT_EQ(s.ui.text_of("SettingsReturn"), "RETOUR À L’ACCUEIL");
    // The callback is spent after one return, so a further Back must leave the count at 1.
    s.garage->go_back();
    EXPECT_EQ(calls, 1);
    // The return button does the same, and so does any other navigation.
    s.garage->open_settings_from([&] { ++calls; });
    s.ui.frame();
    ASSERT_TRUE(s.ui.tap("SettingsReturn"));
    s.ui.frame();
    EXPECT_EQ(calls, 2);
    // Leaving by navigate() instead of Back or the button must also run the callback, taking the
    // count from 2 to 3; otherwise the screen that opened the settings would not hear of the
    // return.
    s.garage->open_settings_from([&] { ++calls; });
    s.garage->navigate("home");
    EXPECT_EQ(calls, 3);
}

TEST(GarageNavigation, SettingsReturnTextFollowsTheOrigin) {
    test_support::MenuFixture s;
    for (const auto& [origin, text] : std::vector<std::pair<std::string, std::string>>{
             {"online", "RETOUR AUX MODES EN LIGNE"}, {"modes", "RETOUR AU SOLO"}, {"home", "RETOUR À L’ACCUEIL"}}) {
        // The settings keep the page they were opened from as their origin, and the button text is
        // chosen from it.
        s.garage->navigate(origin);
        s.garage->navigate("settings");
        EXPECT_EQ(s.ui.text_of("SettingsReturn"), text);
        EXPECT_EQ(s.garage->settings_origin, origin);
        s.garage->navigate("rules");
        s.garage->navigate("settings");
        EXPECT_EQ(s.garage->settings_origin, origin) << "a visit to the rules keeps the origin";
    }
}

TEST(GarageNavigation, CompactHeaderThresholds) {
    struct Case {
        std::string page;
        float height;
        bool compact;
    };
    // The limits are inclusive and depend on the page: the garage is compact up to 540, the two
    // profile pages up to 600, and "modes" is not compact even at 400.
    for (const Case& c : {Case{"garage", 540, true}, Case{"garage", 541, false}, Case{"profile", 600, true},
                          Case{"profile", 601, false}, Case{"profiles", 600, true}, Case{"modes", 400, false}})
        EXPECT_EQ(GarageMenu::compact_header(c.page, c.height), c.compact) << c.page << " " << c.height;
    test_support::MenuFixture s;
    s.ui.resize({1280, 540});
    s.garage->navigate("garage");
    s.ui.frame();
    EXPECT_EQ(s.garage->back_button->custom_minimum_size(), Vector2(44, 44));
    // The pilot badge shrinks with its XP counter, which stays inside its lower half, and a later
    // refresh of the pilot keeps it so.
    const auto counter_fits = [&s](int font) {
        Button& badge = *s.garage->name_badge;
        auto* counter = badge.find_child_as<Label>("XPLabel", false);
        ASSERT_NE(counter, nullptr);
        EXPECT_EQ(badge.font_size, font);
        EXPECT_GE(counter->position().y, badge.size().y / 2) << font;
        EXPECT_LE(counter->position().y + counter->size().y, badge.size().y) << font;
    };
    counter_fits(16);
    s.garage->navigate("garage");
    s.ui.frame();
    counter_fits(16);
    // One unit taller crosses the garage limit. The same menu must then grow back, with the button
    // at 56 by 60 and the badge font at 20, so the compact sizes must not stick.
    s.ui.resize({1280, 541});
    s.garage->navigate("garage");
    s.ui.frame();
    EXPECT_EQ(s.garage->back_button->custom_minimum_size(), Vector2(56, 60));
    counter_fits(20);
}

TEST(GarageNavigation, AMenuReturnIsReadOnce) {
    test_support::MenuFixture s;
    LaunchContext& context = launch_context(s.tree);
    // The first value is the mode that the modes page selects, the second the page to open. The
    // context is held by reference, so the checks below see the menu clear it.
    context.menu_return = MenuReturn{"coliseum", "weekly"};
    context.weekly_replay = true;
    s.garage->open(Record::object(), false);
    s.ui.frame();
    EXPECT_EQ(s.garage->page, "weekly");
    EXPECT_EQ(s.garage->modes_page->current, "coliseum");
    EXPECT_FALSE(context.menu_return);
    EXPECT_FALSE(context.weekly_replay);
    // The replay asked the weekly service to play: without connected services it says why.
    EXPECT_FALSE(s.garage->weekly_service->notice.empty());
    // The notice is emptied by hand so that a second replay would show by filling it again. It
    // stays empty, and the page is "home", because the first open() used up both markers.
    s.garage->weekly_service->notice.clear();
    s.garage->open(Record::object(), false);
    s.ui.frame();
    EXPECT_EQ(s.garage->page, "home");
    EXPECT_TRUE(s.garage->weekly_service->notice.empty());

    context.menu_return = MenuReturn{"fugitive", "modes"};
    s.garage->open(Record::object(), false);
    EXPECT_EQ(s.garage->page, "modes");
    EXPECT_EQ(s.garage->modes_page->current, "fugitive");
    EXPECT_FALSE(context.menu_return);
}

// A menu built while connected services are closed (the main scene opened again after a scene
// change) hears no change of the age gate: its weekly card still says why, instead of
// "connecting" for ever.
TEST(GarageNavigation, AWeeklyCardBuiltWithConnectedServicesClosedSaysWhy) {
    // The reset has to come before the fixture: the case under test is a menu built while the
    // network is already refused, and the assertion below makes sure of that.
    age_access::reset();
    ASSERT_FALSE(access_gate().allows("network"));
    test_support::MenuFixture s;
    ASSERT_NE(s.garage->arcade_home, nullptr);
    EXPECT_EQ(s.garage->weekly_service->notice, translation::translate(access_gate().notice()));
    // This is the waiting text, which must have given way to the reason that the weekly service
    // holds.
    EXPECT_NE(s.garage->arcade_home->weekly_description->text(), "Connexion au défi…");
    EXPECT_EQ(s.garage->arcade_home->weekly_description->text(), s.garage->weekly_service->notice);
}
