// The friends and group overlay drawn from a groups service whose state the test sets: which
// actions are enabled while a request runs or after a failure, a poll that changes nothing keeps
// the body, the unavailable service's status line, the friend rows and the group's preview, the
// report entries, and the settings captions.
#include <gtest/gtest.h>

#include "../account/account_fixture.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/core/translation.hpp"
#include "engine/ui/ui_harness.hpp"
#include "game/menu/friends_overlay.hpp"
#include "game/online/modes.hpp"
#include "game/social/online_friends.hpp"

namespace velkstra::test_support {
namespace {

using game::FriendsOverlay;
using game::OnlineFriends;

// Repeats one character 32 times after the prefix, so different letters give different ids and a
// test can rebuild the id it expects: pilot('1') is "p_" followed by 32 ones.
std::string pilot(char c) { return "p_" + std::string(32, c); }

// The uid and the pilot letter are separate arguments, so several members can share a uid and
// still differ by pilot id.
Record member(const std::string& uid, char p, const std::string& name) {
    return Record{{"uid", uid}, {"pilot", pilot(p)}, {"profile", Record{{"name", name}, {"avatar", "helmet"}, {"level", 3}}}, {"online", true}};
}

class OverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_access_gate(gate);
        // Not in the tree: the overlay's opening "view" is refused at once and changes nothing.
        service.capabilities = Record{{"parties", true}, {"party_version", 1}, {"party_flow", 2}, {"build", std::string(game::modes::BUILD)},
                                      {"social", Record{{"enabled", true}, {"version", 1}, {"graph", "pilot-v1"}}}};
        service.fresh = true;
        // The tree owns the overlay and the fixture keeps a plain pointer to it. The overlay reads
        // the fixture's own service, which is why tests can change its fields directly.
        overlay = tree.root()->add(std::make_unique<FriendsOverlay>());
        overlay->setup(FriendsOverlay::Page{}, service);
        ui.layout();
    }
    // The gate is set outside the fixture, so it is cleared here rather than left in place for the
    // next test.
    void TearDown() override { set_access_gate(nullptr); }
    // Writing a service field does not redraw anything in itself: refresh makes the overlay read
    // the service again, and the frame runs before the test looks at the tree.
    void redraw() {
        overlay->refresh();
        ui.frame();
    }
    TempDir dir;
    std::shared_ptr<TestGate> gate = std::make_shared<TestGate>();
    // Declared before the tree, hence destroyed after it, so the service outlives the overlay that
    // refers to it.
    OnlineFriends service;
    SceneTree tree;
    UiHarness ui{tree, {1280, 720}};
    FriendsOverlay* overlay = nullptr;
};

TEST_F(OverlayTest, FriendsViewRowsPreviewAndReportEntries) {
    Record group{{"members", Record::array()}, {"phase", "idle"}};
    // Six letters make six members, which fills the group: the state line below reads 6 / 6 and
    // joining is refused.
    for (char c : {'a', 'b', 'c', 'd', 'e', 'f'}) group["members"].push_back(member("u", c, "M"));
    service.friends = Record::array({Record{{"pilot", pilot('1')}, {"uid", "u_one"}, {"name", "Nadia"}, {"online", true}, {"group", group}},
                                     Record{{"pilot", pilot('2')}, {"uid", ""}, {"name", "Sans uid"}, {"online", false}}});
    redraw();
    EXPECT_EQ(ui.text_of("FriendsOverlayTitle"), "JOUER AVEC MES AMIS");
    EXPECT_EQ(overlay->selected_friend, pilot('1')) << "the first friend in a group is previewed";
    EXPECT_EQ(ui.text_of("FriendName"), "Nadia");
    EXPECT_EQ(ui.text_of("FriendState"), "Dans un groupe · 6 / 6");
    EXPECT_TRUE(ui.exists("FriendSafety_0"));
    EXPECT_FALSE(ui.exists("FriendSafety_1")) << "no report entry without a uid";
    EXPECT_TRUE(ui.is_disabled("RequestJoin")) << "a group of six";
    EXPECT_FALSE(ui.is_disabled("CreateGroup"));
    // Dropping index 5 leaves five members, so a full group no longer explains the disabled button
    // and the "queued" phase is tested alone.
    group["members"].erase(5);
    group["phase"] = "queued";
    service.friends[0]["group"] = group;
    redraw();
    EXPECT_TRUE(ui.is_disabled("RequestJoin")) << "a group that is not idle";
    service.friends[0]["group"]["phase"] = "idle";
    redraw();
    EXPECT_FALSE(ui.is_disabled("RequestJoin"));
    // While a request runs, or after a failure, every action waits.
    service.busy = true;
    redraw();
    EXPECT_TRUE(ui.is_disabled("RequestJoin"));
    EXPECT_TRUE(ui.is_disabled("CreateGroup"));
    service.busy = false;
    // Busy is cleared first, so the lists no longer being fresh is the only reason left for the
    // disabled button. The record still says Nadia is online, yet her state becomes unknown.
    service.fresh = false;
    redraw();
    EXPECT_TRUE(ui.is_disabled("CreateGroup"));
    EXPECT_EQ(ui.text_of("FriendState"), "Présence inconnue");
}

TEST_F(OverlayTest, GroupViewLeaveStaysEnabledAndSamePollKeepsTheBody) {
    // With no account there is no uid to match against the members, so even the row named "Moi" is
    // treated as someone else's.
    service.account = nullptr;
    service.party = Record{{"id", "g1"}, {"leader", "u_lead"}, {"members", Record::array({member("u_lead", 'a', "Chef"), member("u_me", 'b', "Moi")})},
                           {"phase", "idle"}, {"mode", "king"}, {"options", Record::object()}, {"flow", 2}, {"requests", Record::array()}};
    redraw();
    EXPECT_EQ(ui.text_of("FriendsOverlayTitle"), "MON GROUPE · 2 / 6");
    EXPECT_FALSE(ui.exists("PrepareGame")) << "only the leader prepares the game";
    EXPECT_TRUE(ui.exists("MemberMore_0"));
    EXPECT_TRUE(ui.exists("MemberMore_1")) << "without a session every row is another member's";
    Node* body = tree.root()->find_child("GroupRoster", true);
    // Stops here if the roster is missing, since two failed lookups would both be null and compare
    // equal below.
    ASSERT_NE(body, nullptr);
    redraw();
    EXPECT_EQ(tree.root()->find_child("GroupRoster", true), body) << "an identical poll rebuilds nothing";
    service.busy = true;
    redraw();
    EXPECT_FALSE(ui.is_disabled("LeaveGroup"));
    EXPECT_TRUE(ui.is_disabled("MyGarage"));
    // The service disabled: its sentence whatever the error says.
    service.busy = false;
    service.error = "Autre chose.";
    // SetUp announces 2 here; lowering it to 1 is enough to make the service count as unavailable,
    // even with a party still set.
    service.capabilities["party_flow"] = 1;
    redraw();
    EXPECT_EQ(ui.text_of("FriendsOverlayStatus"), "Le service de groupes est indisponible. Réessaie.");
}

// A change of language redraws the overlay by itself, body included.
TEST_F(OverlayTest, FollowsAChangeOfLanguage) {
    service.friends = Record::array({Record{{"pilot", pilot('1')}, {"uid", "u_one"}, {"name", "Nadia"}, {"online", false}}});
    redraw();
    ASSERT_EQ(ui.text_of("FriendsOverlayTitle"), "JOUER AVEC MES AMIS");
    ASSERT_EQ(ui.text_of("FriendState"), "Hors ligne");
    // No refresh call follows, only a frame, so the new text must come from the overlay reacting
    // to the locale.
    translation::set_locale("en");
    ui.frame();
    EXPECT_EQ(ui.text_of("FriendsOverlayTitle"), "PLAY WITH MY FRIENDS");
    EXPECT_EQ(ui.text_of("FriendState"), "Offline") << "the body too";
    EXPECT_EQ(ui.text_of("FriendName"), "Nadia") << "names are never translated";
    // The locale outlives the test, so French is put back. The checks made in English are EXPECTs,
    // which lets this line run even when one fails.
    translation::set_locale("fr");
    ui.frame();
    EXPECT_EQ(ui.text_of("FriendsOverlayTitle"), "JOUER AVEC MES AMIS");
}

TEST(OverlayCaptions, SettingsCaptionsCountTracksFromOne) {
    struct Case {
        const char* mode;
        Record options;
        const char* caption;
    };
    // Empty options show the defaults, such as one round. A numeric track is stored from zero, so
    // 2 reads "circuit 3" and a missing one "circuit 1", while a named track such as "dune" is
    // shown unchanged.
    const std::vector<Case> cases{
        {"coliseum", Record::object(), "10 véhicules · earth · 1 manches"},
        {"coliseum", Record{{"count", 16}, {"track", "dune"}, {"rounds", 3}}, "16 véhicules · dune · 3 manches"},
        {"fugitif", Record::object(), "2 camions · circuit 1 · 4 poursuivants · 1 manches"},
        {"king", Record{{"track", 2}, {"duration", 90}}, "6 participants · circuit 3 · 1 manches · 90 s"},
    };
    for (const Case& c : cases) EXPECT_EQ(FriendsOverlay::settings_caption(c.mode, c.options), c.caption) << c.mode;
}

}  // namespace
}  // namespace velkstra::test_support
