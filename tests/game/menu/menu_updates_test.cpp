// The garage menu with its update panel: the "updates" page and the footer button, and the
// required-update notice the menu shows for a pending requirement.
#include <gtest/gtest.h>

#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "game/menu/home_page.hpp"
#include "game/menu/store_page.hpp"
#include "game/menu/update_gate.hpp"
#include "game/platform/update_notice.hpp"
#include "game/platform/update_panel.hpp"
#include "game/services/age_access.hpp"
#include "game/services/online_requirement.hpp"
#include "game/services/update_channel.hpp"
#include "menu_fixture.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// Process-wide state forgotten around each test; the channel points at a closed loopback port so
// a check the panel starts never leaves the machine.
struct UpdateWorld {
    UpdateWorld() {
        age_access::reset();
        online_requirement::reset();
        update_channel::Settings s = update_channel::defaults();
        s.manifest_url = "https://127.0.0.1:9/updates/android/latest.json";
        s.download_origin = "https://127.0.0.1:9";
        update_channel::set_settings(s);
    }
    ~UpdateWorld() {
        age_access::reset();
        online_requirement::reset();
        update_channel::set_settings(update_channel::defaults());
    }
};

int notices(GarageMenu& garage) {
    int n = 0;
    for (const auto& child : garage.children())
        if (child->name() == online_requirement::NOTICE_NAME && !child->is_queued_for_deletion()) ++n;
    return n;
}

}  // namespace

TEST(MenuUpdates, ThePanelGivesTheUpdatesPageAndTheHomeFooterButton) {
    UpdateWorld world;
    test_support::MenuFixture s;
    ASSERT_NE(s.garage->update_panel, nullptr);
    Button* footer = s.garage->update_panel->footer_button();
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->parent(), static_cast<Node*>(s.garage->arcade_home->update_slot));
    EXPECT_EQ(footer->tooltip_text, "MISES À JOUR");
    EXPECT_FALSE(s.ui.is_visible("VelkstraUpdatesPanel"));

    footer->pressed.emit();
    s.ui.frame();
    EXPECT_EQ(s.garage->page, "updates");
    EXPECT_TRUE(s.ui.is_visible("VelkstraUpdatesPanel"));
    EXPECT_TRUE(s.ui.is_visible("UpdatesCheck"));
    EXPECT_TRUE(s.ui.is_visible("MenuFooter"));
    EXPECT_TRUE(s.garage->go_back());
    EXPECT_EQ(s.garage->page, "home");
}

TEST(MenuUpdates, ARequiredUpdateIsAnnouncedOnceOnTheMenuAndBackDismissesIt) {
    UpdateWorld world;
    test_support::MenuFixture s;
    age_access::select_profile(profiles::active());
    ASSERT_EQ(age_access::declare_range("35_44"), Status::Ok);
    s.garage->navigate("modes");
    // The game server refused this build: pending, with no release held.
    online_requirement::observe(Record{{"state", "update_required"}}, nullptr);
    ASSERT_TRUE(update_gate::required());
    for (int i = 0; i < 3; ++i) s.ui.frame();

    // On screen outside any match: active, and the start-up text once, over every menu layer.
    EXPECT_TRUE(online_requirement::active());
    EXPECT_FALSE(age_access::allows("network"));
    ASSERT_EQ(notices(*s.garage), 1);
    UpdateNotice* notice = s.garage->update_notice();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->startup());
    EXPECT_EQ(notice->layer, UpdateNotice::LAYER);

    // A refused network key adds none while one is shown; Back dismisses it and stays.
    s.garage->navigate("online");
    EXPECT_EQ(s.garage->page, "modes");
    EXPECT_EQ(notices(*s.garage), 1);
    EXPECT_TRUE(s.garage->go_back());
    EXPECT_EQ(s.garage->page, "modes");
    for (int i = 0; i < 3; ++i) s.ui.frame();
    EXPECT_EQ(notices(*s.garage), 0) << "the same requirement is not announced again";

    // The next refused key shows the short text.
    s.garage->navigate("weekly");
    ASSERT_NE(s.garage->update_notice(), nullptr);
    EXPECT_FALSE(s.garage->update_notice()->startup());
    EXPECT_EQ(s.garage->page, "modes");
}

TEST(MenuUpdates, NoNoticeWhileTheMenuCoversAResumableRound) {
    UpdateWorld world;
    test_support::MenuFixture s;
    age_access::select_profile(profiles::active());
    ASSERT_EQ(age_access::declare_range("35_44"), Status::Ok);
    s.garage->open(Record::object(), true);
    online_requirement::observe(Record{{"state", "update_required"}}, nullptr);
    for (int i = 0; i < 3; ++i) s.ui.frame();
    EXPECT_FALSE(online_requirement::active());
    EXPECT_EQ(notices(*s.garage), 0);
}
