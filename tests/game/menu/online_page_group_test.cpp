// The online page in a friends group: what a leader and a member see per phase and group size
// (action, note, read-only settings, mode buttons and their capacity line, the friends button,
// the group bar, the scroll), in French and English; and, against the local game server, a leader
// going from "PRÉPARER LA PARTIE  ›" to the group's search and its launch handed to the scene.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "engine/ui/scroll_container.hpp"
#include "game/menu/compact_choice.hpp"
#include "game/menu/friends_overlay.hpp"
#include "game/online/match_options.hpp"
#include "game/online/online_choices.hpp"
#include "game/social/online_friends.hpp"
#include "online_page_fixture.hpp"

namespace velkstra::test_support {
namespace {

using game::FriendsOverlay;
using game::OnlineFriends;

// The parentheses pick the fill constructor, 32 copies of `c`; braces would make a two-character
// string. Different letters give different ids: `group` uses 'b' onward for the other members, and
// 'z' serves as a pilot outside the group.
std::string pilot_of(char c) { return "p_" + std::string(32, c); }

// What the probe answers with groups offered.
Record group_capabilities() {
    // Builds a new record on each call, so a case can alter `page->capabilities` and the next one
    // gets the full answer back by calling this again.
    Record c = full_capabilities();
    c["parties"] = true;
    c["party_version"] = 1;
    c["party_flow"] = 2;
    c["social"] = Record{{"enabled", true}, {"version", 1}, {"graph", "pilot-v1"}};
    return c;
}

class OnlineGroupPageTest : public OnlinePageTest {
protected:
    void SetUp() override {
        OnlinePageTest::SetUp();
        const Record caps = group_capabilities();
        show(&caps);
        // Borrowed from the page, which keeps ownership; the pointer is good only while the page
        // holds its service.
        friends = page->friends_service.get();
        ASSERT_NE(friends, nullptr) << "the page holds the group service once shown";
        ASSERT_TRUE(friends->enabled());
        // The view asked after the probe's cloud sync binds the pilot.
        ASSERT_TRUE(run_until([&] { return !friends->requesting() && !friends->pilot_id.empty(); }));
        ui->frame();
    }
    // Puts the pilot in a group of `size` whose state the test sets; nothing polls it meanwhile,
    // and the group requests that an overlay sends fail, which leaves the group as it is.
    void group(bool leader, const std::string& phase, int size, const std::string& mode = "king") {
        // A count of -1 keeps the fault in place for the rest of the test. Together with `active`
        // set to false, it keeps server replies from replacing the party written below.
        server.control({{"op", "fault"}, {"path", "/v2/rpc/qz_party"}, {"kind", "refuse"}, {"status", 500}, {"count", -1}});
        friends->active = false;
        const std::string own = friends->own_id();
        Record members = Record::array();
        members.push_back(Record{{"uid", own}, {"pilot", friends->pilot_id}, {"profile", Record{{"name", "Zoé"}, {"avatar", "helmet"}}}, {"online", true}});
        // Five names, so `size` can be 6 at most. A size of 3 gives Zoé, then Bruno as "u_1" with
        // `pilot_of('b')`, then Carla as "u_2" with `pilot_of('c')`.
        const char* names[] = {"Bruno", "Carla", "Dina", "Emile", "Fanny"};
        for (int i = 1; i < size; ++i)
            members.push_back(Record{{"uid", "u_" + std::to_string(i)}, {"pilot", pilot_of(static_cast<char>('a' + i))},
                                     {"profile", Record{{"name", names[i - 1]}, {"avatar", "helmet"}}}, {"online", true}});
        // When the pilot does not lead, "u_1" does, which is Bruno. That member exists only from a
        // size of 2, so a member's group must have at least two pilots.
        friends->party = Record{{"id", "g_test"}, {"leader", leader ? own : std::string("u_1")}, {"members", members},
                                {"phase", phase}, {"mode", mode}, {"options", game::match_options::clean(mode, Record::object())},
                                {"flow", 2}, {"launch_id", ""}, {"requests", Record::array()}};
        // Earlier cases may have left the view stale or an error standing. These are reset before
        // the signal, so the page redraws from a settled group.
        friends->fresh = true;
        friends->busy = false;
        friends->error.clear();
        // The party was written straight into the service, so the signal has to be sent by hand
        // for the page to take it up.
        friends->changed.emit();
        ui->frame();
    }
    // Takes the page's own mode ids, which differ from the service's for two modes: "ramp" is the
    // service's "king", and "fugitive" is its "fugitif".
    Button* mode_button(const char* key) { return page->buttons[key]; }

    OnlineFriends* friends = nullptr;
};

TEST_F(OnlineGroupPageTest, LeaderAndMemberPerPhaseAndGroupSize) {
    // One row is a group state and what the page must show for it. `edit` opens the group's
    // settings first, and `arrange` makes the row's last change once the phase is set.
    // `fugitif_label` includes the capacity line that a group of more than two adds.
    struct Case {
        const char* name;
        bool leader;
        const char* phase;
        int size;
        bool edit;
        bool english;
        std::function<void()> arrange;
        std::string action;
        bool action_disabled;
        std::string note;
        bool read_only;
        bool modes_closed;
        std::string fugitif_label;
    };
    // A callable that does nothing, so the loop can call `arrange` for each row; calling an empty
    // `std::function` would throw.
    const auto none = [] {};
    const Case cases[] = {
        {"leader in the menu", true, "idle", 2, false, false, none, "RETOUR À MON GROUPE  ›", false,
         "Les 2 pilotes rejoindront le même salon.", false, false, "FUGITIF"},
        {"leader editing", true, "idle", 2, true, false, none, "LANCER AVEC LE GROUPE  ›", false,
         "Les 2 pilotes rejoindront le même salon.", false, false, "FUGITIF"},
        {"leader of three: Fugitif too small", true, "idle", 3, true, true, none, "START WITH GROUP  ›", false,
         "All 3 drivers will join the same lobby.", false, false, "FUGITIF\n2 DRIVERS MAXIMUM"},
        {"leader of four, three participants", true, "idle", 4, true, false,
         [this] {
             // Leaves three places for a group of four, which closes the launch. The note still
             // counts all 4 pilots.
             garage->participants_select->select(2);
             page->refresh();
         },
         "LANCER AVEC LE GROUPE  ›", true, "Les 4 pilotes rejoindront le même salon.", false, false, "FUGITIF\n2 PILOTES MAXIMUM"},
        {"a member offline", true, "idle", 2, true, false,
         [this] {
             // Entry 0 is the pilot of this device, so entry 1 is Bruno. Nothing signals a direct
             // write to the party, hence the refresh that follows.
             friends->party["members"][1]["online"] = false;
             page->refresh();
         },
         "LANCER AVEC LE GROUPE  ›", true, "Les 2 pilotes rejoindront le même salon.", false, false, "FUGITIF"},
        {"a stale view", true, "idle", 2, true, false,
         [this] {
             friends->fresh = false;
             page->refresh();
         },
         "LANCER AVEC LE GROUPE  ›", true, "Les 2 pilotes rejoindront le même salon.", false, false, "FUGITIF"},
        {"the group's error", true, "idle", 2, true, false,
         [this] {
             // An error takes the note's place but leaves the launch open, so the leader can try
             // again. Unaccepted rules, in the next row, replace the note and close the launch as
             // well.
             friends->error = OnlineFriends::message("not_ready");
             page->refresh();
         },
         "LANCER AVEC LE GROUPE  ›", false, "Un pilote ne répond pas. Réessaie dans un instant.", false, false, "FUGITIF"},
        {"rules not accepted", true, "idle", 2, true, false,
         [this] {
             page->capabilities["safety"]["accepted"] = false;
             page->refresh();
         },
         "LANCER AVEC LE GROUPE  ›", true, "Consulte et accepte les règles dans Mon compte.", false, false, "FUGITIF"},
        {"deletion pending, English", true, "idle", 2, false, true,
         [this] {
             // This row does not edit, so the action is the way back to the group. It stays
             // enabled although the pending deletion takes over the note.
             page->capabilities["safety"]["request"] = Record{{"status", "pending"}};
             page->refresh();
         },
         "BACK TO MY GROUP  ›", false, "An account deletion request is pending.", false, false, "FUGITIF"},
        {"leader while the group launches", true, "preparing", 2, true, false, none, "LANCER AVEC LE GROUPE  ›", true,
         "Lancement du groupe…", true, true, "FUGITIF"},
        {"leader while the group searches, English", true, "queued", 2, true, true, none, "START WITH GROUP  ›", true,
         "All 2 drivers will join the same lobby.", true, true, "FUGITIF"},
        {"member in the menu", false, "idle", 2, false, false, none, "RETOUR À MON GROUPE  ›", false,
         "Les 2 pilotes rejoindront le même salon.", true, true, "FUGITIF"},
        {"member of three while racing, English", false, "racing", 3, false, true, none, "BACK TO MY GROUP  ›", false,
         "All 3 drivers will join the same lobby.", true, true, "FUGITIF\n2 DRIVERS MAXIMUM"},
    };
    // The rows share one page and one service, so each pass first puts back what an earlier row
    // may have changed: language, capabilities, editing and participants. `group` then resets the
    // party, its freshness and its error.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        translation::set_locale(c.english ? "en" : "fr");
        page->capabilities = group_capabilities();
        page->group_editing = false;
        garage->participants_select->select(5);
        // The group starts idle whatever the row's phase, and the phase is set only after editing
        // has begun. The "preparing" and "queued" rows thus check settings that were already open
        // when the launch started.
        group(c.leader, "idle", c.size);
        if (c.edit) page->edit_group_settings();
        EXPECT_EQ(page->group_editing, c.edit && c.leader);
        friends->party["phase"] = c.phase;
        page->refresh();
        c.arrange();
        ui->frame();
        EXPECT_EQ(page->action->text(), c.action);
        EXPECT_EQ(page->action->disabled(), c.action_disabled);
        EXPECT_EQ(note(), c.note);
        // Only while editing does the action launch the group, so only then must its state agree
        // with `group_can_launch`. Otherwise it leads back to the group and is enabled even for a
        // member, who cannot launch.
        if (c.edit) {
            EXPECT_EQ(page->group_can_launch(), !c.action_disabled);
        }
        if (!c.leader) {
            EXPECT_FALSE(page->group_can_launch());
        }
        // The settings area: read-only but for the vehicle tile and the garage button.
        EXPECT_EQ(garage->track_select->disabled(), c.read_only);
        EXPECT_EQ(page->king_settings_button->disabled(), c.read_only);
        EXPECT_FALSE(garage->vehicle_select->disabled());
        EXPECT_FALSE(page->garage_button->disabled());
        EXPECT_EQ(mode_button("coliseum")->disabled(), c.modes_closed);
        EXPECT_EQ(mode_button("fugitive")->text(), c.fugitif_label);
        // Two separate reasons close this button: the role or phase, and the size. An idle leader
        // of three has the other modes open but this one closed.
        EXPECT_EQ(mode_button("fugitive")->disabled(), c.modes_closed || c.size > 2);
        if (c.size > 2) {
            EXPECT_EQ(mode_button("fugitive")->tooltip_text,
                      c.english ? "This mode accepts at most 2 drivers." : "Ce mode accepte 2 pilotes maximum.");
        }
        EXPECT_EQ(page->friends_button->text(), (c.english ? "MY GROUP · " : "MON GROUPE · ") + std::to_string(c.size) +
                                                    (c.english ? " DRIVERS  ›" : " PILOTES  ›"));
        // Choosing a mode the group cannot play, or as a member, changes nothing.
        const std::string before = page->current;
        page->choose("fugitive");
        // `phase` is a `const char*`; wrapping it in a string compares the text, not the
        // addresses.
        EXPECT_EQ(page->current == "fugitive", c.leader && std::string(c.phase) == "idle" && c.size <= 2);
        // Puts the mode back after a choice that was accepted. Otherwise a later row that expects
        // a refusal would find "fugitive" already current and fail.
        if (page->current != before) page->choose(before);
    }
}

TEST_F(OnlineGroupPageTest, GroupBarScrollAndTheWayBackToTheGroup) {
    EXPECT_FALSE(shown(page->group_bar));
    EXPECT_EQ(page->friends_button->text(), "JOUER AVEC MES AMIS  ›");
    auto* scroll = dynamic_cast<ScrollContainer*>(page->parent());
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->vertical_scroll_mode, ScrollContainer::ScrollMode::Disabled) << "alone, the page holds still";
    // An invitation held while in no group is enough to change the friends button; the inviting
    // group's member list can be empty.
    friends->invitations = Record::array({Record{{"party", "g_other"}, {"group", Record{{"members", Record::array()}}}}});
    page->refresh();
    EXPECT_EQ(page->friends_button->text(), "INVITATION D’UN AMI  ›");

    group(false, "idle", 3);
    ASSERT_TRUE(shown(page->group_bar));
    std::vector<std::string> names;
    // Children of the bar without a name label are skipped. The names come in the party's order,
    // this device's pilot first, and the leader's carries the role.
    for (const auto& chip : page->group_bar->children())
        if (auto* name = chip->find_child_as<Label>("GroupMemberName", false)) names.push_back(name->text());
    EXPECT_EQ(names, (std::vector<std::string>{"Zoé", "Bruno · Chef", "Carla"}));
    EXPECT_EQ(scroll->vertical_scroll_mode, ScrollContainer::ScrollMode::Auto) << "a group's page scrolls";
    // A poll that changes nothing keeps the bar; a language change redraws it.
    const Node* first = page->group_bar->children().front().get();
    friends->changed.emit();
    EXPECT_EQ(page->group_bar->children().front().get(), first);
    translation::set_locale("en");
    page->refresh();
    EXPECT_EQ(page->group_bar->children()[1]->find_child_as<Label>("GroupMemberName", false)->text(), "Bruno · Leader");
    translation::set_locale("fr");

    // A member's action, and a search started any other way, lead back to the group.
    press_action();
    run_frames(2);
    auto* overlay = tree->root()->find_child_as<FriendsOverlay>(FriendsOverlay::NODE_NAME, false);
    ASSERT_NE(overlay, nullptr);
    // The overlay must be closed and gone before the next step, or the lookup after `start_search`
    // could find this one and prove nothing.
    overlay->close();
    run_frames(2);
    page->start_search();
    run_frames(2);
    EXPECT_NE(tree->root()->find_child_as<FriendsOverlay>(FriendsOverlay::NODE_NAME, false), nullptr);
    EXPECT_TRUE(requests.empty()) << "a grouped player never searches alone";
    tree->root()->find_child_as<FriendsOverlay>(FriendsOverlay::NODE_NAME, false)->close();
    run_frames(2);

    // A leader who hands the group over stops editing its game.
    group(true, "idle", 2);
    page->edit_group_settings();
    ASSERT_TRUE(page->group_editing);
    // The handover is made as a reply would bring it: the party changes, then the signal goes out.
    // The page must end the editing by itself, with no call from the test.
    friends->party["leader"] = "u_1";
    friends->changed.emit();
    EXPECT_FALSE(page->group_editing);
    EXPECT_EQ(page->action->text(), "RETOUR À MON GROUPE  ›");

    // Leaving the group: settings open again, the bar hides, editing ends.
    group(true, "idle", 2);
    page->edit_group_settings();
    ASSERT_TRUE(page->group_editing);
    // An empty record stands for having no group.
    friends->party = Record::object();
    friends->changed.emit();
    EXPECT_FALSE(page->group_editing);
    EXPECT_FALSE(shown(page->group_bar));
    EXPECT_FALSE(garage->track_select->disabled());
    EXPECT_EQ(page->action->text(), "LANCER LA COURSE  ›");
    EXPECT_EQ(scroll->vertical_scroll_mode, ScrollContainer::ScrollMode::Disabled);
}

TEST_F(OnlineGroupPageTest, TheTruckGarageOfAGroupReturnsToTheGroupUnlessItLaunches) {
    group(false, "idle", 2, "fugitif");
    page->open_group_garage();
    ASSERT_NE(page->truck_garage, nullptr);
    EXPECT_TRUE(page->group_garage);
    EXPECT_EQ(ui->text_of("TruckGarageLaunch"), "ENREGISTRER ET REVENIR AU GROUPE  ›");
    // Saving the looks goes back to the group, never to a search.
    ui->tap("TruckGarageLaunch");
    run_frames(3);
    EXPECT_EQ(page->truck_garage, nullptr);
    EXPECT_FALSE(page->group_garage);
    EXPECT_TRUE(requests.empty());
    auto* overlay = tree->root()->find_child_as<FriendsOverlay>(FriendsOverlay::NODE_NAME, false);
    ASSERT_NE(overlay, nullptr);
    // Cleared away so that the check after the launch, that no overlay is open, speaks of the
    // launch alone.
    overlay->close();
    run_frames(2);

    // Closed by the group's launch, it does not: the launch hands over to the scene.
    group(false, "idle", 2, "fugitif");
    page->open_group_garage();
    ASSERT_NE(page->truck_garage, nullptr);
    // This same record is refused while the view is stale and accepted once it is fresh, so
    // freshness alone decides between those two calls.
    const Record launch{{"party", "g_test"}, {"pilot", friends->pilot_id}, {"mode", "fugitif"}};
    page->launch_group(Record{{"party", "g_test"}, {"pilot", pilot_of('z')}, {"mode", "fugitif"}});
    EXPECT_NE(page->truck_garage, nullptr) << "a launch for another pilot is ignored";
    friends->fresh = false;
    page->launch_group(launch);
    EXPECT_NE(page->truck_garage, nullptr) << "and one that comes while the view is stale";
    friends->fresh = true;
    page->launch_group(launch);
    run_frames(3);
    EXPECT_EQ(page->truck_garage, nullptr);
    EXPECT_FALSE(page->group_garage);
    EXPECT_EQ(tree->root()->find_child_as<FriendsOverlay>(FriendsOverlay::NODE_NAME, false), nullptr);
    EXPECT_EQ(page->current, "fugitive");
    EXPECT_FALSE(garage->is_visible());
    // Exactly one request also shows that the two ignored launches sent nothing. The request keeps
    // the service's "fugitif", while the page's current mode is "fugitive".
    EXPECT_EQ(requests, (std::vector<std::string>{"online:fugitif"}));
}

// The whole way on the double: the leader's group, the overlay's "PRÉPARER LA PARTIE  ›", the
// group's game changed on the page, the group's search with its mode and options, the launch.
TEST_F(OnlineGroupPageTest, ALeaderStartsTheGroupsFirstMatchFromThePage) {
    // Stays empty until the reply comes, which is what the wait below looks for. This test never
    // calls `group`, so its party is the one the server made and its requests really go through.
    std::optional<Record> made;
    friends->command("create", Record::object(), [&](Record r) { made = r; });
    ASSERT_TRUE(run_until([&] { return made.has_value() && !friends->requesting(); }));
    ASSERT_TRUE(friends->is_leader());
    ui->frame();
    EXPECT_EQ(page->action->text(), "RETOUR À MON GROUPE  ›");
    press_action();
    ASSERT_TRUE(run_until([&] { return tree->root()->find_child("PrepareGame", true) != nullptr && !friends->requesting(); }));
    ui->frame();
    ui->tap("PrepareGame");
    run_frames(3);
    ui->frame();
    ASSERT_TRUE(page->group_editing);
    EXPECT_EQ(page->current, "ramp") << "the group's mode";
    EXPECT_EQ(tree->root()->find_child_as<FriendsOverlay>(FriendsOverlay::NODE_NAME, false), nullptr);
    page->choose("coliseum");
    page->set_count(12);
    page->set_surface("dune");
    ui->frame();
    ASSERT_EQ(page->action->text(), "LANCER AVEC LE GROUPE  ›");
    ASSERT_FALSE(page->action->disabled()) << note();
    // Taken before the press, so that what the server received is compared with what the page
    // showed at the moment of launching.
    const Record sent_options = page->match_options();
    press_action();
    ASSERT_TRUE(run_until([&] { return !requests.empty(); }, 20)) << note();
    EXPECT_EQ(requests, (std::vector<std::string>{"online:coliseum"}));
    Record search;
    // Goes through all the group requests received and keeps the last whose action is "search". If
    // none was sent, `search` stays null and the comparisons below fail.
    for (const Record& row : server.requests("/v2/rpc/qz_party")) {
        Record body = row.value("body", Record());
        // The body may arrive as JSON text that itself holds JSON text, so it is unwrapped up to
        // twice. A body that is already an object passes both lines untouched.
        if (body.is_string()) body = Record::parse(body.get<std::string>(), nullptr, false);
        if (body.is_string()) body = Record::parse(body.get<std::string>(), nullptr, false);
        if (body.value("action", Record()) == "search") search = body;
    }
    EXPECT_EQ(search["mode"], "coliseum");
    EXPECT_EQ(search["options"], sent_options);
    EXPECT_EQ(search["options"]["count"], 12);
    // Read back from the pilot's saved choices, not from the request: the 12 set on the page must
    // have been stored as well as sent.
    EXPECT_EQ(records::get_int(game::online_choices::read_options("coliseum", pilot), "count"), 12) << "remembered first";
    EXPECT_FALSE(page->group_editing);
    EXPECT_FALSE(garage->is_visible());
    EXPECT_EQ(records::get_text(friends->launch(), "mode"), "coliseum");
}

}  // namespace
}  // namespace velkstra::test_support
