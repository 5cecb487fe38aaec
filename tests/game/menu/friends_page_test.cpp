// The friends page over the pilot social service and the local game server: it opens on the
// requests tab while request notices are unread, finds a driver by name through its search dialog
// (a single character cannot be confirmed), sends a request from the results, keeps one inline
// confirmation at a time, and turns stale lists into the refresh invitation.
#include <gtest/gtest.h>

#include "../social/social_fixture.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/ui_harness.hpp"
#include "engine/core/translation.hpp"
#include "game/progression/profiles.hpp"
#include "game/menu/friends_page.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/menu_host.hpp"
#include "game/menu/mode_registry.hpp"
#include "game/menu/pilot_dialogs.hpp"
#include "game/social/pilot_social_service.hpp"

namespace velkstra::test_support {
namespace {

struct Host : game::MenuHost {
    Record profile = Record::object();
    game::ModeRegistry registry;
    Record& profile_record() override { return profile; }
    const game::ModeRegistry* modes() const override { return &registry; }
};

class FriendsPageTest : public SocialTest {
protected:
    void SetUp() override {
        SocialTest::SetUp();
        ui = std::make_unique<UiHarness>(*tree, Vector2{1280, 720});
        garage = tree->root()->add(std::make_unique<game::GarageMenu>(&host));
        garage->open(Record{{"name", "Alice"}}, false);
        ui->frame();
        page = garage->friends_page;
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(run_until([&] { return page->social != nullptr && page->social->tree() != nullptr; }));
    }
    void TearDown() override {
        ui.reset();
        SocialTest::TearDown();
    }
    bool settle() {
        return run_until([&] { return page->social->fresh && !page->social->busy; }, 20) && (ui->frame(), ui->frame(), true);
    }
    // The add tab's search dialog, its field focused; null when it did not open.
    game::PilotNameDialog* open_search() {
        if (!ui->tap("Tab_add")) return nullptr;
        ui->frame();
        if (!ui->tap("OpenFriendSearch")) return nullptr;
        ui->frame();
        ui->frame();
        auto* dialog = ui->find_as<game::PilotNameDialog>("FriendSearchDialog");
        if (dialog) dialog->field->grab_focus();
        return dialog;
    }
    Host host;
    std::unique_ptr<UiHarness> ui;
    game::GarageMenu* garage = nullptr;
    game::FriendsPage* page = nullptr;
};

TEST_F(FriendsPageTest, RequestTabFirstThenSearchAndRequest) {
    // Load once to learn our cloud pilot, then Carla asks to be our friend.
    garage->navigate("friends");
    ASSERT_TRUE(settle());
    const std::string me = page->social->pilot_id;
    as("u_carla", "qz_pilot_social", Record{{"action", "request"}, {"pilot", carla}, {"target", me}});
    garage->navigate("home");
    ui->frame();
    ASSERT_TRUE(records::get_bool([&] {
        std::optional<Record> r;
        page->social->load_friends([&](Record x) { r = x; });
        run_until([&] { return r.has_value(); });
        return r.value_or(Record::object());
    }(), "ok"));
    ASSERT_EQ(page->social->notification_count(), 1);
    garage->navigate("friends");
    ASSERT_TRUE(settle());
    EXPECT_EQ(page->selected_tab, "requests");
    EXPECT_EQ(ui->text_of("PilotName"), "Carla");
    // Showing the requests tab marks them read.
    ui->frame();
    EXPECT_EQ(page->social->notification_count(), 0);

    auto* dialog = open_search();
    ASSERT_NE(dialog, nullptr);
    ui->type("B");
    ui->frame();
    EXPECT_TRUE(ui->is_disabled("ConfirmName")) << "one character cannot be confirmed";
    ui->type("r");
    ui->frame();
    ASSERT_FALSE(ui->is_disabled("ConfirmName"));
    ASSERT_TRUE(ui->tap("ConfirmName"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(page->entered_name, "Br");
    EXPECT_EQ(ui->text_of("SearchedName"), "NOM RECHERCHÉ : Br");
    EXPECT_EQ(ui->text_of("PilotName"), "Bruno");
    ASSERT_TRUE(ui->tap("Request"));
    ASSERT_TRUE(run_until([&] { return !page->social->busy && !page->social->outgoing.empty(); }, 20));
    ui->frame();
    EXPECT_TRUE(page->social->search_result.empty()) << "the results go after a relation action";
    EXPECT_EQ(ui->text_of("FriendsStatus"), "Demande d’amitié envoyée.");
}

TEST_F(FriendsPageTest, OneConfirmationAtATimeAndStaleListsInviteARefresh) {
    garage->navigate("friends");
    ASSERT_TRUE(settle());
    const std::string me = page->social->pilot_id;
    for (const auto& [uid, pilot] : {std::pair{std::string("u_bruno"), bruno}, std::pair{std::string("u_carla"), carla}}) {
        as(uid, "qz_pilot_social", Record{{"action", "request"}, {"pilot", pilot}, {"target", me}});
        as(svc->session->user_id, "qz_pilot_social", Record{{"action", "accept"}, {"pilot", me}, {"target", pilot}});
    }
    page->refresh();
    ASSERT_TRUE(settle());
    page->select_tab("friends");
    ui->frame();
    ASSERT_EQ(page->social->friends.size(), 2u);
    page->confirmation = "remove:" + page->social->friends[0];
    page->render();
    ui->frame();
    // "BLOQUER" on the other friend: only its question remains.
    auto* second = ui->find_as<Control>("PilotRow_friend_1");
    ASSERT_NE(second, nullptr);
    Button* block = second->find_child_as<Button>("Block", true);
    ASSERT_NE(block, nullptr);
    block->pressed.emit();
    ui->frame();
    EXPECT_EQ(page->confirmation, "block:" + page->social->friends[1]);
    int questions = 0;
    for (const auto& child : page->body->children()) questions += child->name() == "FriendConfirmation";
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(ui->text_of("ConfirmFriendAction"), "CONFIRMER");

    // A failed refresh makes the lists stale: the tabs invite a refresh, the action buttons are off.
    ASSERT_TRUE(server.control(Record{{"op", "fault"}, {"path", "/v2/rpc/qz_pilot_social"}, {"kind", "refuse"}, {"status", 500}}));
    page->refresh();
    ASSERT_TRUE(run_until([&] { return !page->social->busy && !page->social->fresh; }, 20));
    ui->frame();
    EXPECT_TRUE(ui->exists("FriendsRefreshInvite"));
    EXPECT_EQ(ui->text_of("FriendsStatus"), "Connexion aux amis interrompue. Réessaie.");
}

TEST_F(FriendsPageTest, ShareLineSearchFieldAndUnnamedRowsKeepToNames) {
    garage->navigate("friends");
    ASSERT_TRUE(settle());
    // The share line gives the name alone, whatever else the service knows of the pilot.
    EXPECT_EQ(ui->text_of("FriendsShareLine"), "MON NOM DE PILOTE : " + profiles::title(profiles::active()));

    // The search field takes a name's 18 characters, and what it holds is searched as a name,
    // even when it was typed as a pilot code.
    auto* dialog = open_search();
    ASSERT_NE(dialog, nullptr);
    ui->type("QZ-0123456789abcdef0123");
    ui->frame();
    EXPECT_EQ(dialog->field->text(), "QZ-0123456789abcde");
    ASSERT_TRUE(ui->tap("ConfirmName"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(page->entered_name, "QZ-0123456789abcde");
    EXPECT_EQ(records::get_text(page->social->search_result, "query"), "QZ-0123456789abcde");

    // A row without a name reads "Pilote" in either language.
    translation::set_locale("en");
    page->social->search_result = Record{{"query", "Pi"},
                                         {"more", false},
                                         {"results", Record::array({Record{{"pilot", "p_" + std::string(32, 'a')},
                                                                           {"name", ""},
                                                                           {"relation", "none"}}})}};
    page->render();
    ui->frame();
    translation::set_locale("fr");
    EXPECT_EQ(ui->text_of("PilotName"), "Pilote");
}

TEST_F(FriendsPageTest, ASearchRowGivesItsTagAndRelationTheirWidthBesideALongName) {
    garage->navigate("friends");
    ASSERT_TRUE(settle());
    ASSERT_TRUE(ui->tap("Tab_add"));
    ui->frame();
    for (const char* relation : {"accepted", "outgoing"}) {
        SCOPED_TRACE(relation);
        page->social->search_result =
            Record{{"query", "Ma"},
                   {"more", false},
                   {"results", Record::array({Record{{"pilot", "p_" + std::string(26, 'a') + "b1c2d3"},
                                                     {"name", "Maximilien-Alexandre"},
                                                     {"relation", relation}}})}};
        page->render();
        ui->frame();
        ui->frame();
        auto* name = ui->find_as<Label>("PilotName");
        auto* tag = ui->find_as<Label>("PilotTag");
        auto* note = ui->find_as<Label>("PilotRelation");
        auto* row = ui->find("PilotRow_search_0");
        ASSERT_TRUE(name && tag && note && row);
        EXPECT_EQ(tag->text(), "#B1C2D3");
        for (Label* words : {tag, note}) EXPECT_GE(words->size().x, words->get_minimum_size().x - 0.5f) << words->text();
        EXPECT_GT(note->size().x, 40.0f) << "the note is read on one line";
        const Rect2 n = name->global_rect(), t = tag->global_rect(), r = note->global_rect(), box = row->global_rect();
        EXPECT_LE(n.position.x + n.size.x, t.position.x) << "the tag stands after the name";
        EXPECT_LE(t.position.x + t.size.x, r.position.x) << "the note stands after the tag";
        EXPECT_LE(r.position.x + r.size.x, box.position.x + box.size.x) << "inside the card";
    }
}

}  // namespace
}  // namespace velkstra::test_support
