// The main scene playing a joined King online match against the real match host (through the
// relay's stand-in): the round is the room guest's mirror of the server's, the phone reports
// loaded, drives and pings, the results wait for the server's receipt, the next button asks for
// the next round, and a closed match brings the player back to the online page.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../round/shell_fixture.hpp"
#include "engine/ui/button.hpp"
#include "game/audio/game_audio.hpp"
#include "game/audio/server_audio.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/online_page.hpp"
#include "game/menu/online_waiting_panel.hpp"
#include "game/menu/waiting_room.hpp"
#include "game/menu/weekly_service.hpp"
#include "game/network/king_online_client.hpp"
#include "game/online/modes.hpp"
#include "game/online/online_search.hpp"
#include "game/presentation/king_presentation.hpp"
#include "game/presentation/match_flow.hpp"
#include "game/progression/achievements.hpp"
#include "game/progression/profiles.hpp"
#include "game/room/traffic_metrics.hpp"
#include "game/account/online_config.hpp"
#include "game/scene/king_online_play.hpp"
#include "game/scene/online_entry.hpp"
#include "game/screens/round_results.hpp"
#include "game/server/king_online_host.hpp"
#include "game/server/relay_standin_link.hpp"
#include "game/server/server_instance.hpp"
#include "game/server/worker_job.hpp"
#include "game/social/online_friends.hpp"
#include "engine/core/translation.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/ui_runtime.hpp"
#include "support/gl_test.hpp"

namespace velkstra::game {
namespace {

const std::string BUILD(modes::BUILD);
constexpr int SEAT = 2;  // this phone's seat; the others are bots

Record job(int rounds) {
    Record players = Record::array();
    for (int slot = 0; slot < 6; ++slot)
        players.push_back(Record{{"pid", slot == SEAT ? std::string("me") : "bot-" + std::to_string(slot)},
                                 {"bot", slot != SEAT},
                                 {"name", slot == SEAT ? std::string("Moi") : "Robot " + std::to_string(slot)},
                                 {"vehicle", slot + 1},
                                 {"number", 20 + slot}});
    return Record{{"id", "session-9"},     {"mode", "king"},         {"build", BUILD}, {"rules", "king-online-v4-forest-glacier-draft"},
                  {"match_id", "match-9"}, {"worker_token", "tok"},
                  {"options", Record{{"track", 0}, {"participants", 6}, {"rounds", rounds}, {"duration", 60}, {"seed", 9}}},
                  {"players", players}};
}

struct Online;

// The phone's link: frames go to the host as "me"; the host's frames to "me" come back from
// `server` after every step.
struct Link : ClientMatchLink {
    Online* online = nullptr;
    bool open = false, joining = false;
    std::size_t cursor = 0;
    std::vector<Record> said;
    void join(const Record&) override { joining = true; }
    void reconnect() override { joining = true; }
    void send(const Record& message, bool) override;
    void close() override { open = false; }
    TrafficMetrics* counted = nullptr;
    TrafficMetrics* traffic() override { return counted; }
};

struct Online {
    test_support::ShellFixture shell{{"--headless", "--ui-dump=unused.json"}};
    SceneTree host_tree;
    ServerInstance* server = nullptr;
    RelayStandInLink* relay = nullptr;
    Link link;
    KingOnlineClient& client = king_online_client(*shell.scene);
    KingOnlinePlay* play = nullptr;
    double clock = 100.0;
    bool hold_loaded = false;  // the phone's loaded never reaches the server: the round stays loading

    explicit Online(int rounds) {
        ServerInstance::Hosts hosts;
        hosts["king"] = [this](const WorkerJob&) -> std::unique_ptr<MatchHost> {
            auto made = std::make_unique<RelayStandInLink>();
            made->device_id = [] { return std::string("worker-device"); };
            relay = made.get();
            return std::make_unique<KingOnlineHost>(std::move(made), ServerAudio::attach);
        };
        server = static_cast<ServerInstance*>(host_tree.set_current_scene_now(std::make_unique<ServerInstance>(std::move(hosts))));
        server->on_report = [](const Record&) {};
        server->host_assignment(WorkerJob::from_record(job(rounds)));
        play = shell.scene->find_child_as<KingOnlinePlay>("KingOnlinePlay", false);
        if (play) play->clock = [this] { return clock; };
        client.clock = [this] { return clock; };
        link.online = this;
        client.link = &link;
        client.build = BUILD;
        client.pilot_id = "cloud-pilot";
    }
    ~Online() { client.link = nullptr; }

    void frame() {
        if (link.joining) {
            link.joining = false;
            link.open = true;
            link.cursor = relay->sent.size();
            link.joined.emit();
        }
        host_tree.iteration(SceneTree::PHYSICS_DELTA);
        for (; link.open && link.cursor < relay->sent.size(); ++link.cursor) {
            const auto& sent = relay->sent[link.cursor];
            if (std::find(sent.to.begin(), sent.to.end(), "me") != sent.to.end()) link.received.emit("server", sent.message);
        }
        shell.step();
        clock += SceneTree::PHYSICS_DELTA;
    }
    bool run_until(double seconds, const std::function<bool()>& done) {
        for (int i = 0; i < int(seconds * 60) && !done(); ++i) frame();
        return done();
    }
    std::vector<Record> said(const std::string& type) const {
        std::vector<Record> out;
        for (const Record& m : link.said)
            if (m.value("type", "") == type) out.push_back(m);
        return out;
    }
    RoundResults& results() const { return shell.scene->presentation->flow().results(); }
    KingOnlineHost* host() const { return dynamic_cast<KingOnlineHost*>(server->host()); }
};

void Link::send(const Record& message, bool) {
    said.push_back(message);
    if (online->hold_loaded && message.value("type", "") == "loaded") return;
    if (open) online->relay->deliver("me", message);
}

bool waits_for_receipt(const RoundResults& results) {
    const auto lines = results.xp_lines();
    return std::find(lines.begin(), lines.end(), "EN ATTENTE DU RÉSULTAT") != lines.end();
}

TEST(KingOnlinePlay, TheJoinedMatchIsMirroredAndItsResultWaitsForTheServersReceipt) {
    Online o(2);
    GameShell& s = *o.shell.scene;
    ASSERT_NE(o.play, nullptr);
    ASSERT_NE(s.presentation, nullptr);
    const Record own_profile = s.round().active_profile();
    const std::string pilot = profiles::active();
    o.client.join(Record::object());

    // The begin builds the server's round as a room guest's mirror, this phone at its seat.
    ASSERT_TRUE(o.run_until(20.0, [&] { return o.play->in_round(); }));
    EXPECT_TRUE(s.round().is_room_guest());
    EXPECT_EQ(s.round().competitors().size(), 6u);
    EXPECT_EQ(s.presentation->followed_seat(), SEAT);
    EXPECT_EQ(s.round().driver_names()[SEAT], "Moi");
    EXPECT_EQ(o.said("loaded").size(), 1u);

    // The go lets the player drive: the controls (neutral here) go to the server while racing,
    // and the mirrored cars move as the server's.
    ASSERT_TRUE(o.run_until(10.0, [&] { return o.client.phase_text() == "racing"; }));
    ASSERT_TRUE(o.run_until(5.0, [&] { return o.play->mirror.replica().rendered_count > 90; }));
    EXPECT_FALSE(o.said("input").empty());
    EXPECT_FALSE(o.said("ping").empty());
    const RigidBody3D* mirrored = s.round().competitors()[1];
    const RigidBody3D* hosted = o.host()->scene()->competitors()[1];
    EXPECT_LT((mirrored->global_position() - hosted->global_position()).length(), 8.0f);
    // The round's clock runs on the phone as on the server (the HUD's time left reads it).
    int refreshed = 0;
    s.round().scores_refreshed.connect([&] { ++refreshed; });
    ASSERT_TRUE(o.run_until(10.0, [&] { return o.host()->scene()->round_score().time > 5.0; }));
    EXPECT_NEAR(s.round().round_score().time, o.host()->scene()->round_score().time, 0.5);
    EXPECT_GT(refreshed, 100) << "the HUD's clock and scores follow the drawn round";

    // The first round's result: the results screen, nothing credited on the phone, the XP panel
    // waiting; the next button continues the match.
    ASSERT_TRUE(o.run_until(150.0, [&] { return o.client.phase_text() == "result"; }));
    EXPECT_TRUE(o.run_until(5.0, [&] { return o.results().is_visible(); }));
    EXPECT_TRUE(waits_for_receipt(o.results()));
    EXPECT_TRUE(s.last_progression_report.empty());
    EXPECT_EQ(achievements::data(pilot)["xp"].value("total", -1), 0);
    ASSERT_NE(o.results().next_button, nullptr);
    EXPECT_EQ(o.results().next_button->text(), "CONTINUER  ›");
    EXPECT_FALSE(o.results().next_button->disabled());

    // A synced receipt of this round fills the XP panel.
    o.client.sync_receipt = [](const XpReceipt&, std::function<void(bool)> done) { done(true); };
    Record copy = o.client.last_result;
    copy["xp"] = Record{{"pilot", "cloud-pilot"}, {"receipt", "session-9:1"}, {"total", 40}, {"gain", 40},
                        {"detail", Record{{"participation", 20}, {"win", 20}}}};
    o.link.received.emit("server", copy);
    EXPECT_FALSE(waits_for_receipt(o.results()));
    const auto lines = o.results().xp_lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "+40 XP"), lines.end());
    // The server's `participation` line is the round's row: the rows add up to the gain.
    for (const char* row : {"Participation active", "Victoire"}) {
        const auto at = std::find(lines.begin(), lines.end(), row);
        ASSERT_NE(at, lines.end()) << row;
        ASSERT_NE(at + 1, lines.end()) << row;
        EXPECT_EQ(*(at + 1), "+20") << row;
    }

    s.presentation->next_round();
    ASSERT_EQ(o.said("next").size(), 1u);
    EXPECT_EQ(o.said("next")[0]["epoch"], 1);
    EXPECT_TRUE(o.results().next_button->disabled());
    ASSERT_TRUE(o.run_until(3.0, [&] { return o.client.epoch == 2; }));
    EXPECT_TRUE(o.play->in_round());

    // The server closes the match: back on the online page with the reason, the own profile back.
    o.link.received.emit("server", Record{{"type", "closed"}, {"reason", "Serveur en maintenance."}});
    o.frame();
    EXPECT_FALSE(o.play->in_round());
    EXPECT_FALSE(s.round().is_room_guest());
    EXPECT_EQ(s.round().active_profile(), own_profile);
    EXPECT_EQ(o.client.status, "Serveur en maintenance.");
    auto* garage = dynamic_cast<GarageMenu*>(&s.presentation->flow().garage());
    ASSERT_NE(garage, nullptr);
    EXPECT_EQ(garage->page, "online");
    EXPECT_TRUE(o.said("leave").empty());
}

// While the round loads, the waiting panel over it lists the match's seats as the server gave
// them (bots included), no longer the player's own card alone.
// As a room guest does, the online phone counts the newest snapshot's age at every drawn frame
// into its link's metrics, and its sound is its own seat's in a match of its own session.
TEST(KingOnlinePlay, TheDrawnRoundCountsTheSnapshotsAgeAndSoundsTheOwnSeat) {
    Online o(1);
    TrafficMetrics metrics(true);
    o.link.counted = &metrics;
    GameShell& s = *o.shell.scene;
    auto* mixer = dynamic_cast<GameAudio*>(s.impact_audio);
    ASSERT_NE(mixer, nullptr);
    o.client.join(Record::object());
    ASSERT_TRUE(o.run_until(20.0, [&] { return o.play->in_round(); }));
    ASSERT_TRUE(o.run_until(10.0, [&] { return o.client.phase_text() == "racing"; }));
    ASSERT_TRUE(o.run_until(5.0, [&] { return o.play->mirror.replica().rendered_count > 60; }));

    const Record age = metrics.report()["samples"]["snapshot_age_ms"];
    ASSERT_TRUE(age.is_object()) << records::to_json(metrics.report());
    EXPECT_GE(age["observations"].get<int>(), 60);
    // The server sends at 30 per second and the test's link loses nothing.
    EXPECT_LT(age["max"].get<double>(), 100.0);

    const AudioFrame f = mixer->follow();
    EXPECT_TRUE(f.session.in_match);
    EXPECT_FALSE(f.session.is_host);
    EXPECT_EQ(f.session.local_slot, SEAT);
    EXPECT_EQ(f.session.id, o.client.session_id);
    EXPECT_EQ(f.car_key, std::to_string(s.round().competitors()[SEAT]->instance_id().value));
}

// A lost link mid-round: the HUD's recovery line says the seat is being rejoined, and once the
// rejoined round is drawn again the line is clear.
TEST(KingOnlinePlay, TheRecoveryLineShowsTheReconnectionUntilTheRoundIsDrawnAgain) {
    Online o(1);
    o.client.join(Record::object());
    ASSERT_TRUE(o.run_until(20.0, [&] { return o.client.phase_text() == "racing"; }));
    ASSERT_TRUE(o.run_until(5.0, [&] { return o.play->mirror.replica().rendered_count > 10; }));
    Label* line = o.shell.scene->presentation->hud().recovery_label();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), "");

    o.relay->drop("me");
    o.link.failed.emit("Connexion au serveur de course interrompue.");
    o.link.open = false;
    for (int i = 0; i < 30; ++i) o.frame();
    EXPECT_EQ(line->text(), "Reconnexion en cours… (15 s maximum)");

    // The rejoin (1 s after the failure) gets the current begin; the rebuilt round is drawn.
    ASSERT_TRUE(o.run_until(20.0, [&] { return o.client.phase_text() == "racing" && !o.client.needs_resume; }));
    const auto drawn = o.play->mirror.replica().rendered_count;
    ASSERT_TRUE(o.run_until(5.0, [&] { return o.play->mirror.replica().rendered_count > drawn + 10; }));
    EXPECT_EQ(line->text(), "");
}

// A round of the older King-only queue earns nothing while its progression is off: the results
// screen is told it shows a test round; a round of the current build is not one.
TEST(KingOnlinePlay, OnlyTheOlderQueuesRoundsAreShownAsTestRounds) {
    Online o(1);
    GameShell& s = *o.shell.scene;
    o.client.join(Record::object());
    ASSERT_TRUE(o.run_until(20.0, [&] { return o.play->in_round(); }));
    ASSERT_NE(o.results().context_source, nullptr);
    for (const auto& [build, test_round] : {std::pair<std::string, bool>{BUILD, false}, {std::string(online_config::BUILD), true}}) {
        o.client.build = build;
        EXPECT_EQ(records::get_bool(o.results().context_source(), "global_test"), test_round) << build;
        EXPECT_EQ(records::get_int(s.presentation->room_round(), "slot", -1), SEAT) << build;
    }
    o.client.build = BUILD;
}

TEST(KingOnlinePlay, TheWaitingPanelListsTheMatchsSeatsWhileTheRoundLoads) {
    Online o(1);
    GameShell& s = *o.shell.scene;
    auto* search = s.emplace_child<OnlineSearch>();
    auto made = std::make_unique<OnlineWaitingPanel>();
    made->session = search;
    made->garage = dynamic_cast<GarageMenu*>(&s.presentation->flow().garage());
    auto* panel = static_cast<OnlineWaitingPanel*>(s.add_child(std::move(made)));
    EXPECT_EQ(search->members(), Record::array()) << "no seats before the match";
    o.client.join(Record::object());
    ASSERT_TRUE(o.run_until(20.0, [&] { return o.play->in_round(); }));
    ASSERT_EQ(search->members().size(), 6u);
    ASSERT_NE(panel->pilots, nullptr);
    ASSERT_EQ(panel->pilots->members.size(), 6u) << "the panel drew the begin's seats";
    EXPECT_EQ(panel->pilots->members[SEAT].value("name", ""), "Moi");
    EXPECT_EQ(panel->pilots->members[1].value("name", ""), "Robot 1");
    o.client.leave();
    o.frame();
    EXPECT_EQ(search->members(), Record::array()) << "a session that ended has no seats";
}

// Pictures of the waiting panel over a loading round ("online_mode_pictures/king_loading_*.png"),
// its seat list the match's, at 1280 × 720 and at a phone's 844 × 390, in French and in English.
TEST(KingOnlinePlay, PicturesOfTheWaitingPanelOverALoadingRound) {
    for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{844, 390}})
        for (const bool english : {false, true}) {
            std::string why;
            auto renderer = test_support::headless_renderer(w, h, &why);
            if (!renderer) VELKSTRA_GL_UNAVAILABLE(why);
            translation::set_locale(english ? "en" : "fr");
            Online o(1);
            GameShell& s = *o.shell.scene;
            auto* search = s.emplace_child<OnlineSearch>();
            search->mode = "king";
            auto made = std::make_unique<OnlineWaitingPanel>();
            made->session = search;
            made->garage = dynamic_cast<GarageMenu*>(&s.presentation->flow().garage());
            auto* panel = static_cast<OnlineWaitingPanel*>(s.add_child(std::move(made)));
            attach_ui(o.shell.tree, *renderer);
            panel->present_from(*panel->garage);
            o.hold_loaded = true;
            o.client.join(Record::object());
            ASSERT_TRUE(o.run_until(20.0, [&] { return o.play->in_round(); }));
            o.run_until(0.5, [] { return false; });
            ASSERT_EQ(o.client.phase_text(), "loading");
            ASSERT_EQ(panel->pilots->members.size(), 6u);
            const auto frame = renderer->capture_frame();
            ASSERT_TRUE(frame);
            const std::string tag = std::to_string(w) + "x" + std::to_string(h) + (english ? "_en" : "_fr");
            const auto path = test_support::picture_path("online_mode_pictures", "king_loading_" + tag + ".png");
            EXPECT_TRUE(frame->save_png(path)) << path;
            EXPECT_GT(test_support::spread(*frame), 8.0);
        }
    translation::set_locale("fr");
}

// A friends group's launch for this pilot starts, through the online page, the search of the
// launch's mode, whichever it is, unless a match already runs.
TEST(KingOnlinePlay, AGroupsLaunchStartsTheSearchOfItsMode) {
    Online o(1);
    GameShell& s = *o.shell.scene;
    auto* friends = static_cast<OnlineFriends*>(o.shell.tree.root()->add_child(std::make_unique<OnlineFriends>()));
    friends->pilot_id = "p_" + std::string(32, 'a');
    friends->fresh = true;
    auto* garage = dynamic_cast<GarageMenu*>(&s.presentation->flow().garage());
    ASSERT_NE(garage, nullptr);
    ASSERT_NE(garage->online_page, nullptr);
    garage->online_page->refresh();  // shown once, the page follows the group service
    std::vector<std::string> asked;
    garage->multiplayer_requested.connect([&](const std::string& action) { asked.push_back(action); });
    o.frame();
    const auto launch = [&](const char* mode) {
        friends->launch_ready.emit(Record{{"party", "grp-1"}, {"pilot", friends->pilot_id}, {"mode", mode}});
        o.frame();
    };
    launch("rally");
    EXPECT_TRUE(asked.empty()) << "a mode that cannot be searched starts nothing";
    launch("coliseum");
    EXPECT_EQ(asked, std::vector<std::string>{"online:coliseum"}) << "one search, whoever listens to the group";
    asked.clear();
    o.client.join(Record::object());
    ASSERT_TRUE(o.run_until(20.0, [&] { return o.play->in_round(); }));
    launch("fugitif");
    o.frame();
    EXPECT_TRUE(asked.empty()) << "not while a match runs";
}

// A weekly attempt's King match (no caller makes one in this build): its results lead back to
// the challenge with the attempt's status from the synced receipt, and leaving lands on the
// weekly page.
TEST(KingOnlinePlay, AWeeklyAttemptsResultsLeadBackToTheChallenge) {
    Online o(1);
    GameShell& s = *o.shell.scene;
    auto* garage = dynamic_cast<GarageMenu*>(&s.presentation->flow().garage());
    ASSERT_NE(garage, nullptr);
    WeeklyService* service = garage->weekly_service;
    ASSERT_NE(service, nullptr);
    service->pilot_id = "cloud-pilot";
    o.play->weekly_request = Record{{"challenge", "w-12"}};
    o.client.join(Record::object());
    ASSERT_TRUE(o.run_until(150.0, [&] { return o.client.phase_text() == "result"; }));
    o.frame();
    RoundResults& results = o.results();
    EXPECT_EQ(results.next_button->text(), "RETOUR AU DÉFI");
    EXPECT_FALSE(results.next_button->disabled());
    EXPECT_EQ(results.menu_button->text(), "RETOUR AU MENU");

    o.client.sync_receipt = [](const XpReceipt&, std::function<void(bool)> done) { done(true); };
    Record copy = o.client.last_result;
    const Record weekly{{"state", "committed"}, {"occurrence", "2027-W01"}, {"score", Record{{"value", 1234}}}};
    copy["xp"] = Record{{"pilot", "cloud-pilot"}, {"receipt", "session-9:1"}, {"total", 40}, {"gain", 40}, {"weekly", weekly}};
    o.link.received.emit("server", copy);
    EXPECT_EQ(service->last_attempt_id, "session-9:1");
    EXPECT_EQ(service->last_attempt, weekly);
    EXPECT_EQ(results.next_button->tooltip_text, service->attempt_message());

    s.presentation->next_round();
    o.frame();
    EXPECT_FALSE(o.play->in_round());
    EXPECT_EQ(o.said("leave").size(), 1u);
    EXPECT_EQ(garage->page, "weekly");
    EXPECT_EQ(service->notice, "");
    EXPECT_TRUE(o.play->weekly_request.empty()) << "the request ends with its match";
}

// In a friends group launched from the server, the results follow the group: between rounds the
// phone asks for the next one by itself 8 s after the result, and quitting leaves the group.
TEST(KingOnlinePlay, AFriendsGroupsPhoneAsksForTheNextRoundByItselfAndQuittingLeavesTheGroup) {
    Online o(2);
    GameShell& s = *o.shell.scene;
    auto made = std::make_unique<OnlineFriends>();
    OnlineFriends* friends = static_cast<OnlineFriends*>(o.shell.tree.root()->add_child(std::move(made)));
    friends->party = Record{{"id", "grp-1"}, {"flow", 2}, {"leader", "someone-else"}, {"phase", "racing"}};
    o.play->group_reservation = [] { return Record{{"party", "grp-1"}, {"mode", "king"}}; };
    o.client.join(Record::object());
    ASSERT_TRUE(o.run_until(150.0, [&] { return o.client.phase_text() == "result"; }));
    o.frame();
    RoundResults& results = o.results();
    EXPECT_EQ(results.next_button->text(), "MANCHE SUIVANTE…");
    EXPECT_TRUE(results.next_button->disabled());
    EXPECT_EQ(results.menu_button->text(), "QUITTER LE GROUPE");
    EXPECT_TRUE(o.said("next").empty());
    const std::int64_t epoch = o.client.epoch;
    ASSERT_TRUE(o.run_until(8.5, [&] { return !o.said("next").empty(); }));
    EXPECT_EQ(o.said("next")[0]["epoch"], epoch);

    ASSERT_TRUE(o.run_until(5.0, [&] { return o.client.phase_text() == "racing"; }));
    s.presentation->quit_match();
    EXPECT_EQ(o.said("leave").size(), 1u);
    EXPECT_FALSE(o.play->in_round());
    EXPECT_TRUE(friends->departing) << "the group is left with the match";
    EXPECT_EQ(results.menu_button->text(), "RETOUR AU MENU") << "the next rounds' results are no longer the group's";
    EXPECT_FALSE(results.next_button->disabled());
}

}  // namespace
}  // namespace velkstra::game
