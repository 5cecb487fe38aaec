// The profile page and the home page as a player reads them: level, XP and the hint from a
// planted ledger, the badge panel's grades, the avatar drawer and Back, the compact layout's
// thresholds; the home page's play chooser leading to the mode chooser, the notice count, the
// objective button and the guest reminder.
#include <gtest/gtest.h>

#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/core/translation.hpp"
#include "game/lan/lan_access.hpp"
#include "game/menu/home_page.hpp"
#include "game/services/age_access.hpp"
#include "game/cosmetics/store_access.hpp"
#include "../cosmetics/season_calendar.hpp"
#include "game/social/pilot_social_face.hpp"
#include "game/menu/profile_page.hpp"
#include "game/progression/achievements.hpp"
#include "menu_fixture.hpp"

namespace velkstra::game {
namespace {

// Drives the profile and home pages as a player would: a test builds a menu fixture, moves the
// garage with navigate, tap or go_back, runs frames, then reads widgets back by name. XP comes
// from the active pilot's saved ledger, so plant_xp needs the fixture first and a navigate after
// it to be seen on the page. The locale and the season calendar outlive a fixture, so the tests
// that change them put them back. The social service is a node under the tree root, which lets a
// fake take its place before the home page is opened.
void plant_xp(std::int64_t total) {
    const std::string id = profiles::active();
    Record ledger = achievements::data(id);
    // Only the total is overwritten; the rest of the ledger goes back to disk as it was read.
    ledger["xp"]["total"] = total;
    // A fatal assertion in a void helper returns from the helper only, so the calling test carries
    // on after a failed save.
    ASSERT_TRUE(ok(achievements::save(id, ledger)));
}

TEST(ProfilePage, ThePlantedLedgerGivesLevelXpAndTheHint) {
    struct Case {
        std::int64_t xp;
        const char *level, *counter, *hint;
    };
    // 3400 XP is exactly where level 11 starts, and that level is 600 XP long, so level 12 starts
    // at 4000. 3999 is then 599 into the level with 1 left. The first level is shorter: 100 XP
    // from zero.
    for (const Case& c : {Case{3400, "NIVEAU 11", "0 / 600 XP", "Encore 600 XP avant le niveau 12."},
                          Case{0, "NIVEAU 1", "0 / 100 XP", "Encore 100 XP avant le niveau 2."},
                          Case{3999, "NIVEAU 11", "599 / 600 XP", "Encore 1 XP avant le niveau 12."}}) {
        SCOPED_TRACE(c.xp);
        // Built inside the loop, so one case's garage and page are gone before the next begins.
        test_support::MenuFixture s;
        // Planted before navigate, because the page takes its figures from the ledger when it is
        // opened.
        plant_xp(c.xp);
        s.garage->navigate("profile");
        s.ui.frame();
        EXPECT_EQ(s.ui.text_of("PilotLevel"), c.level);
        EXPECT_EQ(s.ui.text_of("PilotXP"), c.counter);
        EXPECT_EQ(s.ui.text_of("PilotXPRemaining"), c.hint);
        EXPECT_EQ(s.ui.text_of("PilotName"), profiles::title(profiles::active())) << "the stored name, as typed";
        EXPECT_EQ(s.ui.text_of("PilotBadgeName"), "À toi de jouer !") << "no badge worn";
        EXPECT_FALSE(s.ui.exists("PilotBadgeGrade"));
    }
}

TEST(ProfilePage, CompactBelowSixHundredHighOrElevenHundredWide) {
    struct Case {
        Vector2 size;
        bool compact;
    };
    // The two limits differ at their edge: a height of 600 is already compact and 601 is not,
    // while a width of 1100 is still full size and 1099 is compact. Each case keeps the other
    // dimension large enough not to decide the result.
    for (const Case& c : {Case{{1280, 600}, true}, Case{{1100, 720}, false}, Case{{1099, 720}, true}, Case{{1280, 601}, false}})
        EXPECT_EQ(ProfilePage::compact_for(c.size), c.compact) << c.size.x << "×" << c.size.y;
}

TEST(ProfilePage, TheDrawerClosesFirstOnBackAndTheHelpHasTwelveLines) {
    test_support::MenuFixture s;
    s.garage->navigate("profile");
    s.ui.frame();
    ASSERT_TRUE(s.ui.tap("ChangePilotIcon"));
    s.ui.frame();
    // This reference is used again after a trip to the home page, so the test relies on the garage
    // keeping the same page object between visits.
    ProfilePage& page = *s.garage->profile_page;
    EXPECT_TRUE(page.drawer->is_visible());
    EXPECT_TRUE(s.ui.exists("fox"));
    EXPECT_EQ(s.ui.text_of("AvatarFeedback"), "Fais défiler pour découvrir les icônes.");
    // Pressing the displayed avatar equips it again and keeps the drawer open.
    page.choose_avatar("helmet");
    s.ui.frame();
    EXPECT_TRUE(page.drawer->is_visible());
    // go_back returns true for both presses, so its result does not tell closing the drawer from
    // leaving the page; the checks on the drawer and on the page name do.
    EXPECT_TRUE(s.garage->go_back());
    EXPECT_FALSE(page.drawer->is_visible());
    EXPECT_EQ(s.garage->page, "profile") << "Back closed the drawer only";
    EXPECT_TRUE(s.garage->go_back());
    EXPECT_EQ(s.garage->page, "home");

    EXPECT_EQ(ProfilePage::XP_HELP.size(), 12u);
    s.garage->navigate("profile");
    ASSERT_TRUE(s.ui.tap("ExperienceHelp"));
    s.ui.frame();
    ASSERT_NE(page.help(), nullptr);
    // Called directly while the dialog from the tap is still up; a second call must not stack
    // another one.
    page.open_help();
    int dialogs = 0;
    // A dialog queued for deletion remains a child until it is freed, so it is left out of the
    // count; otherwise a replaced dialog would be counted with its successor.
    for (const auto& child : s.garage->menu_root->children())
        if (child->name() == "ExperienceHelpDialog" && !child->is_queued_for_deletion()) ++dialogs;
    EXPECT_EQ(dialogs, 1) << "one help at a time";
}

TEST(ProfilePage, TheAgeButtonWaitsForTheMatchToEnd) {
    test_support::MenuFixture s;
    // Set before navigate so that the page opens with the match already pending.
    s.garage->can_resume = true;
    s.garage->navigate("profile");
    s.ui.frame();
    EXPECT_TRUE(s.ui.is_disabled("EditPilotAge"));
    s.garage->can_resume = false;
    // Changing can_resume does not reach the button by itself; refresh reads it again, and the
    // button is enabled without a frame.
    s.garage->profile_page->refresh();
    EXPECT_FALSE(s.ui.is_disabled("EditPilotAge"));
}

struct FakeSocial : PilotSocialFace {
    int count = 0;
    std::string uid() const override { return "user-1"; }
    int notification_count() const override { return count; }
};

TEST(HomePage, ThePlayChooserLeadsToTheModeChooser) {
    test_support::MenuFixture s;
    EXPECT_EQ(s.garage->page, "home");
    EXPECT_FALSE(s.ui.is_visible("PlayChooser"));
    ASSERT_TRUE(s.ui.tap("HomePlay"));
    s.ui.frame();
    EXPECT_TRUE(s.ui.is_visible("PlayChooser"));
    // Opening the chooser also moves the focus to the solo button, so keys act inside the chooser.
    EXPECT_TRUE(s.garage->home_buttons["solo"]->has_focus());
    // Back closes the chooser and does nothing else.
    EXPECT_TRUE(s.garage->go_back());
    EXPECT_FALSE(s.ui.is_visible("PlayChooser"));
    EXPECT_EQ(s.garage->page, "home");
    s.garage->arcade_home->open_play();
    ASSERT_TRUE(s.ui.tap("HomeMode_solo"));
    s.ui.frame();
    EXPECT_EQ(s.garage->page, "modes");
    EXPECT_FALSE(s.ui.is_visible("PlayChooser"));
    // "local" asks the main scene for the lobby; an unknown key is ignored.
    s.garage->navigate("home");
    s.garage->arcade_home->open_play();
    s.garage->arcade_home->choose_mode("nowhere");
    EXPECT_TRUE(s.ui.is_visible("PlayChooser"));
    // Answers yes to the local play check while the object lives. With an answer of false the same
    // choice is refused and multiplayer stays empty, as the next test shows.
    const lan_access::Override open([] { return true; }, [] { return std::uint64_t{1}; });
    s.garage->arcade_home->choose_mode("local");
    EXPECT_EQ(s.multiplayer, std::vector<std::string>{"local"});
}

// A pilot who may not play local (here: no age declared) taps EN LOCAL: the chooser stays open
// and its line says why; reopened, it reads as usual again.
TEST(HomePage, LocalRefusedKeepsTheChooserAndSaysWhy) {
    for (const char* locale : {"fr", "en"}) {
        SCOPED_TRACE(locale);
        // Chosen before the fixture is built, so the menu is created in the language under test.
        translation::set_locale(locale);
        test_support::MenuFixture s;
        const lan_access::Override closed([] { return false; }, [] { return std::uint64_t{1}; });
        // Read before anything is refused, to compare with the line after the refusal and after
        // reopening.
        const std::string usual = s.ui.text_of("PlayLine");
        s.garage->arcade_home->open_play();
        ASSERT_TRUE(s.ui.tap("HomeMode_local"));
        s.ui.frame();
        EXPECT_TRUE(s.multiplayer.empty());
        EXPECT_TRUE(s.ui.is_visible("PlayChooser"));
        // text_of gives the label's text before translation, which is why it can be compared with
        // the notice in either locale; displayed_text below is what the player sees.
        EXPECT_EQ(s.ui.text_of("PlayLine"), age_access::notice());
        auto* line = s.ui.find_as<Label>("PlayLine");
        ASSERT_NE(line, nullptr);
        EXPECT_NE(line->displayed_text(), usual) << "the reason is shown translated, not the usual line";
        // The reason stays inside the dialog's strip, above the mode buttons (both in the dialog's
        // own frame).
        EXPECT_LE(line->position().y + line->text_size(line->size().x).y, s.ui.find("HomeMode_local")->position().y);
        // text_size(0) measures the text with no width to wrap in. Two lines are required only
        // when that width exceeds the label's, so a translation short enough for one line passes
        // too.
        if (line->text_size(0).x > line->size().x) {
            EXPECT_GE(line->line_count(), 2) << "wrapped, not run out of the dialog";
        }
        s.garage->go_back();
        s.garage->arcade_home->open_play();
        s.ui.frame();
        EXPECT_EQ(s.ui.text_of("PlayLine"), usual);
    }
    // The locale is shared by the whole process, and other tests here compare with French text.
    translation::set_locale("fr");
}

TEST(HomePage, TheBarAndButtonsReachTheirPages) {
    test_support::MenuFixture s;
    struct Case {
        const char* button;
        const char* page;
    };
    for (const Case& c : {Case{"HomeNav_garage", "garage"}, Case{"HomeNav_achievements", "achievements"},
                          Case{"HomeNav_statistics", "statistics"}, Case{"HomeNav_friends", "friends"},
                          Case{"HomeProfile", "profile"}, Case{"HomeSettings", "settings"}, Case{"HomeStore", "store"},
                          Case{"HomeAccount", "account"}}) {
        // The buttons belong to the home page and a tap leaves it, so each case has to come back
        // first.
        s.garage->navigate("home");
        s.ui.frame();
        ASSERT_TRUE(s.ui.tap(c.button)) << c.button;
        s.ui.frame();
        EXPECT_EQ(s.garage->page, c.page) << c.button;
    }
}

TEST(HomePage, TheNoticeCountAndThePilotLine) {
    test_support::MenuFixture s;
    // The menu's own social service stands under the root by the same name: the fake replaces it.
    if (Node* real = s.tree.root()->find_child("PilotSocial", false)) s.tree.root()->remove_child(real);
    // Added before navigate so the home page finds the fake. The tree owns it, and the returned
    // pointer is kept to change the count later.
    auto* social = s.tree.root()->add(std::make_unique<FakeSocial>());
    s.garage->navigate("home");
    EXPECT_FALSE(s.ui.is_visible("FriendsNotificationCount"));
    // 99 is the last number written out and 100 becomes 99+. Zero comes last to prove that a badge
    // already on screen goes away.
    for (auto [count, shown] : std::vector<std::pair<int, const char*>>{{1, "1"}, {99, "99"}, {100, "99+"}, {0, nullptr}}) {
        social->count = count;
        // Setting the count notifies nobody; this signal makes the page read it again.
        social->changed.emit();
        EXPECT_EQ(s.ui.is_visible("FriendsNotificationCount"), shown != nullptr) << count;
        if (shown) { EXPECT_EQ(s.ui.text_of("FriendsNotificationText"), shown); }
    }
    plant_xp(3400);
    s.garage->navigate("home");
    EXPECT_EQ(s.ui.text_of("PilotName"), profiles::title(profiles::active()) + " · NIVEAU 11");
    EXPECT_EQ(s.ui.text_of("SeasonPercent"), "0 %") << "the season has not started";
    // The 3400 XP planted above raise the level but not the pass, which counts the season's own
    // XP.
    EXPECT_EQ(s.garage->arcade_home->pass->tooltip_text, "0 / 5000 XP") << "against the track's last threshold";
}

// The home card of the season pass: a meter while the season runs; while it has not opened, or
// after it ended, a line that says so in place of a meter that would not move.
TEST(HomePage, TheSeasonCardSaysWhenTheSeasonIsNotRunning) {
    // A destructor runs even when a fatal assertion leaves the test early, so the planted calendar
    // cannot leak into later tests.
    struct Restore {
        ~Restore() { store_access::set_calendar({}); }
    } restore;
    struct Row {
        const char* what;
        store_access::Calendar calendar;
        bool english;
        std::string state;  // "" : the meter shows
    };
    const std::vector<Row> rows = {
        {"not open, French", test_calendar::started(false), false, "Saison pas encore ouverte"},
        {"not open, English", test_calendar::started(false), true, "Season not open yet"},
        {"running", test_calendar::started(), false, ""},
        {"ended", test_calendar::ended(), false, "Saison terminée · 1 %"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        translation::set_locale(row.english ? "en" : "fr");
        // Set before the fixture, so the menu is built with this row's calendar in place.
        store_access::set_calendar(row.calendar);
        test_support::MenuFixture s;
        const std::string id = profiles::active();
        Record ledger = achievements::data(id);
        // 80 out of the track's 5000 XP is 1.6 %, shown as 1 %: the percentage is cut, not
        // rounded. The same ledger serves the rows where the season is not open, whose line shows
        // no figure.
        ledger["seasons"]["season1"]["xp"] = 80;
        ASSERT_TRUE(ok(achievements::save(id, ledger)));
        s.garage->navigate("home");
        s.ui.frame();
        // The state line and the meter exclude each other: an empty expected state means the meter
        // and its percentage show.
        EXPECT_EQ(s.ui.is_visible("SeasonState"), !row.state.empty());
        EXPECT_EQ(s.ui.is_visible("SeasonXP"), row.state.empty());
        EXPECT_EQ(s.ui.is_visible("SeasonPercent"), row.state.empty());
        if (!row.state.empty()) {
            EXPECT_EQ(s.ui.text_of("SeasonState"), row.state);
        } else {
            EXPECT_EQ(s.ui.text_of("SeasonPercent"), "1 %");
        }
    }
    translation::set_locale("fr");
}

TEST(HomePage, TheObjectiveButtonFollowsThePool) {
    test_support::MenuFixture s;
    HomePage& home = *s.garage->arcade_home;
    // A fresh pilot has objectives to aim for, and another on a tap.
    ASSERT_FALSE(home.objective_row.empty());
    EXPECT_FALSE(s.ui.is_disabled("HomeObjective"));
    EXPECT_TRUE(s.ui.is_visible("ObjectiveMeter"));
    EXPECT_EQ(home.objective->tooltip_text, "Touche pour afficher un autre objectif.");
    // Copied before the tap, since the tap replaces objective_row.
    const std::string first = records::get_text(records::get_record(home.objective_row, "badge"), "id");
    ASSERT_TRUE(s.ui.tap("HomeObjective"));
    EXPECT_NE(records::get_text(records::get_record(home.objective_row, "badge"), "id"), first);
}

TEST(HomePage, OverAMatchItOffersToResume) {
    test_support::MenuFixture s;
    EXPECT_FALSE(s.ui.is_visible("HomeResume"));
    // The true passed here is what opens the menu over a match; until then the resume button is
    // hidden.
    s.garage->open(Record{{"name", "Testeur"}}, true);
    s.ui.frame();
    EXPECT_TRUE(s.ui.is_visible("HomeResume"));
    EXPECT_TRUE(s.ui.is_visible("HomeQuit"));
}

}  // namespace
}  // namespace velkstra::game
