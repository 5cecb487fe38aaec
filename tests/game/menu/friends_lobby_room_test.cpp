// The friends lobby over an active room: the host's join requests, the members' cards and the
// free seats, the room's actions, the invitation and the preparation column beside the room.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/core/scene_tree.hpp"
#include "engine/os/clipboard.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/core/translation.hpp"
#include "engine/ui/ui_harness.hpp"
#include "friends_lobby_drawn.hpp"
#include "game/localization/english_translation.hpp"
#include "game/menu/friends_lobby.hpp"
#include "game/menu/preparation_views.hpp"
#include "tests/game/network/room_session_access.hpp"
#include "game/network/room_session.hpp"

using namespace velkstra;
using namespace velkstra::game;
using velkstra::test_support::draw;
using velkstra::test_support::Drawn;
using velkstra::test_support::member;

// Puts a room session by hand into the state a test needs, through its public fields and
// RoomSessionAccess, and reads what the bound lobby shows for it. After a change the session's
// changed signal has to be emitted before the lobby is read again. A Drawn holds plain pointers to
// buttons that a redraw may replace, so it is collected anew after a change. Tests that switch the
// language put French back, because the locale is shared by the process.
TEST(FriendsLobby, HostSeesRequestsAndSeats) {
    RoomSession session;
    session.active = true;
    session.is_host = true;
    session.phase = RoomSession::Phase::Lobby;
    RoomSessionAccess::options(session) = Record{{"participants", 4}};
    // The third member is neither ready nor connected but still holds its seat: four participants
    // less three members leaves the one free place counted below.
    RoomSessionAccess::members(session) = Record::array({member("Hôte", 1, true, true), member("Prête", 2, true, true), member("Partie", 3, false, false)});
    RoomSessionAccess::request(session, "2", Record{{"name", "Zoé"}});
    FriendsLobby lobby;
    lobby.bind(&session);
    Drawn d = draw(lobby);
    EXPECT_TRUE(d.has("Zoé souhaite rejoindre"));
    ASSERT_NE(d.button("ACCEPTER"), nullptr);
    ASSERT_NE(d.button("REFUSER"), nullptr);
    EXPECT_EQ(d.count("PLACE LIBRE"), 1);
    for (const char* entry : {"CRÉER LA PARTIE  ›", "REJOINDRE LA PARTIE  ›"})
        EXPECT_EQ(d.button(entry), nullptr) << entry << ": the entry screen's actions leave with it";
    struct Case {
        Record member;
        bool first;
        std::string word;
    };
    // A lost connection outranks the rest: the host reads "RECONNEXION…" and so does a guest still
    // marked ready. Only a connected member shows its role or readiness, and a connected host
    // reads "HÔTE" even though it is ready too.
    const Case words[] = {
        {member("Hôte", 1, true, true), true, "HÔTE"},
        {member("Hôte", 1, true, false), true, "RECONNEXION…"},
        {member("Prête", 2, true, true), false, "PRÊT"},
        {member("Lente", 2, false, true), false, "EN ATTENTE"},
        {member("Partie", 3, true, false), false, "RECONNEXION…"},
    };
    for (const auto& c : words) {
        // The second argument marks the first seat, which is the host's.
        const std::string text = FriendsLobby::seat_text(c.member, c.first);
        // Only the ending is compared, byte for byte, so the vehicle's name in front of the
        // separator stays out of this test.
        EXPECT_EQ(text.substr(text.size() - c.word.size()), c.word) << text;
        EXPECT_NE(text.find(" · "), std::string::npos);
    }
    // A request the session dropped (answered, refused or expired) leaves the screen with it.
    RoomSessionAccess::clear_requests(session);
    session.changed.emit();
    // The accept and refuse buttons found earlier belonged to the dropped request, so the old
    // pointers are not used again.
    d = draw(lobby);
    EXPECT_FALSE(d.has("Zoé souhaite rejoindre"));
    EXPECT_EQ(d.button("ACCEPTER"), nullptr);
    EXPECT_TRUE(d.button("LANCER LA PARTIE")->disabled()) << "a seat is not connected";
}

TEST(FriendsLobby, GuestsReadyButtonSaysWhatAPressWillDoOnceWelcomed) {
    struct Case {
        bool welcomed, ready;
        const char* button;  // null: none shown
    };
    const Case cases[] = {
        {true, false, "JE SUIS PRÊT"},
        {true, true, "ANNULER PRÊT"},
        // Paired but not yet admitted: no seat of its own to be ready in.
        {false, false, nullptr},
    };
    for (const Case& c : cases) {
        RoomSession session;
        session.discovery_enabled = false;
        session.active = true;
        session.phase = RoomSession::Phase::Lobby;
        RoomSessionAccess::options(session) = Record{{"participants", 3}};
        RoomSessionAccess::members(session) = Record::array({member("Hôte", 1, true, true), member("Invitée", 2, c.ready, true)});
        // The button depends on the session finding its own pid among the members. The pid comes
        // from the name's length in bytes: "Hôte" has 5 and "Invitée" 8, so the two differ.
        // Without this line no member matches and no button is shown.
        if (c.welcomed) session.local_pid = session.members()[1].value("pid", "");
        FriendsLobby lobby;
        lobby.bind(&session);
        const Drawn d = draw(lobby);
        // Either label counts as a ready button, so the null case proves that both are absent.
        EXPECT_EQ(d.button("JE SUIS PRÊT") || d.button("ANNULER PRÊT"), c.button != nullptr) << c.welcomed << c.ready;
        if (!c.button) continue;
        Button* button = d.button(c.button);
        ASSERT_NE(button, nullptr) << c.button;
        // Both wordings sit on a control of the same name, so it can be found whatever it says.
        EXPECT_EQ(button->name(), "RoomReady");
    }
}

// Each member is a pilot card whose status line names its vehicle and its state; this phone's
// own card is the local form ("TOI · "), and the state words follow the display language.
TEST(FriendsLobby, RosterCardsNameEachMemberItsVehicleAndItsStateInTheDisplayLanguage) {
    RoomSession session;
    session.discovery_enabled = false;
    session.active = true;
    session.phase = RoomSession::Phase::Lobby;
    RoomSessionAccess::options(session) = Record{{"participants", 6}};
    RoomSessionAccess::members(session) = Record::array({member("Hôte", 1, true, true), member("Moi", 2, true, true), member("Lente", 2, false, true),
                                     member("Partie", 3, true, false)});
    // A control character inside the stored name must not reach the card, which is expected to
    // read "Partie". The escape ends after 01 because the t that follows is no hexadecimal digit.
    RoomSessionAccess::members(session)[3]["name"] = "Par\x01tie";
    // "Moi" has 3 bytes, so its pid is the letter d 32 times. No other name here has that length,
    // which leaves exactly one local card.
    session.local_pid = session.members()[1].value("pid", "");
    FriendsLobby lobby;
    lobby.bind(&session);
    // Takes the card by its index at each call, since a redraw may have replaced it. A missing
    // child gives "?", so the comparison fails with a readable text instead of following a null
    // pointer.
    auto card_texts = [&](int i) {
        Node* card = lobby.roster->child(i);
        EXPECT_EQ(card->name(), "PilotCard") << i;
        auto* name = card->find_child_as<Button>("PilotName");
        auto* status = card->find_child_as<Label>("PilotStatus");
        return std::pair<std::string, std::string>{name ? name->text() : "?", status ? status->text() : "?"};
    };
    // The first member reads as host, and the local card puts "TOI" before its vehicle. The last
    // one is marked ready but not connected, and the connection decides.
    const std::pair<std::string, std::string> french[] = {
        {"Hôte", "BÉLIER · HÔTE"}, {"Moi", "TOI · GECKO · PRÊT"}, {"Lente", "GECKO · EN ATTENTE"}, {"Partie", "FUSÉE · RECONNEXION…"}};
    ASSERT_EQ(lobby.roster->child_count(), 6) << "four cards and two free seats";
    for (int i = 0; i < 4; ++i) EXPECT_EQ(card_texts(i), french[i]) << i;
    for (int i = 4; i < 6; ++i) EXPECT_EQ(lobby.roster->child(i)->name(), "FreeSeat");

    auto english = std::make_shared<EnglishTranslation>();
    translation::add(english);
    translation::set_locale("en");
    // The lobby stands outside a scene tree and no frame runs here, so the signal is what brings
    // the redraw in English.
    session.changed.emit();
    // Only the state at the end of each line is compared; the vehicle names are left open.
    const char* words[] = {"HOST", "READY", "WAITING", "RECONNECTING…"};
    for (int i = 0; i < 4; ++i) {
        const std::string status = card_texts(i).second;
        EXPECT_TRUE(status.ends_with(std::string(" · ") + words[i])) << status;
    }
    EXPECT_TRUE(card_texts(1).second.starts_with("YOU · ")) << card_texts(1).second;
    translation::set_locale("fr");
    translation::remove(english.get());
}

TEST(FriendsLobby, InvitationCopyRetryAndTheHostsRoundActions) {
    RoomSession session;
    session.discovery_enabled = false;
    FriendsLobby lobby;
    lobby.bind(&session);
    // A failed attempt offers to try again; none before any attempt.
    EXPECT_EQ(draw(lobby).button("RÉESSAYER"), nullptr);
    session.last_preparation = Record{{"host", false}, {"code", "QZ14@nothing"}, {"profile", Record::object()}};
    // begin() hands out the token of this attempt, and fail() takes it to end the same one.
    session.preparation_token = session.preparation.begin("local_guest");
    session.preparation.fail(session.preparation_token, "Connexion perdue.");
    session.changed.emit();
    ASSERT_NE(draw(lobby).button("RÉESSAYER"), nullptr);

    // In a room: the invitation goes to the clipboard, and the lobby says so.
    session.active = true;
    // From here the session is active, which removes the retry button even though the failed
    // attempt is still recorded.
    session.is_host = true;
    session.phase = RoomSession::Phase::Lobby;
    session.invitation = "QZ14@127.0.0.1:28909#key";
    RoomSessionAccess::members(session) = Record::array({member("Hôte", 1, true, true)});
    session.changed.emit();
    Drawn d = draw(lobby);
    EXPECT_EQ(d.button("RÉESSAYER"), nullptr) << "only outside a room";
    ASSERT_NE(d.button("COPIER L’INVITATION"), nullptr);
    // Emits the signal directly, so the press needs neither a laid-out button nor a pointer event.
    // The button is still valid, as nothing was redrawn since d was collected.
    d.button("COPIER L’INVITATION")->pressed.emit();
    EXPECT_EQ(clipboard::get_text(), "QZ14@127.0.0.1:28909#key");
    EXPECT_EQ(session.status, "Invitation copiée. Envoie-la à tes amis.");
    // The text is checked in the session and on the label, so a status that was set but never
    // drawn would be noticed.
    EXPECT_EQ(lobby.status_line->text(), "Invitation copiée. Envoie-la à tes amis.");
    EXPECT_EQ(d.button("RETOUR AU SALON"), nullptr) << "no match runs";

    // A paused match on the host: resume for everyone, or take everyone back to the room.
    session.in_match = true;
    session.phase = RoomSession::Phase::Racing;
    // Resuming for everyone is offered for a pause during the race; with the pause lifted and the
    // round loading, neither this button nor the way back to the room is shown.
    session.paused = true;
    session.changed.emit();
    d = draw(lobby);
    EXPECT_EQ(d.button("COPIER L’INVITATION"), nullptr) << "not while a match runs";
    EXPECT_NE(d.button("REPRENDRE POUR TOUS"), nullptr);
    EXPECT_NE(d.button("RETOUR AU SALON"), nullptr);
    session.phase = RoomSession::Phase::Loading;
    session.paused = false;
    session.changed.emit();
    d = draw(lobby);
    EXPECT_EQ(d.button("REPRENDRE POUR TOUS"), nullptr);
    EXPECT_EQ(d.button("RETOUR AU SALON"), nullptr) << "not while the round loads";
    session.active = false;
}

// Compares node addresses to tell a kept card from a rebuilt one: the same pointer means the
// redraw left the row or card alone. Needless rebuilding would replace controls the player may be
// using.
TEST(FriendsLobby, RosterAndRequestsAreRebuiltOnlyWhenTheirKeyChangesAndTheLocalHostMeetsRequestsFirst) {
    RoomSession session;
    session.discovery_enabled = false;
    session.active = true;
    session.is_host = true;
    session.phase = RoomSession::Phase::Lobby;
    RoomSessionAccess::options(session) = Record{{"participants", 5}};
    RoomSessionAccess::members(session) = Record::array({member("Hôte", 1, true, true), member("Ami", 2, false, true)});
    FriendsLobby lobby;
    lobby.bind(&session);
    ASSERT_EQ(lobby.roster->columns, 3);
    const std::string options = lobby.options_line->text();
    // The count is members over participants, here 2 of 5. Only the ending is compared, as the
    // text before it describes the options.
    EXPECT_EQ(options.substr(options.size() - std::string(" · 2/5 joueurs").size()), " · 2/5 joueurs") << options;
    ASSERT_EQ(lobby.roster->child_count(), 5) << "two members and three free seats";
    Node* first_card = lobby.roster->child(0);
    EXPECT_FALSE(lobby.request_scroll->is_visible()) << "no request: the local list stays hidden";

    // A redraw that changes nothing the roster shows keeps its cards.
    session.status = "Quelque chose d’autre";
    session.changed.emit();
    EXPECT_EQ(lobby.roster->child(0), first_card);

    // Each request count gives the local list its height; the rows stand right under the options line.
    const float heights[] = {60.0f, 120.0f, 180.0f, 180.0f};
    // A request adds 60 px up to a limit of 180: three requests fill it and the fourth leaves the
    // height unchanged, though the list then has four rows to scroll through.
    for (int n = 1; n <= 4; ++n) {
        RoomSessionAccess::request(session, std::to_string(n), Record{{"name", "Zoé" + std::to_string(n)}});
        session.changed.emit();
        EXPECT_TRUE(lobby.request_scroll->is_visible()) << n;
        EXPECT_EQ(lobby.request_scroll->custom_minimum_size().y, heights[n - 1]) << n;
        EXPECT_EQ(lobby.request_scroll->index_in_parent(), lobby.options_line->index_in_parent() + 1);
        EXPECT_EQ(lobby.request_list->child_count(), n);
    }
    // Taken once all four requests are in. The next signal brings no new request, so this row has
    // to survive it.
    Node* first_row = lobby.request_list->child(0);
    session.changed.emit();
    EXPECT_EQ(lobby.request_list->child(0), first_row) << "the same pending set keeps its rows";
    EXPECT_EQ(lobby.roster->child(0), first_card);
    EXPECT_TRUE(draw(lobby).has("Zoé1 souhaite rejoindre"));

    // A guest never sees the requests.
    session.is_host = false;
    session.changed.emit();
    EXPECT_FALSE(lobby.request_scroll->is_visible());
    // Host again for the checks that follow; the next emitted signal makes the lobby take it up.
    session.is_host = true;

    // Whatever the roster shows changes its cards: members, in-match flag, seats, language.
    const std::function<void()> changes[] = {
        [&] { RoomSessionAccess::members(session)[1]["ready"] = true; },
        [&] { session.in_match = !session.in_match; },
        [&] { RoomSessionAccess::options(session)["participants"] = 6; },
        [&] { translation::set_locale(translation::locale() == "en" ? "fr" : "en"); },
    };
    // The changes add up, as none is undone. Each one alone must give a new first card, even when,
    // like the ready flag of the second member, it does not concern that card.
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        Node* before = lobby.roster->child(0);
        changes[i]();
        session.changed.emit();
        EXPECT_NE(lobby.roster->child(0), before) << i;
    }
    translation::set_locale("fr");
    // The third change raised the seats to 6, so two members are followed by four free seats.
    EXPECT_EQ(lobby.roster->child_count(), 6);
    // An empty record stands for a room whose options have not arrived, and the line shows a
    // waiting text instead of a count.
    RoomSessionAccess::options(session) = Record::object();
    session.changed.emit();
    EXPECT_EQ(lobby.options_line->text(), "Connexion…") << "no options heard yet";

    // In the other modes the list follows the roster, always shown, at least three rows high.
    lobby.mode = "room";
    // With no request left, the default mode would hide the list; here it stays, empty, at the
    // height of three rows of 60 px.
    RoomSessionAccess::clear_requests(session);
    session.changed.emit();
    EXPECT_TRUE(lobby.request_scroll->is_visible());
    EXPECT_EQ(lobby.request_scroll->index_in_parent(), lobby.roster->index_in_parent() + 1);
    EXPECT_EQ(lobby.request_scroll->custom_minimum_size().y, 180.0f);
    EXPECT_EQ(lobby.request_list->child_count(), 0);
}

// The preparation column stands beside the room column until the checklist is complete; its step
// list speaks the display language and keeps still for a pilot who turned motion off. A language
// change redraws the lobby once, at the end of its frame.
TEST(FriendsLobby, PreparationColumnFollowsTheChecklistAndTheDisplaySettings) {
    // A real tree and window are used because the redraw after a language change waits for a
    // frame, and is_visible_in_tree() depends on the parents.
    SceneTree tree;
    UiHarness ui{tree, {1280, 720}};
    auto* root = tree.root()->emplace_child<Control>("Root");
    root->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    RoomSession session;
    session.discovery_enabled = false;
    session.active = true;
    session.is_host = true;
    session.phase = RoomSession::Phase::Lobby;
    RoomSessionAccess::options(session) = Record{{"participants", 3}};
    RoomSessionAccess::members(session) = Record::array({member("Hôte", 1, true, true)});
    FriendsLobby* lobby = root->add(std::make_unique<FriendsLobby>());
    bool motion = true;
    // The lobby asks this function and keeps no copy of the answer, so flipping the captured
    // variable takes effect at the next redraw. It is set before bind(), which makes the first
    // drawing.
    lobby->motion = [&] { return motion; };
    lobby->bind(&session);
    const std::int64_t token = session.preparation.begin("local_host");
    session.changed.emit();
    ui.frame();
    ASSERT_TRUE(lobby->preparation_column->is_visible_in_tree());
    // The step list reads the session's own preparation object, so changes to it are seen without
    // passing them on.
    ASSERT_EQ(lobby->step_list->model, &session.preparation);
    ASSERT_FALSE(lobby->step_list->rows.empty());
    EXPECT_FALSE(lobby->step_list->reduced_motion);

    motion = false;
    session.changed.emit();
    EXPECT_TRUE(lobby->step_list->reduced_motion);
    for (const PrepStepList::Row& row : lobby->step_list->rows) EXPECT_FALSE(row.icon->is_processing()) << "no spinner turns";

    auto english = std::make_shared<EnglishTranslation>();
    translation::add(english);
    translation::set_locale("en");
    // The card is taken after the language change but before the frame. It is therefore still the
    // French one, and its replacement shows that the redraw came with the frame.
    Node* card = lobby->roster->child(0);
    EXPECT_EQ(lobby->step_list->language, "fr") << "nothing is redrawn within the change";
    ui.frame();
    EXPECT_EQ(lobby->step_list->language, "en");
    EXPECT_NE(lobby->roster->child(0), card) << "the roster speaks the new language";
    card = lobby->roster->child(0);
    // A second frame without another change must not build the cards again; a redraw request left
    // standing would show up here as a new pointer.
    ui.frame();
    EXPECT_EQ(lobby->roster->child(0), card) << "one redraw per change";
    // The session writes its details in French; they read in English too.
    session.preparation.set_detail(token, "room", "En attente du lancement par l’hôte.");
    // Refreshes the step list alone, without a signal from the session, and the new detail is
    // translated as it is drawn.
    lobby->step_list->refresh();
    EXPECT_EQ(lobby->step_list->rows[0].detail->text(), "Waiting for the host to start.");
    translation::set_locale("fr");
    translation::remove(english.get());
    // This redraw is deferred as well, so the return to French needs its frame before the list
    // reports it.
    ui.frame();
    EXPECT_EQ(lobby->step_list->language, "fr");

    // Completes each step with the token of the running attempt; the column is hidden only when
    // the checklist has nothing open.
    for (const Record& row : session.preparation.rows()) session.preparation.complete(token, row.value("id", ""));
    // The round is under way (a lobby phase would take the start steps back for a lone host).
    session.phase = RoomSession::Phase::Racing;
    session.in_match = true;
    session.changed.emit();
    EXPECT_FALSE(lobby->preparation_column->is_visible());
}

// A host whose LANCER LA PARTIE is disabled reads why beside it; once the room can start, the
// reason goes and the button works.
TEST(FriendsLobby, ADisabledStartSaysWhatItWaitsFor) {
    struct Row {
        const char* what;
        Record members;
        std::string reason;  // "" : the start is enabled, no reason shown
    };
    // Each row leaves a single obstacle. The reconnecting guest is ready, so only its connection
    // blocks the start; the unready guest is connected, so only its readiness does. A host alone
    // lacks a friend, although ready and connected itself.
    const std::vector<Row> rows = {
        {"alone", Record::array({member("Hôte", 1, true, true)}), RoomSession::START_NEEDS_FRIEND},
        {"a guest reconnecting", Record::array({member("Hôte", 1, true, true), member("Lente", 2, true, false)}),
         RoomSession::START_NEEDS_RECONNECT},
        {"a guest not ready", Record::array({member("Hôte", 1, true, true), member("Lente", 2, false, true)}),
         RoomSession::START_NEEDS_READY},
        {"everyone ready", Record::array({member("Hôte", 1, true, true), member("Prête", 2, true, true)}), ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RoomSession session;
        session.active = true;
        session.is_host = true;
        session.phase = RoomSession::Phase::Lobby;
        RoomSessionAccess::options(session) = Record{{"participants", 4}};
        RoomSessionAccess::members(session) = row.members;
        FriendsLobby lobby;
        lobby.bind(&session);
        const Drawn d = draw(lobby);
        ASSERT_NE(d.button("LANCER LA PARTIE"), nullptr);
        EXPECT_EQ(d.button("LANCER LA PARTIE")->disabled(), !row.reason.empty());
        // Asks the session as well as the button, so the two cannot disagree about whether the
        // room may start.
        EXPECT_EQ(session.start_blocker(), row.reason);
        if (!row.reason.empty()) {
            EXPECT_TRUE(d.has(row.reason));
        }
        // The reasons that do not apply must be absent. In the last row that means all three,
        // because its reason is empty.
        for (const char* reason : {RoomSession::START_NEEDS_FRIEND, RoomSession::START_NEEDS_RECONNECT, RoomSession::START_NEEDS_READY}) {
            if (row.reason != reason) {
                EXPECT_FALSE(d.has(reason)) << reason;
            }
        }
    }
    // A guest never sees the host's reason.
    RoomSession guest;
    guest.active = true;
    guest.phase = RoomSession::Phase::Lobby;
    // One member alone would give a host the reason about a missing friend. The same room without
    // is_host gives an empty text, and the session is asked directly, with no lobby bound.
    RoomSessionAccess::members(guest) = Record::array({member("Hôte", 1, true, true)});
    EXPECT_EQ(guest.start_blocker(), "");
}
