// The friends lobby drawn from a room session: nearby rooms heard on loopback (one of another
// build), a host's join requests with their buttons, and the seats' words.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>

#include "engine/core/clock.hpp"
#include "engine/net/udp_socket.hpp"
#include "engine/os/clipboard.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "game/lan/lan_access.hpp"
#include "game/lan/lan_discovery.hpp"
#include "game/lan/lan_identity.hpp"
#include "game/lan/room_transport.hpp"
#include "game/menu/friends_lobby.hpp"
#include "game/network/room_session.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

void collect(Node* node, std::vector<std::string>& texts, std::vector<Button*>& buttons) {
    if (auto* c = dynamic_cast<Control*>(node); c && !c->is_visible()) return;
    if (auto* l = dynamic_cast<Label*>(node)) texts.push_back(l->text());
    if (auto* b = dynamic_cast<Button*>(node)) buttons.push_back(b);
    for (int i = 0; i < node->child_count(); ++i) collect(node->child(i), texts, buttons);
}

struct Drawn {
    std::vector<std::string> texts;
    std::vector<Button*> buttons;
    bool has(const std::string& text) const { return std::find(texts.begin(), texts.end(), text) != texts.end(); }
    int count(const std::string& text) const { return static_cast<int>(std::count(texts.begin(), texts.end(), text)); }
    Button* button(const std::string& text) const {
        for (Button* b : buttons)
            if (b->text() == text) return b;
        return nullptr;
    }
};

Drawn draw(FriendsLobby& lobby) {
    Drawn d;
    collect(lobby.body, d.texts, d.buttons);
    return d;
}

Record member(const std::string& name, int vehicle, bool ready, bool connected) {
    return {{"name", name}, {"vehicle", vehicle}, {"pid", std::string(32, 'a' + static_cast<char>(name.size()))},
            {"ready", ready}, {"connected", connected}};
}

}  // namespace

TEST(FriendsLobby, NearbyRoomOfAnotherBuildAsksForTheUpdate) {
    lan_access::Override access{[] { return true; }, [] { return 0u; }};
    RoomSession session;
    ASSERT_TRUE(session.discovery->start(0, {{"127.0.0.1", 9}}, "127.0.0.1"));
    const auto room = lan_identity::create();
    const Record options{{"mode", "king"}, {"track", 1}, {"participants", 4}, {"difficulty", 1}, {"rounds", 3}, {"duration", 60}};
    net::UdpSocket sender;
    ASSERT_TRUE(sender.bind("127.0.0.1", 0));
    auto advert = [&](const std::string& build) {
        return Record{{"app", "qz-local-2"}, {"build", build}, {"room", lan_identity::invitation("127.0.0.1:28909", room, false)},
                      {"players", 2}, {"capacity", 4}, {"options", options}};
    };
    sender.send_to("127.0.0.1", session.discovery->local_port(), advert("qz-lan-dtls-v9-torvane-app-1").dump());
    for (int i = 0; i < 20 && session.discovery->peers().empty(); ++i) session.discovery->step(0.05);
    ASSERT_EQ(session.discovery->peers().size(), 1u);

    FriendsLobby lobby;
    int notices = 0;
    lobby.show_update_notice = [&] { ++notices; };
    lobby.bind(&session);
    const Drawn d = draw(lobby);
    const std::string caption = FriendsLobby::nearby_caption(session.discovery->peers()[0]);
    EXPECT_NE(caption.find("Version différente · mise à jour nécessaire"), std::string::npos) << caption;
    EXPECT_TRUE(d.has(caption));
    Button* join = d.button("REJOINDRE");
    ASSERT_NE(join, nullptr);
    EXPECT_FALSE(join->disabled()) << "its button opens the update notice";
    join->pressed.emit();
    EXPECT_EQ(notices, 1);
    EXPECT_FALSE(session.active) << "nothing is joined";

    Record same = session.discovery->peers()[0];
    same["compatible"] = true;
    EXPECT_NE(FriendsLobby::nearby_caption(same).find("Salon ouvert · 2/4 joueurs"), std::string::npos);
}

TEST(FriendsLobby, HostSeesRequestsAndSeats) {
    RoomSession session;
    session.active = true;
    session.is_host = true;
    session.phase = "lobby";
    session.options = Record{{"participants", 4}};
    session.members = Record::array({member("Hôte", 1, true, true), member("Prête", 2, true, true), member("Partie", 3, false, false)});
    session.pending["2"] = RoomSession::JoinRequest{Record{{"name", "Zoé"}}, 0.0};
    FriendsLobby lobby;
    lobby.bind(&session);
    Drawn d = draw(lobby);
    EXPECT_TRUE(d.has("Zoé souhaite rejoindre"));
    ASSERT_NE(d.button("ACCEPTER"), nullptr);
    ASSERT_NE(d.button("REFUSER"), nullptr);
    EXPECT_EQ(d.count("PLACE LIBRE"), 1);
    struct Case {
        Record member;
        bool first;
        std::string word;
    };
    const Case words[] = {
        {member("Hôte", 1, true, true), true, "HÔTE"},
        {member("Hôte", 1, true, false), true, "RECONNEXION…"},
        {member("Prête", 2, true, true), false, "PRÊT"},
        {member("Lente", 2, false, true), false, "EN ATTENTE"},
        {member("Partie", 3, true, false), false, "RECONNEXION…"},
    };
    for (const auto& c : words) {
        const std::string text = FriendsLobby::seat_text(c.member, c.first);
        EXPECT_EQ(text.substr(text.size() - c.word.size()), c.word) << text;
        EXPECT_NE(text.find(" · "), std::string::npos);
    }
    // A request the session dropped (answered, refused or expired) leaves the screen with it.
    session.pending.clear();
    session.changed.emit();
    d = draw(lobby);
    EXPECT_FALSE(d.has("Zoé souhaite rejoindre"));
    EXPECT_EQ(d.button("ACCEPTER"), nullptr);
    EXPECT_TRUE(d.button("LANCER LA PARTIE")->disabled()) << "a seat is not connected";
}

TEST(FriendsLobby, InvitationCopyRetryAndTheHostsRoundActions) {
    RoomSession session;
    session.discovery_enabled = false;
    FriendsLobby lobby;
    lobby.bind(&session);
    // A failed attempt offers to try again; none before any attempt.
    EXPECT_EQ(draw(lobby).button("RÉESSAYER"), nullptr);
    session.last_preparation = Record{{"host", false}, {"code", "QZ14@nothing"}, {"profile", Record::object()}};
    session.preparation_token = session.preparation.begin("local_guest");
    session.preparation.fail(session.preparation_token, "Connexion perdue.");
    session.changed.emit();
    ASSERT_NE(draw(lobby).button("RÉESSAYER"), nullptr);

    // In a room: the invitation goes to the clipboard, and the lobby says so.
    session.active = true;
    session.is_host = true;
    session.phase = "lobby";
    session.invitation = "QZ14@127.0.0.1:28909#key";
    session.members = Record::array({member("Hôte", 1, true, true)});
    session.changed.emit();
    Drawn d = draw(lobby);
    EXPECT_EQ(d.button("RÉESSAYER"), nullptr) << "only outside a room";
    ASSERT_NE(d.button("COPIER L’INVITATION"), nullptr);
    d.button("COPIER L’INVITATION")->pressed.emit();
    EXPECT_EQ(clipboard::get_text(), "QZ14@127.0.0.1:28909#key");
    EXPECT_EQ(session.status, "Invitation copiée. Envoie-la à tes amis.");
    EXPECT_EQ(lobby.status_line->text(), "Invitation copiée. Envoie-la à tes amis.");
    EXPECT_EQ(d.button("RETOUR AU SALON"), nullptr) << "no match runs";

    // A paused match on the host: resume for everyone, or take everyone back to the room.
    session.in_match = true;
    session.phase = "racing";
    session.paused = true;
    session.changed.emit();
    d = draw(lobby);
    EXPECT_EQ(d.button("COPIER L’INVITATION"), nullptr) << "not while a match runs";
    EXPECT_NE(d.button("REPRENDRE POUR TOUS"), nullptr);
    EXPECT_NE(d.button("RETOUR AU SALON"), nullptr);
    session.phase = "loading";
    session.paused = false;
    session.changed.emit();
    d = draw(lobby);
    EXPECT_EQ(d.button("REPRENDRE POUR TOUS"), nullptr);
    EXPECT_EQ(d.button("RETOUR AU SALON"), nullptr) << "not while the round loads";
    session.active = false;
}

TEST(FriendsLobby, EntryScreenOffersTheWifiCardAndAnUnavailableDirectCardAndGoesCompactOnShortScreens) {
    RoomSession session;
    FriendsLobby lobby;
    lobby.bind(&session);
    const Drawn d = draw(lobby);
    for (const char* card : {"LocalConnectionChoices", "ExistingWifiCard", "DirectConnectionCard", "LocalJoinPanel"})
        EXPECT_NE(lobby.body->find_child(card), nullptr) << card;
    EXPECT_TRUE(d.has("Wi-Fi existant"));
    EXPECT_TRUE(d.has("INDISPONIBLE"));
    ASSERT_NE(d.button("CRÉER SUR MON WI-FI  ›"), nullptr);
    auto* direct = dynamic_cast<Button*>(lobby.body->find_child("CreateDirectRoom"));
    ASSERT_NE(direct, nullptr);
    EXPECT_TRUE(direct->disabled());
    EXPECT_EQ(direct->focus_mode, FocusMode::None);
    EXPECT_EQ(direct->tooltip_text, "La connexion directe n’est pas disponible dans cette version.");
    direct->pressed.emit();
    EXPECT_FALSE(session.active) << "the direct card never creates a room";

    // The compact threshold, and the sizes on either side of it.
    // Only what is shown counts: the rows a refresh replaced are hidden until the frame's end.
    const auto create_height = [&] {
        Button* create = draw(lobby).button("CRÉER SUR MON WI-FI  ›");
        return create ? create->custom_minimum_size().y : -1.0f;
    };
    for (auto [height, compact, button] : {std::tuple{559.0f, true, 44.0f}, std::tuple{560.0f, false, 60.0f}}) {
        lobby.set_size({800.0f, height});
        lobby.refresh();
        EXPECT_EQ(lobby.is_compact(), compact) << height;
        EXPECT_EQ(create_height(), button) << height;
    }
}
