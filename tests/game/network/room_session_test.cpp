// Two phones of one room in one process, each a headless King scene with its room session, over
// the real secure link on loopback. Time is a fake clock advanced one fixed step per iteration,
// so the silence limits run without waiting; every loop is also bounded in real time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <map>
#include <memory>
#include <thread>

#include "game/round/king_round_probe.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/files.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "game/lan/lan_access.hpp"
#include "game/lan/lan_discovery.hpp"
#include "game/lan/lan_link.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/line_edit.hpp"
#include "game/lan/room_transport.hpp"
#include "game/menu/friends_lobby.hpp"
#include "game/network/room_results.hpp"
#include "game/network/room_session.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "game/hud/king_hud.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/preparation_views.hpp"
#include "game/presentation/king_presentation.hpp"
#include "game/room/protocol.hpp"
#include "game/progression/achievements.hpp"
#include "game/progression/profiles.hpp"
#include "game/round/king_snapshot.hpp"
#include "game/scene/game_shell.hpp"
#include "game/services/online_requirement.hpp"
#include "support/gl_test.hpp"
#include "support/temp_dir.hpp"
#include "game/localization/english_screens_support.hpp"
#include "engine/ui/ui_runtime.hpp"
#include "support/udp_relay.hpp"
#include "game/network/room_phones_support.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

using namespace velkstra::game::test_support_room;

class RoomSessionTest : public ::testing::Test, protected RoomPhones {
protected:
    void SetUp() override { online_requirement::reset(); }
};

}  // namespace

// What the room's host sends of a King round, as its guest receives it: the form of each message
// (its fields, a snapshot's state fields), the go and the full snapshot it comes with, realtime
// snapshots and race_aux records in the ordinary form, and the result the host itself kept.
TEST_F(RoomSessionTest, TheKingHostsMessagesKeepTheirForm) {
    race();
    run(3, [] { return false; });
    KingRoundProbe::score(host.scene->round()).time = host.scene->round().round_score().duration - 0.5;
    ASSERT_TRUE(run(25, [&] { return guest.session->phase_text() == "result"; })) << guest.session->phase_text();
    auto keys = [](const Record& r) {
        std::vector<std::string> out;
        for (auto it = r.begin(); it != r.end(); ++it) out.push_back(it.key());
        std::sort(out.begin(), out.end());  // the guest's schema gate rebuilds each record
        return out;
    };
    using Keys = std::vector<std::string>;
    std::map<std::string, std::vector<Record>> got;
    for (const Record& m : guest.received) got[m.value("type", "")].push_back(m);
    ASSERT_EQ(got["go"].size(), 1u);
    EXPECT_EQ(records::canonical_json(got["go"][0]), records::canonical_json(Record{{"type", "go"}, {"epoch", 1}, {"paused", false}}));
    ASSERT_GT(got["snapshot"].size(), 30u);
    const Record& full = got["snapshot"][0];
    EXPECT_EQ(keys(full), (Keys{"audio_events", "corrections", "epoch", "hold_states", "state", "tick", "type"}));
    EXPECT_TRUE(full["state"].contains("match")) << "the snapshot after the go is the full one";
    const Keys realtime{"corrections", "epoch", "hold_states", "state", "tick", "type"};
    for (std::size_t i = 1; i < got["snapshot"].size(); ++i) {
        EXPECT_EQ(keys(got["snapshot"][i]), realtime) << i;
        EXPECT_FALSE(got["snapshot"][i]["state"].contains("match")) << i;
        EXPECT_FALSE(got["snapshot"][i].contains("packed")) << "the room keeps the ordinary form";
    }
    ASSERT_GT(got["race_aux"].size(), 5u);
    for (const Record& aux : got["race_aux"]) EXPECT_EQ(keys(aux), (Keys{"audio_events", "epoch", "events", "match", "tick", "type"}));
    ASSERT_FALSE(got["result"].empty());
    EXPECT_EQ(keys(got["result"][0]), (Keys{"epoch", "id", "match", "names", "snapshot", "type"}));
    EXPECT_EQ(got["result"][0]["id"], host.session->session_id + ":1");
    const Record kept = room_results::read((data / "host_results.json").string());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]["names"], got["result"][0]["names"]);
    ASSERT_EQ(got["begin"].size(), 1u);
    EXPECT_EQ(keys(got["begin"][0]), (Keys{"epoch", "match", "options", "players", "session", "type"}));
}

TEST_F(RoomSessionTest, KingRoundFromPairingToResultsOnBothPhones) {
    profiles::reset_state();
    ASSERT_TRUE(ok(profiles::prepare_installation()));
    const std::string host_pilot = profiles::create("Hôte");
    const std::string guest_pilot = profiles::create("Invitée");
    race();
    host.session->reward_profile_id = host_pilot;
    guest.session->reward_profile_id = guest_pilot;
    EXPECT_EQ(host.session->epoch, 1);
    EXPECT_EQ(guest.session->epoch, 1);
    EXPECT_EQ(guest.session->session_id, host.session->session_id);
    // The guest draws the host's snapshots and never steps its own match.
    ASSERT_TRUE(run(8, [&] { return guest.scene->round().match_info().phase == MatchPhase::Racing && guest.session->king_mirror().replica().rendered_count > 30; }));
    // The go closed its menu so its player drives, yet its round engine stays still: every car
    // frozen, colliding with nothing, no racing step taken.
    EXPECT_TRUE(guest.scene->round().is_room_guest());
    EXPECT_FALSE(guest.scene->round().menu_open());
    // Its step count is the one of the host's snapshot it drew (which one depends on how the
    // packets fell), never a count of its own running ahead of the host's.
    EXPECT_LE(guest.scene->round().frames(), host.scene->round().frames());
    for (RigidBody3D* car : guest.scene->round().competitors()) {
        EXPECT_TRUE(car->is_freeze_enabled()) << car->name();
        EXPECT_EQ(car->collision_layer(), 0u) << car->name();
        EXPECT_EQ(car->collision_mask(), 0u) << car->name();
    }
    // Its controls drive its car (slot 1) on the host.
    RigidBody3D* remote_car = host.scene->round().competitors().at(1);
    const Vector3 start = remote_car->global_position();
    guest.controls.drive.gas = true;
    ASSERT_TRUE(run(4, [&] { return (remote_car->global_position() - start).length() > 8.0f; }));
    ASSERT_TRUE(host.session->king_authority().holds_input(guest.session->local_pid));
    // The guest's mirror of that car follows the host's within a few ticks.
    const Vector3 mirrored = guest.scene->round().competitors().at(1)->global_position();
    EXPECT_LT((mirrored - remote_car->global_position()).length(), 3.0f);

    // The round's clock jumps to its last second; the host's own round engine ends it.
    KingRoundProbe::score(host.scene->round()).time = host.scene->round().round_score().duration - 0.5;
    ASSERT_TRUE(run(25, [&] { return host.session->phase_text() == "result" && guest.session->phase_text() == "result"; }))
        << host.session->phase_text() << " / " << guest.session->phase_text();
    EXPECT_EQ(guest.session->result_epoch, 1);
    const Record host_results = room_results::read((data / "host_results.json").string());
    const Record guest_results = room_results::read((data / "guest_results.json").string());
    ASSERT_EQ(host_results.size(), 1u);
    ASSERT_EQ(guest_results.size(), 1u);
    EXPECT_EQ(host_results[0]["id"], host.session->session_id + ":1");
    EXPECT_EQ(host_results[0]["names"], guest_results[0]["names"]);
    const Record names = host_results[0]["names"];
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "Hôte");
    EXPECT_EQ(names[1], "Invitée X");
    EXPECT_EQ(names[2].get<std::string>().rfind("[BOT] ", 0), 0u);
    // Both scenes name their seats as the room does (their HUDs and results read these), not
    // with a bot draw of their own in which the guest would be a bot.
    const std::vector<std::string> seats = names.get<std::vector<std::string>>();
    EXPECT_EQ(host.scene->round().driver_names(), seats);
    EXPECT_EQ(guest.scene->round().driver_names(), seats);
    // Each phone credited the round once to its own pilot and seat, as a local round; no solo
    // round was credited.
    const std::string id = host.session->session_id + ":1";
    for (const auto& [pilot, other] : {std::pair{host_pilot, guest_pilot}, std::pair{guest_pilot, host_pilot}}) {
        const Record events = achievements::data(pilot)["local_events"];
        ASSERT_TRUE(events.is_object()) << pilot;
        ASSERT_EQ(events.size(), 1u) << events.dump();
        ASSERT_TRUE(events.contains(id)) << events.dump();
        EXPECT_EQ(events[id]["source"], "local");
        EXPECT_EQ(events[id]["payload"]["_career"]["session_id"], id) << "a match's rounds share its first epoch";
        EXPECT_EQ(events[id]["payload"]["_career"]["context"]["humans"], 2);
        (void)other;
    }
    EXPECT_EQ(achievements::data(guest_pilot)["local_events"][id]["payload"]["vehicle"], 2) << "the guest's own car";
    EXPECT_EQ(achievements::data(host_pilot)["local_events"][id]["payload"]["vehicle"], 1);
    profiles::reset_state();
    EXPECT_TRUE(host.exits.empty());
    EXPECT_TRUE(guest.exits.empty());
}

TEST_F(RoomSessionTest, ReturnToTheRoomWritesAnExitOnlyOnTheLeavingPhone) {
    race();
    host.session->reward_profile_id = "hostpilot";
    guest.session->reward_profile_id = "guestpilot";
    host.session->return_to_lobby();
    ASSERT_TRUE(run(5, [&] { return guest.session->phase_text() == "lobby"; }));
    ASSERT_EQ(host.exits.size(), 1u);
    EXPECT_EQ(host.exits[0], "exit:" + host.session->session_id + ":1:hostpilot");
    EXPECT_TRUE(guest.exits.empty()) << "a guest that only heard the host's return writes nothing";
    EXPECT_EQ(guest.session->status, "Retour au salon.");
    EXPECT_FALSE(guest.session->in_match);
    EXPECT_FALSE(guest.scene->round().is_room_guest()) << "back in the room, the scene is its own again";
    EXPECT_FALSE(guest.session->members()[1].value("ready", true)) << "everyone confirms again";
}

TEST_F(RoomSessionTest, GuestLeavingMidRoundEndsItForEveryoneWithItsName) {
    race();
    guest.session->reward_profile_id = "guestpilot";
    guest.session->leave();
    EXPECT_EQ(guest.exits.size(), 1u) << "the leaving player's own phone writes its exit";
    ASSERT_TRUE(run(3, [&] { return host.session->members().size() == 1; }, {&host}));
    EXPECT_EQ(host.session->phase_text(), "lobby");
    EXPECT_EQ(host.session->status, "Invitée X a quitté la partie.");
    EXPECT_TRUE(host.exits.empty());
}

TEST_F(RoomSessionTest, SilentGuestIsShownReconnectingThenRemovedAbortingTheRound) {
    race();
    // The guest's phone stops answering; only the host runs.
    ASSERT_TRUE(run(5, [&] { return !host.session->members()[1].value("connected", true); }, {&host}));
    EXPECT_EQ(host.session->phase_text(), "racing") << "a link down for a moment keeps the round";
    ASSERT_TRUE(run(15, [&] { return host.session->members().size() == 1; }, {&host}));
    EXPECT_EQ(host.session->phase_text(), "lobby");
    EXPECT_FALSE(host.session->in_match);
    EXPECT_EQ(host.session->status, "Invitée X n’a pas pu se reconnecter. Manche interrompue, sans nouveau résultat.");
}

// A guest's link going down keeps its seat, but not what the link vouched for: its ready flag
// and its loaded mark go, its stored input with them, and the room says who is reconnecting.
// Back on its seat, the guest loads the round again.
TEST_F(RoomSessionTest, ADroppedGuestLosesItsReadyAndLoadedMarksUntilItIsBack) {
    race();
    const std::string pid = guest.session->local_pid;
    const std::string link = host.session->host().link_of(pid);
    ASSERT_TRUE(host.session->seat_presence().loaded(pid));
    ASSERT_TRUE(host.session->members()[1].value("ready", false));
    ASSERT_TRUE(run(5, [&] { return !host.session->members()[1].value("connected", true); }, {&host}));
    EXPECT_FALSE(host.session->transport->is_authenticated(link)) << "the silent link is dropped, so the guest resumes";
    EXPECT_FALSE(host.session->members()[1].value("ready", true));
    EXPECT_FALSE(host.session->seat_presence().loaded(pid));
    EXPECT_FALSE(host.session->king_authority().holds_input(pid));
    EXPECT_EQ(host.session->status, "Invitée X se reconnecte…");
    EXPECT_EQ(host.session->members().size(), 2u) << "the seat stays";
    EXPECT_FALSE(host.session->can_start());

    ASSERT_TRUE(run(15, [&] { return host.session->members()[1].value("connected", false) && host.session->seat_presence().loaded(pid); }))
        << guest.session->status;
    EXPECT_EQ(guest.session->local_pid, pid);
}

TEST_F(RoomSessionTest, GuestRetakesItsSeatWithItsResumeKey) {
    race();
    const std::string pid = guest.session->local_pid;
    const std::string key = guest.session->guest().resume_key();
    host.session->transport->disconnect_peer(host.session->host().link_of(pid));
    ASSERT_TRUE(run(5, [&] { return guest.session->reconnecting(); }));
    EXPECT_EQ(guest.session->status, "Reconnexion en cours… (15 s maximum)");
    // The frozen race says why on its recovery line while the window runs.
    const auto notice = [&] {
        const Record line = guest.scene->round().get_meta(KingSnapshot::NETWORK_NOTICE_META, Record(""));
        return line.is_string() ? line.get<std::string>() : std::string();
    };
    run(0.1, [] { return false; }, {&guest});
    EXPECT_EQ(notice(), KingGuestReplica::STALL_LINE);
    ASSERT_TRUE(run(12, [&] { return !guest.session->reconnecting() && guest.session->phase_text() == "racing" &&
                                      host.session->members()[1].value("connected", false); }))
        << guest.session->status;
    ASSERT_TRUE(run(3, [&] { return notice().empty(); })) << "drawing again once snapshots flow";
    EXPECT_EQ(guest.session->local_pid, pid);
    EXPECT_EQ(guest.session->guest().resume_key(), key);
    EXPECT_EQ(host.session->members().size(), 2u) << "the same seat, not a new one";
    EXPECT_EQ(host.session->epoch, guest.session->epoch);
}

TEST_F(RoomSessionTest, AnotherBuildIsRejectedWithTheUpdateCode) {
    host.session->create_room(profile("Hôte"), settings(), "127.0.0.1", 0);
    guest.session->build_tag = "qz-lan-modes-v13-torvane-app-1";
    guest.session->join_room(host.session->invitation, profile("Vieux"));
    ASSERT_TRUE(run(10, [&] { return !guest.session->active; }));
    EXPECT_TRUE(host.session->host().requests().empty());
    Record reject;
    for (const auto& m : guest.received)
        if (m.value("type", "") == "reject") reject = m;
    ASSERT_TRUE(reject.is_object());
    EXPECT_EQ(reject["code"], "build_update_required");
    EXPECT_EQ(reject["reason"], online_requirement::notice());
    EXPECT_EQ(guest.session->status, online_requirement::notice());
}

TEST_F(RoomSessionTest, UnansweredJoinRequestExpires) {
    host.session->create_room(profile("Hôte"), settings(), "127.0.0.1", 0);
    guest.session->join_room(host.session->invitation, profile("Patient"));
    ASSERT_TRUE(run(10, [&] { return !pending_peer().empty(); }));
    ASSERT_TRUE(run(33, [&] { return !guest.session->active; }));
    EXPECT_TRUE(host.session->host().requests().empty());
    // The host's refusal, or the link's own limit on a pairing nobody admitted, whichever
    // comes first at 30 s.
    EXPECT_TRUE(guest.session->status == "La demande a expiré. Réessaie." || guest.session->status == "L’hôte est déconnecté.")
        << guest.session->status;
}

// A host that stops answering while a guest joins: the guest's secure link gives up after its
// time, and the session leaves from inside that failure. The link that failed must outlive its
// own call (freed under it, the guest crashed on most runs; the sanitizer pass sees any such
// use), and the guest phone goes on running with the reason shown.
TEST_F(RoomSessionTest, JoinFailsCleanlyWhenTheHostStopsAnswering) {
    host.session->create_room(profile("Hôte"), settings(), "127.0.0.1", 0);
    ASSERT_EQ(host.session->phase_text(), "lobby") << host.session->status;
    const std::uint16_t host_port = host.session->transport->link()->port();
    const struct {
        const char* what;
        std::size_t answers;  // the host's datagrams that reach the guest before it goes silent
    } cases[] = {
        {"silent from the start", 0},
        {"silent after the cookie", 1},
        {"silent in the middle of its handshake flight", 2},
        {"silent before its last handshake flight", 3},
    };
    for (const auto& c : cases) {
        test_support::UdpRelay relay(host_port);
        relay.answers = c.answers;
        const std::string code = host.session->transport->local_invitation("127.0.0.1:" + std::to_string(relay.port()));
        guest.session->join_room(code, profile("Invitée"));
        ASSERT_TRUE(guest.session->active) << c.what;
        EXPECT_TRUE(run(12, [&] {
            relay.pump();
            return !guest.session->active;
        })) << c.what;
        EXPECT_EQ(guest.session->status, "Connexion sécurisée impossible. Vérifie le réseau et l’invitation.") << c.what;
        EXPECT_EQ(guest.session->transport->link(), nullptr) << c.what;
        EXPECT_FALSE(run(0.5, [] { return false; })) << "the guest phone keeps running";
        EXPECT_EQ(host.session->phase_text(), "lobby") << "the host's room stays open";
    }
}

TEST_F(RoomSessionTest, EntryGates) {
    // A room while one is open does nothing; a vehicle the mode refuses opens none.
    host.session->create_room(profile("Titan", 10), settings(), "127.0.0.1", 0);
    EXPECT_FALSE(host.session->active);
    EXPECT_EQ(host.session->status, "Titan indisponible dans King : choisis une autre voiture ou joue à Coliséeum.");
    guest.session->join_room("QZ14@nonsense", profile("X"));
    EXPECT_FALSE(guest.session->active);
    EXPECT_EQ(guest.session->status, "Invitation invalide ou expirée. Demande une nouvelle invitation à l’hôte.");
    host.session->create_room(profile("Hôte"), settings(), "127.0.0.1", 0);
    const std::string id = host.session->session_id;
    host.session->create_room(profile("Autre"), settings(), "127.0.0.1", 0);
    EXPECT_EQ(host.session->session_id, id);
    host.session->leave();
    EXPECT_EQ(host.session->phase_text(), "closed");
    EXPECT_TRUE(host.session->last_preparation.empty()) << "leaving by choice offers no retry";
}

TEST_F(RoomSessionTest, TheGuestsMenuGetsItsOwnPilotBackAfterTheRoomsRound) {
    // A room's King round runs the scene with the host's profile on every phone; the menu its
    // end opens (the home page's name, the garage's car) must be the guest's own again.
    Record own = guest.scene->round().active_profile();
    own["name"] = "Invitée";
    guest.scene->round().configure_profile(own);
    std::vector<std::string> menus;
    guest.scene->round().menu_presented.connect([&] { menus.push_back(guest.scene->round().active_profile().value("name", "")); });
    race();
    ASSERT_EQ(guest.scene->round().active_profile().value("name", ""), "Hôte") << "the room's round, run as the host's";

    // The host takes everyone back to the room, then, in the next round, closes it.
    host.session->return_to_lobby();
    ASSERT_TRUE(run(3, [&] { return guest.session->phase_text() == "lobby"; }));
    EXPECT_EQ(menus, std::vector<std::string>{"Invitée"});
    guest.session->ready(true);
    ASSERT_TRUE(run(5, [&] { return host.session->can_start(); }));
    host.session->start_match();
    ASSERT_TRUE(run(10, [&] { return guest.session->phase_text() == "racing"; }));
    host.session->leave();
    ASSERT_TRUE(run(3, [&] { return !guest.session->active; }));
    EXPECT_EQ(guest.session->status, "L’hôte a fermé le salon.");
    EXPECT_EQ(menus, (std::vector<std::string>{"Invitée", "Invitée"}));
    EXPECT_EQ(guest.scene->round().active_profile().value("name", ""), "Invitée");
}

TEST_F(RoomSessionTest, ChangedPilotClosesTheRoomAtTheNextFrame) {
    std::uint64_t revision = 7;
    lan_access::Override changing{[] { return true; }, [&] { return revision; }};
    host.session->create_room(profile("Hôte"), settings(), "127.0.0.1", 0);
    ASSERT_TRUE(host.session->active);
    revision = 8;
    run(0.1, [] { return false; }, {&host});
    EXPECT_FALSE(host.session->active);
    EXPECT_EQ(host.session->status, "Le multijoueur local est fermé pour ce profil.");
    EXPECT_TRUE(host.session->last_preparation.empty()) << "no retry after the pilot changed";
}

// However a LAN room ends on a phone, that phone's lobby is told to forget the join and the
// invitation that named it; a phone whose room goes on is told nothing.
TEST_F(RoomSessionTest, EveryEndOfALanRoomTellsThatPhonesLobbyToForgetItsInvitation) {
    int host_told = 0, guest_told = 0;
    host.session->clear_lan_invitation = [&] { ++host_told; };
    guest.session->clear_lan_invitation = [&] { ++guest_told; };

    // The guest leaves: its room is over, the host's goes on.
    pair();
    guest.session->leave();
    EXPECT_EQ(guest_told, 1);
    ASSERT_TRUE(run(3, [&] { return host.session->members().size() == 1; }, {&host}));
    EXPECT_EQ(host_told, 0);

    // The guest is dropped: silent until the host removed it, it cannot get its seat back.
    pair();
    ASSERT_TRUE(run(17, [&] { return host.session->members().size() == 1; }, {&host}));
    ASSERT_TRUE(run(40, [&] { return !guest.session->active; })) << guest.session->status;
    EXPECT_EQ(guest_told, 2) << guest.session->status;
    EXPECT_EQ(host_told, 0);

    // The host closes the room: both phones.
    pair();
    host.session->leave();
    EXPECT_EQ(host_told, 1);
    ASSERT_TRUE(run(3, [&] { return !guest.session->active; }));
    EXPECT_EQ(guest.session->status, "L’hôte a fermé le salon.");
    EXPECT_EQ(guest_told, 3);
}

// On the program's own menu: the invitation a guest pasted to join is gone from its lobby once
// the host closed that room, and the join button it enabled with it.
TEST_F(RoomSessionTest, AClosedRoomLeavesNoInvitationOfferedInTheGuestsLobby) {
    Phone shown(data / "shown_results.json", "shownpilot", true);
    FriendsLobby* lobby = shown.scene->lobby;
    ASSERT_NE(lobby, nullptr);
    host.session->create_room(profile("Hôte"), settings(), "127.0.0.1", 0);
    ASSERT_EQ(host.session->phase_text(), "lobby") << host.session->status;
    lobby->open("local");
    lobby->invitation_field->set_text(host.session->invitation);
    lobby->invitation_field->text_changed.emit(host.session->invitation);
    ASSERT_FALSE(lobby->join_button->disabled());
    lobby->join_button->pressed.emit();
    ASSERT_FALSE(lobby->pending_local_room.empty()) << "the join waits on its vehicle step";
    lobby->finish_join();
    ASSERT_TRUE(shown.session->active) << shown.session->status;
    ASSERT_TRUE(run(10, [&] { return !pending_peer().empty(); }, {&host, &shown})) << shown.session->status;
    host.session->admit(pending_peer());
    ASSERT_TRUE(run(10, [&] { return shown.session->phase_text() == "lobby"; }, {&host, &shown}));

    host.session->leave();
    ASSERT_TRUE(run(3, [&] { return !shown.session->active; }, {&host, &shown}));
    EXPECT_EQ(shown.session->status, "L’hôte a fermé le salon.");
    EXPECT_TRUE(lobby->is_visible()) << "the lobby says why the room ended";
    EXPECT_EQ(lobby->invitation_field->text(), "");
    EXPECT_TRUE(lobby->join_button->disabled());
    EXPECT_TRUE(lobby->pending_local_room.empty());
}

// The menu's way into the lobby: a join that failed shows its outcome with the retry button
// until the player goes back; choosing local play again opens the room list, not that outcome,
// with the menu's current profile offered.
TEST_F(RoomSessionTest, AfterAFailedJoinLocalPlayOpensTheRoomListAgain) {
    Phone shown(data / "shown_results.json", "shownpilot", true);
    FriendsLobby* lobby = shown.scene->lobby;
    ASSERT_NE(lobby, nullptr);
    ASSERT_NE(lobby->garage, nullptr);
    host.session->create_room(profile("Hôte"), settings(), "127.0.0.1", 0);
    ASSERT_EQ(host.session->phase_text(), "lobby") << host.session->status;
    test_support::UdpRelay relay(host.session->transport->link()->port());
    relay.answers = 0;  // the host never answers
    shown.session->join_room(host.session->transport->local_invitation("127.0.0.1:" + std::to_string(relay.port())),
                             profile("Invitée"));
    ASSERT_TRUE(run(12, [&] {
        relay.pump();
        return !shown.session->active;
    }, {&host, &shown}));
    ASSERT_TRUE(lobby->is_visible());
    EXPECT_TRUE(lobby->room_view->is_visible()) << "the failed attempt's outcome";
    EXPECT_TRUE(lobby->retry_button->is_visible());

    lobby->back_button->pressed.emit();
    EXPECT_FALSE(lobby->is_visible());
    lobby->garage->multiplayer_requested.emit("local");
    ASSERT_TRUE(lobby->is_visible());
    EXPECT_EQ(lobby->mode, "local");
    EXPECT_TRUE(lobby->setup_view->is_visible()) << "the room list";
    EXPECT_FALSE(lobby->room_view->is_visible());
    EXPECT_FALSE(lobby->retry_button->is_visible());
    EXPECT_TRUE(shown.session->preparation.error.empty());
    EXPECT_TRUE(shown.session->preparation.cancelled);
    EXPECT_EQ(shown.session->my_profile, protocol::clean_profile(lobby->garage->profile()));
}

// The lobby's back: from a room of local play (whether the lobby shows it as the room's own view
// or still in its local mode) the player lands on the room list; without a room, on the home page
// with no join left pending.
TEST_F(RoomSessionTest, BackFromALocalRoomLandsOnTheRoomListAndWithoutOneOnTheHomePage) {
    Phone shown(data / "shown_results.json", "shownpilot", true);
    FriendsLobby* lobby = shown.scene->lobby;
    ASSERT_NE(lobby, nullptr);
    ASSERT_NE(lobby->garage, nullptr);
    for (const bool room_view : {false, true}) {
        SCOPED_TRACE(room_view ? "room view" : "local mode");
        lobby->garage->multiplayer_requested.emit("local");
        ASSERT_TRUE(lobby->is_visible());
        shown.session->create_room(profile("Hôte"), settings(), "127.0.0.1", 0);
        ASSERT_EQ(shown.session->phase_text(), "lobby") << shown.session->status;
        lobby->mode = "local";
        if (room_view) shown.session->show_controls();
        EXPECT_EQ(lobby->mode, room_view ? "room" : "local");
        lobby->back_button->pressed.emit();
        EXPECT_FALSE(shown.session->active);
        EXPECT_TRUE(lobby->is_visible()) << "the room list";
        EXPECT_EQ(lobby->mode, "local");
        EXPECT_TRUE(lobby->setup_view->is_visible());
        // The closed room's "Salon ouvert…" left with it.
        EXPECT_EQ(shown.session->status, "");
        EXPECT_EQ(lobby->status_line->text().find("Salon ouvert"), std::string::npos) << lobby->status_line->text();
    }
    lobby->pending_local_room = Record{{"invitation", "x"}};
    lobby->back_button->pressed.emit();
    EXPECT_FALSE(lobby->is_visible());
    EXPECT_TRUE(lobby->pending_local_room.empty());
    EXPECT_FALSE(shown.session->lobby_open) << "no join waits, so nothing keeps listening";
    EXPECT_EQ(lobby->garage->page, "home");
    EXPECT_FALSE(lobby->garage->local_context);
}

// Discovery listens while the player looks for or prepares a local room: the lobby, and the menu's
// local room page behind it; it stops on the home page and while the window is out of focus.
TEST_F(RoomSessionTest, DiscoveryFollowsTheLocalPagesAndTheWindowFocus) {
    Phone shown(data / "shown_results.json", "shownpilot", true);
    FriendsLobby* lobby = shown.scene->lobby;
    ASSERT_NE(lobby, nullptr);
    RoomSession& s = *shown.session;
    s.discovery_enabled = true;
    s.discovery_port = 0;
    s.discovery_targets = {{"127.0.0.1", 9}};
    const auto listening = [&] {
        run(0.05, [] { return false; }, {&shown});
        return s.discovery->listening();
    };
    EXPECT_FALSE(listening()) << "the home page";
    lobby->garage->multiplayer_requested.emit("local");
    ASSERT_TRUE(lobby->is_visible());
    EXPECT_TRUE(listening()) << "the room list";
    lobby->create_button->pressed.emit();
    ASSERT_FALSE(lobby->is_visible());
    ASSERT_EQ(lobby->garage->page, "local-create");
    EXPECT_TRUE(listening()) << "the local room page";

    Input& input = shown.tree.service<Input>();
    input.focus_changed.emit(false);
    EXPECT_FALSE(s.app_foreground);
    EXPECT_FALSE(listening()) << "out of focus";
    input.focus_changed.emit(true);
    EXPECT_TRUE(listening()) << "back in focus";

    lobby->garage->navigate("home");
    EXPECT_FALSE(listening()) << "the home page";
}

// The menu's request is refused by the switch or gate that stands in front of it, and over an
// active room shows that room instead of opening another.
TEST_F(RoomSessionTest, OpeningTheLobbyFromTheMenuPassesItsGates) {
    Phone shown(data / "shown_results.json", "shownpilot", true);
    FriendsLobby* lobby = shown.scene->lobby;
    ASSERT_NE(lobby, nullptr);
    {
        lan_access::Override closed{[] { return false; }, [] { return std::uint64_t{7}; }};
        shown.session->open_menu("local");
        EXPECT_FALSE(lobby->is_visible());
        EXPECT_EQ(shown.session->status, "Le multijoueur local est fermé pour ce profil. Le mode solo reste disponible.");
    }
    shown.session->open_menu("online");
    EXPECT_FALSE(lobby->is_visible());
    EXPECT_EQ(shown.session->status, "Le mode en ligne sera disponible prochainement.");

    shown.session->create_room(profile("Hôte"), settings(), "127.0.0.1", 0);
    ASSERT_EQ(shown.session->phase_text(), "lobby") << shown.session->status;
    const std::string id = shown.session->session_id;
    lobby->hide();
    lobby->garage->multiplayer_requested.emit("local:create");
    EXPECT_TRUE(lobby->is_visible());
    EXPECT_EQ(lobby->mode, "room") << "the room's own controls";
    EXPECT_EQ(shown.session->session_id, id) << "never a second room";
}

// A King round loading shows its race under the preparation panel: the countdown waits on "…"
// and the recovery line says the round waits for the phones; the go gives both back.
TEST_F(RoomSessionTest, TheLoadingViewShowsTheRaceWaitingForThePhones) {
    Phone shown(data / "shown_results.json", "shownpilot", true);
    ASSERT_NE(shown.scene->presentation, nullptr);
    KingHud& hud = shown.scene->presentation->hud();
    shown.session->create_room(profile("Hôte"), settings(), "127.0.0.1", 0);
    ASSERT_EQ(shown.session->phase_text(), "lobby") << shown.session->status;
    guest.session->join_room(shown.session->invitation, profile("Invitée"));
    ASSERT_TRUE(run(10, [&] { return !shown.session->host().requests().empty(); }, {&shown, &guest}));
    shown.session->admit(shown.session->host().requests().begin()->first);
    ASSERT_TRUE(run(10, [&] { return guest.session->phase_text() == "lobby" && !guest.session->local_pid.empty(); }, {&shown, &guest}));
    guest.session->ready(true);
    ASSERT_TRUE(run(5, [&] { return shown.session->can_start(); }, {&shown, &guest}));

    shown.session->start_match();
    ASSERT_EQ(shown.session->phase_text(), "loading");
    EXPECT_FALSE(shown.scene->lobby->is_visible());
    auto* panel = dynamic_cast<PrepLoadingPanel*>(shown.session->find_child("PrepLoadingPanel", true));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->showing());
    EXPECT_TRUE(hud.root()->is_visible_in_tree()) << "the race's interface under the panel";
    EXPECT_EQ(hud.countdown_label()->text(), "…");
    EXPECT_EQ(hud.recovery_label()->text(), "Préparation de la manche 1 · attente des téléphones…");

    ASSERT_TRUE(run(10, [&] { return shown.session->phase_text() == "racing"; }, {&shown, &guest}));
    EXPECT_NE(hud.countdown_label()->text(), "…");
    EXPECT_EQ(hud.recovery_label()->text(), "");
}

// The loading view as a player sees it, at the desktop and the phone sizes, in French and in
// English: the preparation panel over the race waiting for the phones.
TEST_F(RoomSessionTest, TheLoadingViewPictures) {
    const struct {
        int w, h;
        bool english;
    } cases[] = {{1280, 720, false}, {844, 390, false}, {1280, 720, true}, {844, 390, true}};
    for (const auto& c : cases) {
        const std::string tag = std::to_string(c.w) + "x" + std::to_string(c.h) + (c.english ? "_en" : "_fr");
        std::string why;
        auto renderer = test_support::headless_renderer(c.w, c.h, &why);
        if (!renderer) VELKSTRA_GL_UNAVAILABLE(why);
        std::optional<test_support::EnglishWords> words;
        std::optional<test_support::EnglishLocale> english;
        if (c.english) {
            words.emplace();
            words->install_english();
            english.emplace();
        }
        Phone shown(data / ("shown_" + tag + ".json"), "shownpilot", true);
        Phone joined(data / ("joined_" + tag + ".json"), "joinedpilot");
        attach_ui(shown.tree, *renderer);
        shown.session->create_room(profile("Hôte"), settings(), "127.0.0.1", 0);
        ASSERT_EQ(shown.session->phase_text(), "lobby") << shown.session->status;
        joined.session->join_room(shown.session->invitation, profile("Invitée"));
        ASSERT_TRUE(run(10, [&] { return !shown.session->host().requests().empty(); }, {&shown, &joined}));
        shown.session->admit(shown.session->host().requests().begin()->first);
        ASSERT_TRUE(run(10, [&] { return joined.session->phase_text() == "lobby" && !joined.session->local_pid.empty(); }, {&shown, &joined}));
        joined.session->ready(true);
        ASSERT_TRUE(run(5, [&] { return shown.session->can_start(); }, {&shown, &joined}));
        shown.session->start_match();
        // The guest stays still: the host waits on its loading.
        run(0.2, [] { return false; }, {&shown});
        ASSERT_EQ(shown.session->phase_text(), "loading") << tag;
        const auto frame = renderer->capture_frame();
        ASSERT_TRUE(frame);
        EXPECT_TRUE(frame->save_png(test_support::picture_path("room_pictures", "loading_" + tag + ".png")));
        if (words) words->check(shown.scene->presentation, tag);
    }
}

// ---- records from the host and the results file ----

TEST(RoomResult, HostResultIsCheckedBeforeRestore) {
    test_support::TempDir data;
    SceneTree tree;
    auto made = std::make_unique<GameShell>();
    made->run_profile.display = RunProfile::Display::Headless;
    auto* s = static_cast<GameShell*>(tree.set_current_scene_now(std::move(made)));
    ASSERT_TRUE(s->round().start_game(Record{{"name", "A"}, {"vehicle", 1}, {"participants", 3}, {"format", 0}}, true, false));
    const Record options{{"mode", "king"}, {"participants", 3}, {"rounds", 1}};
    const Record good{{"epoch", 1}, {"id", "s:1"}, {"match", s->round().match_info().to_record()}, {"snapshot", s->round().to_record()},
                      {"names", Record::array({"A", "B", "C"})}};
    ASSERT_TRUE(RoomSession::valid_result(good, options));
    struct Case {
        const char* what;
        std::function<void(Record&)> spoil;
    };
    const Case cases[] = {
        {"too many names", [](Record& r) { r["names"].push_back("D"); }},
        {"a name too long", [](Record& r) { r["names"][1] = std::string(19, 'n'); }},
        {"a control character in a name", [](Record& r) { r["names"][1] = "B\x07"; }},
        {"an empty name", [](Record& r) { r["names"][1] = ""; }},
        {"no snapshot", [](Record& r) { r.erase("snapshot"); }},
        {"a snapshot of nothing", [](Record& r) { r["snapshot"] = Record::object(); }},
        {"a winner out of range", [](Record& r) { r["match"]["round_winner"] = 3; }},
        {"scores for other seats", [](Record& r) { r["match"]["scores"].push_back(1.0); }},
        {"a negative score", [](Record& r) { r["match"]["scores"][0] = -1.0; }},
        {"no epoch", [](Record& r) { r.erase("epoch"); }},
    };
    for (const auto& c : cases) {
        Record spoiled = good;
        c.spoil(spoiled);
        EXPECT_FALSE(RoomSession::valid_result(spoiled, options)) << c.what;
    }
}

TEST(RoomResults, FileKeepsFiftyNewestWithoutDuplicates) {
    test_support::TempDir data;
    const std::string path = (data / "results.json").string();
    for (int i = 0; i < 55; ++i)
        ASSERT_TRUE(room_results::cache(Record{{"id", "r" + std::to_string(i)}, {"match", Record::object()}, {"names", Record::array()}}, "b", path));
    ASSERT_TRUE(room_results::cache(Record{{"id", "r54"}, {"match", {{"other", 1}}}}, "b", path));
    Record kept = room_results::read(path);
    ASSERT_EQ(kept.size(), 50u);
    EXPECT_EQ(kept.front()["id"], "r5");
    EXPECT_EQ(kept.back()["id"], "r54");
    EXPECT_EQ(kept.back()["match"], Record::object()) << "an id is stored once, the first time";
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    EXPECT_FALSE(room_results::cache(Record{{"match", Record::object()}}, "b", path)) << "no id, nothing written";

    struct Case {
        const char* what;
        std::string content;
    };
    const Case damaged[] = {
        {"not an array", R"({"id":"x"})"},
        {"not JSON", "[{\"id\":"},
        {"oversized", std::string(room_results::MAX_BYTES + 1, ' ')},
    };
    for (const auto& c : damaged) {
        std::ofstream(path, std::ios::trunc) << c.content;
        EXPECT_TRUE(room_results::read(path).empty()) << c.what;
        ASSERT_TRUE(room_results::cache(Record{{"id", "new"}}, "b", path)) << c.what;
        EXPECT_EQ(room_results::read(path).size(), 1u) << c.what << ": replaced by the new entry alone";
    }
    std::ofstream(path, std::ios::trunc) << R"([{"id":"a"},{"id":"a"},7,{"id":3}])";
    EXPECT_EQ(room_results::read(path).size(), 1u) << "duplicates and malformed entries are not kept";
}

TEST(RoomInputCadence, ChangesAtOnceSteadyStateAtThirtyHertz) {
    InputCadence cadence;
    int sent = 0;
    SlotInput input;
    input.drive.gas = true;
    for (int i = 0; i < 60; ++i) sent += cadence.sample(input, 1.0 / 60.0);
    EXPECT_EQ(sent, 30);
    sent = 0;
    for (int i = 0; i < 60; ++i) {
        input.drive.steer = i / 100.0;
        sent += cadence.sample(input, 1.0 / 60.0);
    }
    EXPECT_EQ(sent, 60);
    // A request goes at once, whatever its count's name.
    for (std::int64_t SlotInput::*count : {&SlotInput::boost_serial, &SlotInput::shield_serial,
                                           &SlotInput::brake_defense_serial, &SlotInput::boost_defense_serial}) {
        input.*count += 1;
        EXPECT_TRUE(cadence.sample(input, 0.0));
    }
    cadence.reset();
    EXPECT_TRUE(cadence.sample(SlotInput{}, 0.0)) << "the first sample after a reset is sent";
}

TEST(RoomAddress, HostNamesItsPrivateAddress) {
    struct Case {
        std::vector<std::string> addresses;
        const char* chosen;
    };
    const Case cases[] = {
        {{"127.0.0.1", "172.20.0.5", "192.168.1.20"}, "192.168.1.20"},
        {{"10.0.0.4", "192.168.1.20"}, "10.0.0.4"},
        {{"127.0.0.1", "169.254.3.3", "172.20.0.5"}, "172.20.0.5"},
        {{"127.0.0.1", "169.254.3.3"}, "127.0.0.1"},
        {{}, "127.0.0.1"},
    };
    for (const auto& c : cases) EXPECT_EQ(RoomSession::local_address(c.addresses), c.chosen);
}

TEST_F(RoomSessionTest, GuestEscapeAsksTheHostWhichPausesEveryoneAndAloneResumes) {
    race();
    struct Panel {
        bool shown = false, may_resume = true;
        std::string line;
    };
    Panel on_host, on_guest;
    host.session->show_pause_panel = [&](bool s, bool r, const std::string& l) { on_host = {s, r, l}; };
    guest.session->show_pause_panel = [&](bool s, bool r, const std::string& l) { on_guest = {s, r, l}; };

    // The guest's key asks; its panel cannot resume and says it is waiting for the host.
    guest.session->show_controls();
    EXPECT_TRUE(on_guest.shown);
    EXPECT_FALSE(on_guest.may_resume);
    EXPECT_EQ(on_guest.line, "Demande de pause…");
    ASSERT_TRUE(run(3, [&] { return host.session->paused && guest.session->paused; }));
    EXPECT_TRUE(on_host.shown && on_host.may_resume) << "the host's panel resumes for everyone";
    EXPECT_EQ(host.session->status, "Partie en pause pour tous. L’hôte peut reprendre.");
    EXPECT_TRUE(on_guest.shown);
    EXPECT_EQ(on_guest.line, "Reprise par l’hôte");
    // While paused the guest's controls are refused and its car stands.
    guest.controls.drive.gas = true;
    RigidBody3D* remote_car = host.scene->round().competitors().at(1);
    const Vector3 still = remote_car->global_position();
    ASSERT_FALSE(run(1, [&] { return host.session->king_authority().holds_input(guest.session->local_pid); }));
    EXPECT_LT((remote_car->global_position() - still).length(), 0.5f);

    // A guest's second key press sends nothing more; only the host resumes.
    guest.session->set_paused(false);
    ASSERT_FALSE(run(1, [&] { return !host.session->paused; }));
    host.session->set_paused(false);
    ASSERT_TRUE(run(3, [&] { return !guest.session->paused && !on_guest.shown; }));
    EXPECT_FALSE(on_host.shown);
    ASSERT_TRUE(run(5, [&] { return (remote_car->global_position() - still).length() > 2.0f; }))
        << "the guest drives again once the host resumes";
}
