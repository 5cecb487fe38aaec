// The friends lobby's entry screen drawn from a room session: nearby rooms heard on loopback (one
// of another build), the invitation fallback, the local re-layout, creation and the joins' vehicle
// steps, opening, settings and the back action. The room screen has its own file.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>

#include "engine/core/clock.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/net/udp_socket.hpp"
#include "engine/os/clipboard.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/core/translation.hpp"
#include "engine/ui/ui_harness.hpp"
#include "game/lan/lan_access.hpp"
#include "game/localization/english_translation.hpp"
#include "game/lan/lan_discovery.hpp"
#include "game/lan/lan_identity.hpp"
#include "game/catalog/vehicle_catalog.hpp"
#include "game/progression/pilot_session.hpp"
#include "game/fugitif_view/truck_garage.hpp"
#include "game/catalog/vehicle_trials.hpp"
#include "game/garage/garage_page.hpp"
#include "game/menu/garage_menu_page.hpp"
#include "game/lan/room_transport.hpp"
#include "game/menu/friends_lobby.hpp"
#include "game/menu/local_lobby_view.hpp"
#include "game/menu/choice_overlay.hpp"
#include "game/menu/compact_choice.hpp"
#include "game/menu/local_room_page.hpp"
#include "game/menu/preparation_views.hpp"
#include "game/menu/touch_choices.hpp"
#include "game/network/room_session.hpp"
#include "game/room/online_endpoint.hpp"
#include "game/room/protocol.hpp"
#include "friends_lobby_drawn.hpp"
#include "menu_fixture.hpp"

using namespace velkstra;
using namespace velkstra::game;
using velkstra::test_support::draw;
using velkstra::test_support::Drawn;
using velkstra::test_support::member;

// The advert travels as a real UDP datagram over loopback, so this covers the whole path from the
// packet through the discovery node's peer list to the drawn row, its caption and its button.
TEST(FriendsLobby, NearbyRoomOfAnotherBuildAsksForTheUpdate) {
    // Declared before the session, so it is destroyed after it: the override stays in force for as
    // long as the session and its discovery node exist.
    lan_access::Override access{[] { return true; }, [] { return 0u; }};
    RoomSession session;
    // Port 0 lets the system pick a free port, which is why the advert below goes to local_port()
    // instead of a fixed number.
    ASSERT_TRUE(session.discovery->start(0, {{"127.0.0.1", 9}}, "127.0.0.1"));
    const auto room = lan_identity::create();
    const Record options{{"mode", "king"}, {"track", 1}, {"participants", 4}, {"difficulty", 1}, {"rounds", 3}, {"duration", 60}};
    net::UdpSocket sender;
    ASSERT_TRUE(sender.bind("127.0.0.1", 0));
    auto advert = [&](const std::string& build) {
        return Record{{"app", "qz-local-2"}, {"build", build}, {"room", lan_identity::invitation("127.0.0.1:28909", room, false)},
                      {"players", 2}, {"capacity", 4}, {"options", options}};
    };
    // This build string is passed in to differ from the one discovery compares with; HeardRooms
    // below sends lan_identity::wire_build() instead and gets rooms that can be joined.
    sender.send_to("127.0.0.1", session.discovery->local_port(), advert("qz-lan-dtls-v9-torvane-app-1").dump());
    // The datagram may not be readable at once, so discovery is stepped until a peer appears. The
    // loop gives up after 20 steps of 0.05, one second of discovery time, and the assertion below
    // then reports the missing peer.
    for (int i = 0; i < 20 && session.discovery->peers().empty(); ++i) session.discovery->step(0.05);
    // This has to be an ASSERT: peers()[0] is read further down, and an empty list must end the
    // test here.
    ASSERT_EQ(session.discovery->peers().size(), 1u);

    FriendsLobby lobby;
    int notices = 0;
    lobby.show_update_notice = [&] { ++notices; };
    lobby.bind(&session);
    const Drawn d = draw(lobby);
    // The expected text comes from the same static function applied to the same peer record. The
    // first check pins the wording of the caption, the second that the lobby really shows that
    // caption.
    const std::string caption = FriendsLobby::nearby_caption(session.discovery->peers()[0]);
    EXPECT_NE(caption.find("Version différente · mise à jour nécessaire"), std::string::npos) << caption;
    EXPECT_TRUE(d.has(caption));
    Button* join = d.button("REJOINDRE");
    ASSERT_NE(join, nullptr);
    EXPECT_FALSE(join->disabled()) << "its button opens the update notice";
    // The signal is emitted directly and no click is simulated, so the handler runs whatever state
    // the button is in. That is why disabled() has its own check just above.
    join->pressed.emit();
    EXPECT_EQ(notices, 1);
    EXPECT_FALSE(session.active) << "nothing is joined";

    // A copy of the heard record with only the compatibility flag changed. The advert gave 2
    // players and a capacity of 4, so the caption turns from the update sentence into "2/4
    // joueurs".
    Record same = session.discovery->peers()[0];
    same["compatible"] = true;
    EXPECT_NE(FriendsLobby::nearby_caption(same).find("Salon ouvert · 2/4 joueurs"), std::string::npos);
}

// This lobby lives outside a scene tree, so no frame ever runs for it. Layout changes are
// therefore applied by calling refresh() by hand; the tree-driven path is covered by the compact
// layout test further down.
TEST(FriendsLobby, EntryScreenOffersTheWifiCardAndAnUnavailableDirectCardAndGoesCompactOnShortScreens) {
    RoomSession session;
    FriendsLobby lobby;
    lobby.bind(&session);
    const Drawn d = draw(lobby);
    for (const char* card : {"LocalConnectionChoices", "ExistingWifiCard", "DirectConnectionCard", "LocalJoinPanel"})
        EXPECT_NE(lobby.find_child(card), nullptr) << card;
    EXPECT_TRUE(d.has("Wi-Fi existant"));
    EXPECT_TRUE(d.has("INDISPONIBLE"));
    ASSERT_NE(d.button("CRÉER SUR MON WI-FI  ›"), nullptr);
    auto* direct = dynamic_cast<Button*>(lobby.find_child("CreateDirectRoom"));
    ASSERT_NE(direct, nullptr);
    EXPECT_TRUE(direct->disabled());
    EXPECT_EQ(direct->focus_mode, FocusMode::None);
    EXPECT_EQ(direct->tooltip_text, "La connexion directe n’est pas disponible dans cette version.");
    // Emitting by hand gets past the disabled state, so the check covers the handler too: even if
    // the signal fires, the session must stay inactive.
    direct->pressed.emit();
    EXPECT_FALSE(session.active) << "the direct card never creates a room";

    // The compact threshold, and the sizes on either side of it.
    // Only what is shown counts: the rows a refresh replaced are hidden until the frame's end.
    const auto create_height = [&] {
        // The screen is drawn again at each call because a refresh can replace what is shown. A
        // missing button gives -1, which matches neither 44 nor 60, so the comparison fails with a
        // readable value where a null pointer would crash.
        Button* create = draw(lobby).button("CRÉER SUR MON WI-FI  ›");
        return create ? create->custom_minimum_size().y : -1.0f;
    };
    // 560 is the first height with the regular layout: at 559 the create button is 44 high, at 560
    // it is 60. Both sides are tested so that a change from "less than" to "less or equal" is
    // noticed.
    for (auto [height, compact, button] : {std::tuple{559.0f, true, 44.0f}, std::tuple{560.0f, false, 60.0f}}) {
        lobby.set_size({800.0f, height});
        lobby.refresh();
        EXPECT_EQ(lobby.is_compact(), compact) << height;
        EXPECT_EQ(create_height(), button) << height;
    }
}

namespace {

// The lobby's entry screen over a session that hears rooms on loopback: adverts are sent to the
// discovery node's own port, as a host on the Wi-Fi would.
struct HeardRooms {
    // Member order matters here. The override is built first and destroyed last, so it covers the
    // session from its construction to its end.
    lan_access::Override access{[] { return true; }, [] { return 0u; }};
    RoomSession session;
    net::UdpSocket sender;
    HeardRooms() {
        // EXPECT is used because the ASSERT macros return from the enclosing function with a value
        // expression, which a constructor does not allow. A failed start is reported, and the test
        // body goes on.
        EXPECT_TRUE(session.discovery->start(0, {{"127.0.0.1", 9}}, "127.0.0.1"));
        EXPECT_TRUE(sender.bind("127.0.0.1", 0));
    }
    // The destructor's body runs before the members are destroyed, so an active room is left while
    // the session, the sender and the override all still exist.
    ~HeardRooms() {
        if (session.active) session.leave();
    }
    // Sends one advert per room, then steps discovery until they are all listed. The count
    // compared is the total number of peers, so a call expects that nothing was heard before it:
    // one call per fixture.
    void advertise(int rooms, const std::string& mode = "king") {
        // A Fugitif room has its own settings: the room protocol's defaults for that mode.
        const Record options = mode == "fugitif" ? LanDiscovery::public_options(protocol::clean_options(Record{{"mode", mode}}))
                                                 : Record{{"mode", mode}, {"track", 1}, {"participants", 4}, {"difficulty", 1}, {"rounds", 1}, {"duration", 60}};
        for (int i = 0; i < rooms; ++i) {
            // Each advert gets a fresh identity and its own port, 28909 then 28910 and so on, so
            // several rooms sent from the same address stay separate entries.
            const auto room = lan_identity::create();
            const Record advert{{"app", "qz-local-2"}, {"build", lan_identity::wire_build()},
                                {"room", lan_identity::invitation("127.0.0.1:" + std::to_string(28909 + i), room, false)},
                                {"players", 1}, {"capacity", mode == "fugitif" ? 2 : 4}, {"options", options}};
            sender.send_to("127.0.0.1", session.discovery->local_port(), advert.dump());
        }
        // Up to 40 steps of 0.05, two seconds of discovery time, and it stops early once enough
        // rooms are listed. The expectation after the loop turns a lost advert into a failure at
        // its source, before a test looks for a card that is not there.
        for (int i = 0; i < 40 && static_cast<int>(session.discovery->peers().size()) < rooms; ++i) session.discovery->step(0.05);
        EXPECT_EQ(static_cast<int>(session.discovery->peers().size()), rooms);
    }
};

// Counts direct children by name, whether they are visible or not, so a card that is merely hidden
// still counts. Each comparison adds 0 or 1, and other rows of the list, such as a sentence, add
// nothing.
int cards_in(const FriendsLobby& lobby) {
    int cards = 0;
    for (int i = 0; i < lobby.nearby_list->child_count(); ++i) cards += lobby.nearby_list->child(i)->name() == "NearbyRoomCard";
    return cards;
}

}  // namespace

TEST(FriendsLobby, NearbyListKeepsFreshRoomsByNameAndIsRebuiltOnlyWhenTheyChange) {
    // Entries as the discovery node keeps them; the list's clock is discovery's.
    const auto room = [](const std::string& name, double seen, const std::string& invitation = "QZ14@x") {
        return Record{{"id", name}, {"name", name}, {"invitation", invitation}, {"seen", seen}};
    };
    // With the clock at 10.0 the ages are 4.0 for "salon b", 0 for "Salon A", 4.1 for "Salon C"
    // and 1.0 for "Salon D". The first two remain, and since "salon b" comes first in the input,
    // the expected result also shows that the list is sorted by name.
    const std::vector<Record> heard{room("salon b", 6.0), room("Salon A", 10.0), room("Salon C", 5.9), room("Salon D", 9.0, "")};
    std::vector<std::string> names;
    for (const Record& r : FriendsLobby::listed_rooms(heard, 10.0)) names.push_back(r.value("name", std::string()));
    // 4 s old is listed, 4.1 s is gone; a room without an invitation is never listed.
    EXPECT_EQ(names, (std::vector<std::string>{"Salon A", "salon b"}));

    HeardRooms rooms;
    rooms.advertise(1);
    FriendsLobby lobby;
    lobby.bind(&rooms.session);
    ASSERT_EQ(cards_in(lobby), 1);
    // The row's address is kept as its identity. If a later lookup returns the same pointer, the
    // row was left in place; a rebuilt list would hold a new node.
    const Node* row = lobby.nearby_list->find_child("NearbyRoom");
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(draw(lobby).has("SALONS ACTIFS · choisis un salon pour rejoindre"));
    // The same room advertised again (a new `seen`) is not redrawn.
    rooms.session.discovery->step(1.1);
    rooms.session.changed.emit();
    EXPECT_EQ(lobby.nearby_list->find_child("NearbyRoom"), row);
    // Discovery forgetting the room ("ACTUALISER" restarts it) takes the row and its card away
    // through discovery's own signal.
    lobby.refresh_button->pressed.emit();
    EXPECT_EQ(cards_in(lobby), 0);
    EXPECT_EQ(lobby.nearby_list->find_child("NearbyRoom"), nullptr);
    EXPECT_TRUE(draw(lobby).has("Aucun salon actif détecté. Tu peux créer un salon sur ce Wi-Fi."));
}

TEST(FriendsLobby, InvitationToggleSwapsTheRoomsForTheInvitationBoxAndJoinsOnlyALanInvitation) {
    HeardRooms rooms;
    rooms.advertise(1);
    FriendsLobby lobby;
    int settings_opened = 0;
    // The callback is run at once, as if the settings had been closed immediately. The counter is
    // checked again at the end of the test, where the same button must no longer reach this hook.
    lobby.open_settings = [&](std::function<void()> come_back) {
        ++settings_opened;
        come_back();
    };
    lobby.bind(&rooms.session);
    // A height of 900 is well above the 560 threshold, so the checks below see the regular layout,
    // in which the toggle stays in the join page and is not moved beside the heading.
    lobby.set_size({800.0f, 900.0f});
    lobby.refresh();
    lobby.settings_button->pressed.emit();
    EXPECT_EQ(settings_opened, 1);
    LocalLobbyView& view = *lobby.local_view;
    ASSERT_TRUE(view.applied());
    EXPECT_EQ(lobby.title->text(), "PARTIE LOCALE");
    EXPECT_FALSE(lobby.network_hint->is_visible());
    EXPECT_FALSE(lobby.status_line->is_visible()) << "no status sentence yet";
    EXPECT_FALSE(lobby.action_row->is_visible());
    EXPECT_EQ(lobby.invitation_toggle->text(), "REJOINDRE AVEC UNE INVITATION");
    // The local view moves the lobby's own create button into the Wi-Fi card and adds no second
    // one. The parent checked here is the counterpart of the one after the join, where the same
    // node is back in the action row.
    EXPECT_EQ(lobby.create_button->parent()->parent()->parent(), static_cast<Node*>(view.wifi_card));
    EXPECT_TRUE(view.join_panel->is_ancestor_of(lobby.join_page));

    lobby.invitation_toggle->pressed.emit();
    Drawn d = draw(lobby);
    EXPECT_FALSE(view.choices->is_visible()) << "both cards give way to the box";
    EXPECT_FALSE(lobby.nearby_header->is_visible());
    EXPECT_FALSE(d.has("SALONS ACTIFS · choisis un salon pour rejoindre"));
    // The lookup matches the whole text of a drawn button, so the longer "REJOINDRE LA PARTIE  ›",
    // which is on screen at this moment, does not count as a room card's button.
    EXPECT_EQ(d.button("REJOINDRE"), nullptr) << "the room cards hide under the box";
    EXPECT_TRUE(d.has("Invitation de secours"));
    EXPECT_TRUE(d.has("Si ton réseau ne permet pas la détection, colle ici l’invitation envoyée par l’hôte."));
    EXPECT_EQ(lobby.invitation_toggle->text(), "REVENIR AUX SALONS");
    Button* join = d.button("REJOINDRE LA PARTIE  ›");
    ASSERT_NE(join, nullptr) << "the bottom action row offers the join button";
    EXPECT_TRUE(lobby.action_row->is_visible());

    // Blanks, an online invitation or any other text start nothing.
    const std::string online = protocol::invitation(online_endpoint::invitation_endpoint("eu-1", "salon-7"), protocol::token());
    // Confirms that the online invitation is well formed to the protocol's parser. Its refusal
    // below is then due to its kind, and not to a mistake in the text built here.
    ASSERT_FALSE(protocol::parse_invitation(online).empty());
    for (const std::string& text : {std::string("   "), online, std::string("bonjour")}) {
        clipboard::set_text(text);
        lobby.paste_button->pressed.emit();
        // The join signal is emitted whether or not the button is enabled, so the handler itself
        // has to turn these texts down.
        join->pressed.emit();
        EXPECT_FALSE(rooms.session.active) << text;
    }
    lobby.invitation_field->set_text("  ");
    // The signal is emitted by hand with the field's text, as an edit would do, so that the join
    // button's state is worked out again from the blank content.
    lobby.invitation_field->text_changed.emit("  ");
    EXPECT_TRUE(join->disabled());

    // A LAN invitation, pasted with blanks around it, is joined; the room screen follows and the
    // lobby's own layout is back, with no room card left in the list.
    const auto host = lan_identity::create();
    const std::string code = lan_identity::invitation("127.0.0.1:28909", host, true);
    clipboard::set_text("\n " + code + " \n");
    lobby.paste_button->pressed.emit();
    // The field holds the bare code: the leading line break and space and the trailing ones are
    // removed on pasting, and the session later reports exactly this string as its invitation.
    EXPECT_EQ(lobby.invitation_field->text(), code);
    EXPECT_FALSE(join->disabled());
    join->pressed.emit();
    ASSERT_TRUE(rooms.session.active) << rooms.session.status;
    EXPECT_EQ(rooms.session.invitation, code);
    EXPECT_FALSE(view.applied());
    EXPECT_FALSE(view.choices->is_visible());
    EXPECT_FALSE(view.join_panel->is_visible());
    EXPECT_EQ(cards_in(lobby), 0);
    // From here on the checks are the undoing of the local layout. Nodes that the view had moved
    // must return to their old parent, text, order and size, because the room screen and the other
    // modes use the same nodes.
    EXPECT_EQ(lobby.create_button->parent(), lobby.action_row);
    EXPECT_EQ(lobby.create_button->text(), "CRÉER LA PARTIE  ›");
    EXPECT_EQ(lobby.join_page->parent(), lobby.setup_view);
    EXPECT_EQ(lobby.join_page->index_in_parent(), lobby.create_page->index_in_parent() + 1);
    EXPECT_EQ(lobby.nearby_scroll->custom_minimum_size().y, 140.0f);
    EXPECT_EQ(lobby.back_button->text(), "QUITTER LE SALON");
    EXPECT_FALSE(lobby.settings_button->is_visible());
    // The button is hidden by now, so the signal is emitted directly. The counter staying at 1
    // shows that the handler checks for an active room and does not rely on the button being out
    // of sight.
    lobby.settings_button->pressed.emit();
    EXPECT_EQ(settings_opened, 1) << "a room's settings are fixed";

    // Leaving the room brings the connection screen back, rows wrapped again.
    rooms.session.leave();
    lobby.invitation_toggle->pressed.emit();
    EXPECT_TRUE(view.applied());
    EXPECT_EQ(cards_in(lobby), 1);
}

TEST(FriendsLobby, CompactLayoutBelowTheThresholdAndTheToggleBesideTheJoinHeading) {
    HeardRooms rooms;
    rooms.advertise(1);
    // Declared after the rooms, so the tree, and with it the lobby it owns, is destroyed first,
    // while the session still exists.
    SceneTree tree;
    auto* lobby = tree.root()->add(std::make_unique<FriendsLobby>());
    lobby->bind(&rooms.session);
    LocalLobbyView& view = *lobby->local_view;
    // The card's margin node is looked up at each call and never kept, because a new layout may
    // rebuild the room cards and leave an old pointer dangling.
    const auto card_margin = [&] {
        return lobby->find_child_as<MarginContainer>("NearbyMargin")->margins[static_cast<int>(Side::Top)];
    };
    struct Case {
        float height;
        // A reference, not a copy: the loop compares its address with that of COMPACT to tell
        // which of the two size tables the case expects.
        const LocalLobbyView::Sizes& sizes;
        bool toggle_in_heading;
    };
    // Crossing the threshold re-lays the screen at the frame's end, not before.
    for (const Case& c : {Case{559.0f, LocalLobbyView::COMPACT, true}, Case{560.0f, LocalLobbyView::REGULAR, false},
                          Case{400.0f, LocalLobbyView::COMPACT, true}}) {
        SCOPED_TRACE(c.height);
        const float before = lobby->create_button->custom_minimum_size().y;
        lobby->set_size({800.0f, c.height});
        // set_size() alone leaves the old height in place; only the iteration on the next line
        // runs the frame that applies the new layout. Reading the sizes before that frame would
        // give the previous case's values.
        EXPECT_EQ(lobby->create_button->custom_minimum_size().y, before);
        tree.iteration(1.0 / 60.0);
        EXPECT_EQ(lobby->is_compact(), &c.sizes == &LocalLobbyView::COMPACT);
        EXPECT_EQ(lobby->create_button->custom_minimum_size().y, c.sizes.create_height);
        EXPECT_EQ(lobby->create_button->font_size, c.sizes.create_font);
        EXPECT_EQ(lobby->nearby_scroll->custom_minimum_size().y, c.sizes.list_least_height);
        EXPECT_EQ(lobby->margin->margins[0], c.sizes.lobby_margin);
        EXPECT_EQ(lobby->back_button->custom_minimum_size().y, c.sizes.bar_button);
        EXPECT_EQ(lobby->help_text->font_size, c.sizes.help_font);
        EXPECT_EQ(view.direct_button->custom_minimum_size().y, c.sizes.direct_height);
        EXPECT_EQ(card_margin(), c.sizes.room_card_margin);
        // The toggle is one node with two possible parents. The cast gives both branches of the
        // conditional a common pointer type.
        EXPECT_EQ(lobby->invitation_toggle->parent(), c.toggle_in_heading ? static_cast<Node*>(view.join_heading) : lobby->join_page);
    }
    // Compact, the box brings the toggle back just above itself.
    lobby->invitation_toggle->pressed.emit();
    tree.iteration(1.0 / 60.0);
    ASSERT_EQ(lobby->invitation_toggle->parent(), lobby->join_page);
    EXPECT_EQ(lobby->invitation_toggle->index_in_parent() + 1, lobby->invitation_box->index_in_parent());
    // Unbinds while both sides are alive, so the lobby no longer refers to the session when the
    // tree is torn down.
    lobby->bind(nullptr);
}

namespace {

// A lobby over a garage menu, as the main scene lays them out: the lobby on the menu's root, its
// back hiding it, the page's "local:create" answered by showing the lobby and creating the room.
struct CreatorPhone {
    lan_access::Override access{[] { return true; }, [] { return 0u; }};
    test_support::MenuFixture menu;
    RoomSession session;
    FriendsLobby* lobby = nullptr;
    CreatorPhone() {
        session.discovery_enabled = false;
        session.room_port = 0;  // any free port
        // The menu's root owns the lobby; the fixture keeps only a borrowed pointer, valid as long
        // as the menu member exists.
        lobby = menu.garage->menu_root->add(std::make_unique<FriendsLobby>());
        lobby->garage = menu.garage;
        // The profile is fetched through a callback when it is needed, so a vehicle that a test
        // selects after this constructor has run still ends up in the room's profile.
        lobby->room_profile = [this] { return menu.garage->profile(); };
        lobby->on_back = [this] { lobby->hide(); };
        lobby->bind(&session);
        menu.garage->multiplayer_requested.connect([this](const std::string& mode) {
            // The garage sends all its multiplayer requests through this one signal, so anything
            // but the room page's own action is ignored here. The lobby was hidden when the page
            // opened, hence show() before the room is created.
            if (mode != "local:create") return;
            lobby->show();
            lobby->_create_room();
        });
    }
    // Members are destroyed in reverse order, the session before the menu that owns the lobby.
    // Without bind(nullptr) the lobby would outlive the session it points to. The room is left
    // first, while the lobby is still bound.
    ~CreatorPhone() {
        if (session.active) session.leave();
        lobby->bind(nullptr);
    }
    LocalRoomPage& page() { return *dynamic_cast<LocalRoomPage*>(menu.garage->local_page); }
    // From the lobby's create button to the page's action, on the given tab.
    void create(const std::string& tab) {
        // The order is part of the flow: the create button opens the page, the tab picks the mode,
        // and play() sends the request that the constructor's connection answers by creating the
        // room.
        lobby->create_button->pressed.emit();
        page().choose(tab);
        page().play();
    }
};

}  // namespace

TEST(FriendsLobby, CreateButtonOpensTheRoomPageWhoseActionCreatesARoomOfItsMode) {
    struct Case {
        const char* tab;
        const char* mode;
        int seats;
    };
    // The page's tab names are not the room's mode names: "ramp" gives a "king" room and
    // "fugitive" a "fugitif" one. The seats depend on the mode as well, two for Fugitif and four
    // for the others.
    for (const Case& c : {Case{"ramp", "king", 4}, Case{"coliseum", "coliseum", 4}, Case{"fugitive", "fugitif", 2}}) {
        SCOPED_TRACE(c.tab);
        // A new phone for each case: the previous one's destructor has left its room, so every
        // round starts without an active session.
        CreatorPhone phone;
        GarageMenu& g = *phone.menu.garage;
        g.select_vehicle(2);
        g.participants_select->select(3);
        // Set to true on purpose. The check further down expects false, which then proves that
        // opening the room page cleared it; an untouched default could pass without that.
        g.can_resume = true;
        phone.lobby->show();
        phone.lobby->create_button->pressed.emit();
        // The lobby gives way to the room page; nothing is created yet.
        EXPECT_FALSE(phone.lobby->is_visible());
        EXPECT_TRUE(g.is_visible());
        EXPECT_EQ(g.page, "local-create");
        EXPECT_TRUE(g.local_context);
        EXPECT_EQ(g.local_return_page, "local-create");
        EXPECT_FALSE(g.can_resume) << "opened not resumable, so its action is not blocked";
        EXPECT_FALSE(phone.session.active);
        EXPECT_EQ(g.selected_vehicle, 2) << "on the menu's own setup";
        // Choosing the tab and playing are separate from opening the page, so the checks above see
        // the state in between: the page is open and the session is still inactive.
        phone.page().choose(c.tab);
        phone.page().play();
        ASSERT_TRUE(phone.session.active) << phone.session.status;
        EXPECT_TRUE(phone.lobby->is_visible());
        EXPECT_EQ(phone.session.options()["mode"], c.mode);
        EXPECT_EQ(phone.session.options()["participants"], c.seats);
        EXPECT_EQ(phone.lobby->title->text(), "SALON PRIVÉ");
    }
}

TEST(FriendsLobby, RoomHostsProfileIsTheGarageCarOrForFugitifThePilotsTruckCard) {
    // One phone at a time: the pilot files are the process's.
    {
        CreatorPhone car;
        car.menu.garage->select_vehicle(3);
        car.create("coliseum");
        ASSERT_TRUE(car.session.active);
        EXPECT_EQ(car.session.my_profile["vehicle"], 3);
        EXPECT_EQ(car.session.my_profile["name"], car.menu.garage->profile()["name"]);
    }
    {
        CreatorPhone truck;
        truck.menu.garage->select_vehicle(3);  // the car is not the truck's
        truck.create("fugitive");
        ASSERT_TRUE(truck.session.active);
        // Read after the room is created, so this is the pilot's card as stored at that point. The
        // session holds the card after protocol::clean_profile(), so the same cleaning is applied
        // before the two are compared.
        const Record card = profile_reader::capture()["public"];
        EXPECT_EQ(truck.session.my_profile, protocol::clean_profile(card));
        EXPECT_EQ(truck.session.my_profile["name"], card["name"]);
    }
    {
        // A vehicle King refuses: the page's action stays disabled and no room is made.
        CreatorPhone titan;
        titan.menu.garage->select_vehicle(vehicle_catalog::TITAN);
        // The whole sequence is run, including play(), so the page's action is really tried with
        // the refused vehicle and still leaves the session inactive.
        titan.create("ramp");
        EXPECT_FALSE(titan.session.active);
    }
}

TEST(FriendsLobby, CreateButtonDoesNothingWhileARoomIsActive) {
    CreatorPhone phone;
    phone.create("ramp");
    ASSERT_TRUE(phone.session.active);
    // The identifier is kept to recognise the room. A session that is merely active would not be
    // proof enough, since a second creation could have replaced the room with another.
    const std::string id = phone.session.session_id;
    // Moves the menu away from the room page first, so that an unwanted opening by the create
    // button would show as a change of page.
    phone.menu.garage->navigate("home");
    phone.lobby->create_button->pressed.emit();
    EXPECT_TRUE(phone.lobby->is_visible());
    EXPECT_EQ(phone.menu.garage->page, "home");
    // Calls the creation step directly, past the button's check, so that it too must refuse while
    // a room is active.
    phone.lobby->_create_room();
    EXPECT_EQ(phone.session.session_id, id);
}

namespace {

// A lobby over a garage menu that hears rooms nearby: the main scene's layout for a joining
// phone (its back and its reopening hide and show it; the menu's "local" shows it again).
struct JoinPhone {
    test_support::MenuFixture menu;
    HeardRooms rooms;
    FriendsLobby* lobby = nullptr;
    JoinPhone() {
        rooms.session.room_port = 0;
        lobby = menu.garage->menu_root->add(std::make_unique<FriendsLobby>());
        lobby->garage = menu.garage;
        lobby->on_back = [this] { lobby->hide(); };
        lobby->on_open = [this] { lobby->show(); };
        lobby->bind(&rooms.session);
        // The garage's way back to the rooms arrives here as "local". Without this connection the
        // lobby would stay hidden after a join is abandoned.
        menu.garage->multiplayer_requested.connect([this](const std::string& mode) {
            if (mode == "local") lobby->show();
        });
        lobby->show();
    }
    // The rooms member is destroyed before the menu that owns the lobby, so the lobby has to let
    // go of the session here. An active room is then left by the destructor of HeardRooms.
    ~JoinPhone() { lobby->bind(nullptr); }
    const Record& heard() const { return rooms.session.discovery->peers().at(0); }
    Button* course() const { return menu.garage->garage_page->view->find_child_as<Button>("CourseButton"); }
    Button* card(int vehicle) const { return menu.garage->garage_page->view->vehicle_cards.at(static_cast<std::size_t>(vehicle)); }
    // Null when no truck layer is open, which lets a test assert on the result before using it.
    // The layer is present only during the truck step of a Fugitif join.
    TruckGarage* truck() const { return lobby->truck_layer ? lobby->truck_layer->find_child_as<TruckGarage>("TruckGarage", true) : nullptr; }
};

// Draws the lobby anew at each call, so the button returned belongs to the rows now on screen. It
// is null when no room card is shown.
Button* nearby_join(FriendsLobby& lobby) { return draw(lobby).button("REJOINDRE"); }

}  // namespace

TEST(FriendsLobby, AJoinGoesThroughTheGaragePageWhoseButtonTakesOnlyAVehicleTheRoomAllows) {
    // A precondition: TITAN has to be open for use in general, so that its refusal below can only
    // come from the room's mode.
    ASSERT_TRUE(vehicle_trials::available(vehicle_catalog::TITAN));
    struct Case {
        const char* source;
        bool titan_allowed;  // King refuses it; a pasted invitation does not tell the mode
    };
    for (const Case& c : {Case{"list", false}, Case{"pasted", true}}) {
        SCOPED_TRACE(c.source);
        JoinPhone phone;
        phone.rooms.advertise(1);
        GarageMenu& g = *phone.menu.garage;
        // The code is copied before anything is pressed, because it is compared again at the end,
        // after the join has emptied the pending record.
        const std::string code = phone.heard().value("invitation", "");
        if (std::string(c.source) == "list") {
            ASSERT_NE(nearby_join(*phone.lobby), nullptr);
            nearby_join(*phone.lobby)->pressed.emit();
            EXPECT_EQ(phone.lobby->pending_local_room["mode"], "king");
            EXPECT_EQ(phone.lobby->pending_local_room["id"], phone.heard()["id"]);
        } else {
            // The pasted path starts from text alone, so the pending record has the trimmed
            // invitation but no room id. The mode is unknown as well, which is why TITAN is
            // accepted on this path and refused for the listed King room.
            phone.lobby->begin_join_code("  " + code + "\n");
            EXPECT_FALSE(phone.lobby->pending_local_room.contains("id"));
        }
        EXPECT_EQ(phone.lobby->pending_local_room["invitation"], code);
        EXPECT_FALSE(phone.rooms.session.active) << "nothing is sent before the vehicle is chosen";
        EXPECT_FALSE(phone.lobby->is_visible());
        EXPECT_EQ(g.page, "garage");
        EXPECT_TRUE(g.local_context);
        EXPECT_FALSE(g.online_context);
        EXPECT_EQ(g.local_return_page, "local");
        ASSERT_NE(phone.course(), nullptr);
        EXPECT_EQ(phone.course()->text(), "REJOINDRE CE SALON  ›");

        EXPECT_FALSE(phone.lobby->join_vehicle_available(14)) << "no network vehicle";
        EXPECT_TRUE(phone.lobby->join_vehicle_available(2));
        EXPECT_EQ(phone.lobby->join_vehicle_available(vehicle_catalog::TITAN), c.titan_allowed);
        // The garage still lets the player select the refused vehicle. What changes is the course
        // button, which is disabled and carries the reason as its tooltip.
        phone.card(vehicle_catalog::TITAN)->pressed.emit();
        ASSERT_EQ(g.selected_vehicle, vehicle_catalog::TITAN);
        EXPECT_EQ(phone.course()->disabled(), !c.titan_allowed);
        EXPECT_EQ(phone.course()->tooltip_text, c.titan_allowed ? "" : GaragePage::TITAN_UNAVAILABLE) << "a disabled button says why";
        // Called directly to get past the disabled button: the last step has to check the vehicle
        // again by itself.
        phone.lobby->finish_join();
        EXPECT_EQ(phone.rooms.session.active, c.titan_allowed) << "a refused vehicle sends nothing";
        if (phone.rooms.session.active) {
            // The pasted case has already joined with TITAN, so it ends here. The steps below
            // belong to the listed room, where the refusal left the join pending.
            phone.rooms.session.leave();
            continue;
        }

        // The refused attempt did not drop the pending room: picking another vehicle is enough to
        // enable the button again and finish the same join.
        phone.card(3)->pressed.emit();
        EXPECT_FALSE(phone.course()->disabled());
        EXPECT_EQ(phone.course()->tooltip_text, "");
        phone.course()->pressed.emit();
        ASSERT_TRUE(phone.rooms.session.active) << phone.rooms.session.status;
        EXPECT_EQ(phone.rooms.session.invitation, code);
        EXPECT_EQ(phone.rooms.session.my_profile["vehicle"], 3) << "the garage's car goes with the join";
        EXPECT_TRUE(phone.lobby->pending_local_room.empty());
        EXPECT_TRUE(phone.lobby->is_visible());
        EXPECT_EQ(g.page, "home") << "the menu stays under the room screen";
    }
}

// The same course button has three meanings, told apart by the pending join and the menu's
// local_context: join the room, go back to the rooms, or go on to choose a race. The test walks
// through them in that order.
TEST(FriendsLobby, TheGaragesBackAbandonsTheJoinAndOutsideAJoinTheCourseButtonGoesOn) {
    JoinPhone phone;
    phone.rooms.advertise(1);
    nearby_join(*phone.lobby)->pressed.emit();
    ASSERT_EQ(phone.menu.garage->page, "garage");
    EXPECT_TRUE(phone.menu.garage->go_back());
    EXPECT_TRUE(phone.lobby->pending_local_room.empty());
    EXPECT_TRUE(phone.lobby->is_visible()) << "back on the list";
    EXPECT_FALSE(phone.rooms.session.active);

    // Opened from the local rooms with no join pending, the button leads back to them.
    phone.menu.garage->local_context = true;
    phone.menu.garage->local_return_page = "local";
    phone.menu.garage->navigate("garage");
    EXPECT_EQ(phone.course()->text(), "RETOUR AUX SALONS  ›");
    EXPECT_FALSE(phone.course()->disabled());

    // With no join pending the garage is the menu's own again.
    phone.menu.garage->local_context = false;
    phone.menu.garage->navigate("garage");
    EXPECT_EQ(phone.course()->text(), "CHOISIR LA COURSE  ›");
    EXPECT_FALSE(phone.course()->disabled());
    phone.course()->pressed.emit();
    EXPECT_FALSE(phone.rooms.session.active);
    EXPECT_NE(phone.menu.garage->page, "garage");
}

TEST(FriendsLobby, AListedRoomThatVanishedOrWasReopenedDuringTheCarStepIsRefusedWithASentence) {
    for (const bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "reopened" : "vanished");
        JoinPhone phone;
        phone.rooms.advertise(1);
        nearby_join(*phone.lobby)->pressed.emit();
        ASSERT_FALSE(phone.lobby->pending_local_room.empty());
        // A reopened room answers under the same id with a new invitation.
        if (reopened) phone.lobby->pending_local_room["invitation"] = "QZ14@older";
        else phone.lobby->refresh_button->pressed.emit();  // discovery forgets what it heard
        phone.course()->pressed.emit();
        EXPECT_FALSE(phone.rooms.session.active);
        EXPECT_TRUE(phone.lobby->pending_local_room.empty());
        EXPECT_EQ(phone.rooms.session.status, "Ce salon n’est plus disponible. Choisis un autre salon.");
        EXPECT_TRUE(phone.lobby->is_visible());
        EXPECT_EQ(phone.lobby->status_line->text(), "Ce salon n’est plus disponible. Choisis un autre salon.");
    }
}

TEST(FriendsLobby, AFugitifRoomIsJoinedWithTheTruckChosenInTheTruckGarage) {
    enum class End { Select, Cancel, Stale };
    for (const End end : {End::Select, End::Cancel, End::Stale}) {
        // The trace prints the enumerator as a number: 0 is Select, 1 is Cancel and 2 is Stale.
        SCOPED_TRACE(static_cast<int>(end));
        JoinPhone phone;
        phone.rooms.advertise(1, "fugitif");
        // A garage car is selected as well, so that the last check can tell the truck's card from
        // the car's profile.
        phone.menu.garage->select_vehicle(3);
        ASSERT_NE(nearby_join(*phone.lobby), nullptr);
        nearby_join(*phone.lobby)->pressed.emit();
        EXPECT_EQ(phone.lobby->pending_local_room["mode"], "fugitif");
        TruckGarage* truck = phone.truck();
        ASSERT_NE(truck, nullptr);
        EXPECT_TRUE(truck->network_selection);
        EXPECT_FALSE(phone.lobby->is_visible());
        EXPECT_FALSE(phone.menu.garage->live) << "the garage menu is closed";
        EXPECT_FALSE(truck->profile_picker->is_visible());
        EXPECT_FALSE(truck->variant_row->is_visible());
        EXPECT_EQ(truck->launch->text(), "VALIDER CE CAMION  ›");
        EXPECT_EQ(truck->page_layer->layer, 30);

        if (end == End::Cancel) truck->back_to_modes();
        else {
            // Discovery forgets the room while the truck garage is open. Confirming the truck must
            // then close the layer and drop the join without activating the session.
            if (end == End::Stale) phone.lobby->refresh_button->pressed.emit();
            truck->choose_cosmetic("paint", Record("green"));
            truck->start_match();
        }
        // One frame runs before the checks, so that a removal left until the frame's end has taken
        // place and the layer can be looked for in the tree.
        phone.menu.ui.frame();
        EXPECT_EQ(phone.lobby->truck_layer, nullptr);
        EXPECT_EQ(phone.lobby->find_child("LobbyTruckLayer", false), nullptr);
        EXPECT_TRUE(phone.lobby->pending_local_room.empty());
        EXPECT_TRUE(phone.lobby->is_visible());
        EXPECT_TRUE(phone.menu.garage->live);
        EXPECT_EQ(phone.rooms.session.active, end == End::Select);
        if (end == End::Stale) {
            // The truck step ends a stale join differently from the car step: the room is dropped
            // just the same, but the session's status does not get the sentence the car step
            // gives.
            EXPECT_NE(phone.rooms.session.status, "Ce salon n’est plus disponible. Choisis un autre salon.");
        }
        // Only a confirmed truck reaches the profile checks. The paint chosen above must be in the
        // stored card, and the session must have received that card in its cleaned form.
        if (end != End::Select) continue;
        const Record card = profile_reader::capture()["public"];
        EXPECT_EQ(card["paint"], "green");
        EXPECT_EQ(phone.rooms.session.my_profile, protocol::clean_profile(card)) << "the truck's pilot card, not the garage car";
        phone.rooms.session.leave();
    }
}

TEST(FriendsLobby, OpenTakesItsModeTitleAndTheSessionsFeel) {
    RoomSession session;
    session.discovery_enabled = false;
    session.my_profile = Record{{"name", "Lou"}, {"feel", 2}};
    FriendsLobby lobby;
    // Hidden before the first open(), so the visibility check in the loop shows that open() itself
    // brings the lobby up.
    lobby.hide();
    lobby.bind(&session);
    struct Case {
        std::string mode, title, status;
    };
    const Case cases[] = {
        {"room", "EN LOCAL ENTRE AMIS", "Même Wi-Fi ou partage de connexion. Crée une partie ou rejoins ton ami."},
        {"local", "PARTIE LOCALE", ""},
    };
    for (const auto& c : cases) {
        lobby.open(c.mode);
        EXPECT_TRUE(lobby.is_visible()) << c.mode;
        EXPECT_EQ(lobby.mode, c.mode);
        EXPECT_EQ(lobby.title->text(), c.title) << c.mode;
        // An empty status in the table means that the sentence is not checked for that mode, not
        // that the line must be empty.
        if (!c.status.empty()) { EXPECT_EQ(lobby.status_line->text(), c.status) << c.mode; }
    }
    EXPECT_FALSE(lobby.invitation_shown()) << "the local mode opens on the room list";
    EXPECT_EQ(lobby.invitation_toggle->text(), "REJOINDRE AVEC UNE INVITATION");
    // Without a garage the profile carries the feel the session's profile had.
    EXPECT_EQ(lobby.inherited_feel, 2);
    EXPECT_EQ(lobby.profile().value("feel", -1), 2);
    EXPECT_EQ(lobby.profile().value("name", std::string()), "Lou");
    session.my_profile = Record{{"feel", 7}};
    lobby.open("local");
    EXPECT_EQ(lobby.inherited_feel, 2) << "an out-of-range feel is clamped";

    // Over an active room the feel is not reloaded.
    session.my_profile = Record::object();
    // Only the flag is set and no room is created: that is enough for open() to take the branch
    // for an active room and show the room's title.
    session.active = true;
    lobby.open("room");
    EXPECT_EQ(lobby.inherited_feel, 2);
    EXPECT_EQ(lobby.title->text(), "SALON PRIVÉ");
}

TEST(FriendsLobby, SettingsReturnBringsTheGaragesFeelAndShowsTheLobby) {
    test_support::MenuFixture m;
    RoomSession session;
    session.discovery_enabled = false;
    FriendsLobby lobby;
    lobby.garage = m.garage;
    lobby.bind(&session);
    std::function<void()> come_back;
    // Unlike the hook in the invitation test, this one keeps the callback and runs it later, so
    // the garage's feel can be changed while the settings are supposedly open.
    lobby.open_settings = [&](std::function<void()> back) {
        lobby.hide();
        come_back = std::move(back);
    };
    lobby.settings_button->pressed.emit();
    ASSERT_TRUE(come_back);
    ASSERT_NE(m.garage->feel_select, nullptr);
    m.garage->feel_select->select(0);
    come_back();
    EXPECT_TRUE(lobby.is_visible());
    EXPECT_EQ(lobby.inherited_feel, 0);
    // With the garage gone, profile() has to fall back on inherited_feel, which the return from
    // the settings set to 0.
    lobby.garage = nullptr;
    EXPECT_EQ(lobby.profile().value("feel", -1), 0) << "kept for when no garage is there";
}

TEST(FriendsLobby, CancelKeyStepsBackOnlyWhileVisibleAndFirstDropsTheKeyboard) {
    SceneTree tree;
    // The harness delivers real key events through the tree, which this test needs because it is
    // about who receives the key: the field with the focus, the lobby, or nobody.
    UiHarness ui{tree, {1280, 720}};
    auto* root = tree.root()->emplace_child<Control>("Root");
    root->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    RoomSession session;
    session.discovery_enabled = false;
    FriendsLobby* lobby = root->add(std::make_unique<FriendsLobby>());
    int backs = 0;
    lobby->on_back = [&] { ++backs; };
    lobby->bind(&session);
    ui.layout();

    lobby->hide();
    ui.key(Key::Escape);
    EXPECT_EQ(backs, 0) << "a hidden lobby lets the key pass";

    lobby->show();
    // The invitation field is in the box that the toggle opens, so the box is shown and laid out
    // before the field is asked to take the focus.
    lobby->invitation_toggle->pressed.emit();
    ui.layout();
    lobby->invitation_field->grab_focus();
    ASSERT_TRUE(lobby->invitation_field->has_focus());
    ui.key(Key::Escape);
    EXPECT_FALSE(lobby->invitation_field->has_focus());
    EXPECT_EQ(backs, 0) << "the first press only closes the keyboard";
    ui.key(Key::Escape);
    EXPECT_EQ(backs, 1);
}

// The online mode (private online rooms, switched on for the test): its title, texts and the
// always-shown invitation box; the name row and the page tabs; the create page's six tiles and the
// settings they make; the join page's vehicle button; back closes a picker first. The local mode
// hides all of it again.
TEST(FriendsLobby, OnlineModeOffersItsNameTabsTilesAndVehicleButton) {
    // A scope guard: online mode is on from here, before the lobby is created and opened, and the
    // guard lives until the test ends.
    online_endpoint::EnabledForTest on;
    test_support::MenuFixture menu;
    RoomSession session;
    session.discovery_enabled = false;
    session.my_profile = Record{{"name", "Lou"}, {"vehicle", 2}};
    FriendsLobby* lobby = menu.garage->menu_root->add(std::make_unique<FriendsLobby>());
    lobby->garage = menu.garage;
    lobby->bind(&session);
    lobby->open("online");
    menu.ui.frame();
    EXPECT_EQ(lobby->title->text(), "EN LIGNE ENTRE AMIS");
    EXPECT_EQ(lobby->status_line->text(), "Crée une partie puis partage l’invitation, ou colle celle de ton ami.");
    EXPECT_FALSE(lobby->network_hint->is_visible());
    EXPECT_TRUE(lobby->invitation_shown());
    EXPECT_FALSE(lobby->invitation_toggle->is_visible());
    EXPECT_FALSE(lobby->nearby_scroll->is_visible());
    EXPECT_EQ(lobby->help_text->text(), "Colle l’invitation envoyée par ton ami, puis demande à rejoindre son salon.");
    EXPECT_EQ(lobby->invitation_caption->text(), "Invitation");
    ASSERT_NE(lobby->name_field, nullptr);
    EXPECT_TRUE(lobby->name_row->is_visible());
    EXPECT_EQ(lobby->name_field->text(), "Lou");

    // The join page: the vehicle button names the car with its number and paint.
    EXPECT_EQ(lobby->page, "join");
    EXPECT_TRUE(lobby->join_page->is_visible());
    EXPECT_FALSE(lobby->create_page->is_visible());
    EXPECT_TRUE(lobby->vehicle_button->is_visible());
    const std::string car(vehicle_catalog::NAMES[2]);
    // rfind() with position 0 can match only at the very start, so this is a "starts with" test.
    // The number and paint after the prefix are left open.
    EXPECT_EQ(lobby->vehicle_button->text().rfind("TON VÉHICULE : " + car + " · N° ", 0), 0u) << lobby->vehicle_button->text();
    EXPECT_TRUE(lobby->join_button->is_visible());
    EXPECT_TRUE(lobby->join_button->disabled()) << "nothing pasted yet";
    EXPECT_FALSE(lobby->create_button->is_visible());

    // The create page: six tiles, settings without a mode.
    lobby->create_tab->pressed.emit();
    EXPECT_EQ(lobby->page, "create");
    EXPECT_TRUE(lobby->create_page->is_visible());
    EXPECT_FALSE(lobby->join_page->is_visible());
    EXPECT_TRUE(lobby->create_button->is_visible());
    EXPECT_FALSE(lobby->join_button->is_visible());
    // The tile stores an index, and its captions are read at that index to check the default shown
    // to the player.
    EXPECT_EQ(lobby->participants_tile->captions.at(static_cast<std::size_t>(lobby->participants_tile->selected)), "6 places");
    EXPECT_EQ(lobby->participants_tile->hint, "Places libres complétées par des bots");
    EXPECT_EQ(lobby->vehicle_tile->hint.rfind("N° ", 0), 0u);
    // select() takes a position, while settings() gives the value behind it: position 1 is 3
    // participants, position 1 is 90 for the duration and position 3 is 5 rounds. For the track
    // and the difficulty the position and the value are the same, 4 and 2.
    lobby->participants_tile->select(1);
    lobby->duration_tile->select(1);
    lobby->format_tile->select(3);
    lobby->track_tile->select(4);
    lobby->difficulty_tile->select(2);
    EXPECT_EQ(lobby->settings(), (Record{{"track", 4}, {"difficulty", 2}, {"participants", 3}, {"duration", 90}, {"rounds", 5}}));
    lobby->name_field->set_text("Zoé");
    // The typed name takes the place of the "Lou" loaded from the session, while the vehicle keeps
    // coming from its own choice.
    EXPECT_EQ(lobby->profile().value("name", std::string()), "Zoé");
    EXPECT_EQ(lobby->profile().value("vehicle", -1), 2);

    // Back with a picker open only closes it.
    lobby->track_tile->open_picker();
    ASSERT_TRUE(lobby->track_tile->popup->is_visible());
    // go_back() stops at the first thing it can close. With the picker open that is the popup, and
    // the lobby stays visible.
    lobby->go_back();
    EXPECT_FALSE(lobby->track_tile->popup->is_visible());
    EXPECT_TRUE(lobby->is_visible());

    // Switched off again, the create button answers with the switch's sentence.
    {
        // The inner guard has a block of its own, so its lifetime covers just this one press and
        // its two checks.
        online_endpoint::EnabledForTest off(false);
        lobby->create_button->pressed.emit();
        EXPECT_FALSE(session.active);
        EXPECT_EQ(lobby->status_line->text(), "Le mode en ligne sera disponible prochainement.");
    }

    // The create tab was the last one chosen, so this also checks that opening the local mode
    // returns to the join page and does not keep the online mode's tab.
    lobby->open("local");
    EXPECT_FALSE(lobby->name_row->is_visible());
    EXPECT_FALSE(lobby->tabs->is_visible());
    EXPECT_FALSE(lobby->vehicle_button->is_visible());
    EXPECT_FALSE(lobby->create_page->is_visible());
    EXPECT_EQ(lobby->page, "join");
    // The session was declared after the menu and is destroyed before it, so the lobby, which the
    // menu owns, has to be unbound first.
    lobby->bind(nullptr);
}
