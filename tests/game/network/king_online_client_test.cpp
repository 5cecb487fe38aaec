// The phone's side of a King online match, played against the real match host through the
// relay's stand-in: hello and welcome, the seats, the rounds, reconnection within 15 s, the XP
// receipts, and the ways a session ends.
#include "game/network/king_online_client.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/files.hpp"
#include "engine/core/scene_tree.hpp"
#include "game/audio/server_audio.hpp"
#include "game/online/modes.hpp"
#include "game/online/progression_bridge.hpp"
#include "game/progression/profiles.hpp"
#include "game/server/king_online_host.hpp"
#include "game/server/relay_standin_link.hpp"
#include "game/server/server_instance.hpp"
#include "game/server/worker_job.hpp"
#include "support/temp_dir.hpp"

namespace velkstra::game {
namespace {

constexpr int STEPS_PER_SECOND = 60;
const std::string BUILD(modes::BUILD);

// People at seats 0 and 3 ("pid-0", "pid-3"), bots elsewhere.
Record king_job(int rounds) {
    Record players = Record::array();
    for (int slot = 0; slot < 6; ++slot) {
        const bool person = slot == 0 || slot == 3;
        players.push_back(Record{{"pid", "pid-" + std::to_string(slot)},
                                 {"bot", !person},
                                 {"name", (person ? "Joueur " : "Robot ") + std::to_string(slot)},
                                 {"vehicle", slot + 1},
                                 {"number", 20 + slot}});
    }
    return Record{{"id", "session-7"},     {"mode", "king"},         {"build", BUILD}, {"rules", "king-online-v4-forest-glacier-draft"},
                  {"match_id", "match-7"}, {"worker_token", "tok"},
                  {"options", Record{{"track", 0}, {"participants", 6}, {"rounds", rounds}, {"duration", 60}, {"seed", 7}}},
                  {"players", players}};
}

struct Match;

// The phone's realtime link for one pid: frames go to the host as that pid; the host's frames
// to that pid come back from `server` at every step while the link is open.
struct PhoneLink : ClientMatchLink {
    Match* match = nullptr;
    std::string pid;
    bool open = false, joining = false;
    int joins = 0, reconnects = 0, closes = 0;
    std::vector<Record> said;
    std::size_t cursor = 0;

    void join(const Record&) override {
        ++joins;
        joining = true;
    }
    void reconnect() override {
        ++reconnects;
        joining = true;
    }
    void send(const Record& message, bool) override;
    void close() override {
        ++closes;
        open = false;
    }
};

struct Match {
    test_support::TempDir data;
    SceneTree tree;
    ServerInstance* server = nullptr;
    RelayStandInLink* relay = nullptr;
    double clock = 0.0;
    PhoneLink link;
    KingOnlineClient client;
    std::vector<Record> begins, results;

    explicit Match(int rounds) {
        ServerInstance::Hosts hosts;
        hosts["king"] = [this](const WorkerJob&) -> std::unique_ptr<MatchHost> {
            auto made = std::make_unique<RelayStandInLink>();
            made->device_id = [] { return std::string("worker-device"); };
            relay = made.get();
            return std::make_unique<KingOnlineHost>(std::move(made), ServerAudio::attach);
        };
        server = static_cast<ServerInstance*>(tree.set_current_scene_now(std::make_unique<ServerInstance>(std::move(hosts))));
        server->on_report = [](const Record&) {};
        server->host_assignment(WorkerJob::from_record(king_job(rounds)));
        link.match = this;
        link.pid = "pid-0";
        client.link = &link;
        client.build = BUILD;
        client.pilot_id = "cloud-pilot";
        client.clock = [this] { return clock; };
        client.on_begin = [this](const Record& b) { begins.push_back(b); };
        client.on_result = [this](const Record& r) { results.push_back(r); };
    }
    KingOnlineHost* host() const { return dynamic_cast<KingOnlineHost*>(server->host()); }

    // One frame: the link (re)joins, the host steps, its frames reach the phone, the client's
    // timers run. `scene` plays what the phone's scene would send (loaded, inputs).
    void frame(bool scene) {
        if (link.joining) {
            link.joining = false;
            link.open = true;
            link.cursor = relay->sent.size();
            link.joined.emit();
        }
        if (scene && client.active && !client.local_pid.empty()) {
            KingOnlineHost* h = host();
            if (client.phase_text() == "loading" && h->phase() == "loading")
                link.send(Record{{"type", "loaded"}, {"epoch", client.epoch}}, true);
            if (client.phase_text() == "racing")
                link.send(Record{{"type", "input"}, {"epoch", client.epoch}, {"seq", ++seq}, {"input", {{"gas", true}, {"brake", false}, {"steering", 0.0}}}}, false);
            if (client.phase_text() == "lobby") link.send(Record{{"type", "ping"}, {"stamp", clock}}, false);
        }
        tree.iteration(SceneTree::PHYSICS_DELTA);
        clock += SceneTree::PHYSICS_DELTA;
        for (; link.open && link.cursor < relay->sent.size(); ++link.cursor) {
            const auto& sent = relay->sent[link.cursor];
            if (std::find(sent.to.begin(), sent.to.end(), link.pid) != sent.to.end()) link.received.emit("server", sent.message);
        }
        client.update();
    }
    void run(double seconds, bool scene = true) {
        for (int i = 0; i < int(seconds * STEPS_PER_SECOND); ++i) frame(scene);
    }
    bool run_until(double seconds, const std::function<bool()>& done) {
        for (int i = 0; i < int(seconds * STEPS_PER_SECOND) && !done(); ++i) frame(true);
        return done();
    }
    std::int64_t seq = 0;
};

void PhoneLink::send(const Record& message, bool) {
    said.push_back(message);
    if (open) match->relay->deliver(pid, message);
}

std::vector<Record> said(const PhoneLink& link, const std::string& type) {
    std::vector<Record> out;
    for (const Record& m : link.said)
        if (m.value("type", "") == type) out.push_back(m);
    return out;
}

TEST(KingOnlineClient, PlaysAMatchAgainstTheHostFromHelloToItsResult) {
    Match m(2);
    m.client.join(Record{{"match_id", "match-7"}});
    EXPECT_EQ(m.client.phase_text(), "searching");
    m.run(0.2);
    ASSERT_EQ(said(m.link, "hello").size(), 1u);
    EXPECT_EQ(said(m.link, "hello")[0], (Record{{"type", "hello"}, {"build", BUILD}, {"resume", ""}}));
    EXPECT_EQ(m.client.local_pid, "pid-0");
    EXPECT_EQ(m.client.resume_token, "pid-0");
    EXPECT_EQ(m.client.phase_text(), "lobby");
    EXPECT_EQ(m.client.status, "Connexion établie · chargement…");
    ASSERT_EQ(m.client.members.size(), 6u) << "every seat of the job, bots included";

    ASSERT_TRUE(m.run_until(20.0, [&] { return !m.begins.empty(); }));
    EXPECT_EQ(m.client.session_id, "session-7");
    EXPECT_EQ(m.client.epoch, 1);
    const auto names = m.client.names();
    ASSERT_EQ(names.size(), 6u);
    EXPECT_EQ(names[0], "Joueur 0");
    EXPECT_EQ(names[3], "Joueur 3 · BOT") << "a reserved human who never came";
    EXPECT_EQ(names[1], "Robot 1");
    m.client.weekly = true;
    EXPECT_EQ(m.client.names()[3], "Joueur 3 · DÉCONNECTÉ") << "a weekly attempt names no bot for a driver";
    m.client.weekly = false;

    ASSERT_TRUE(m.run_until(10.0, [&] { return m.client.phase_text() == "racing"; }));
    ASSERT_TRUE(m.run_until(150.0, [&] { return !m.results.empty(); }));
    EXPECT_EQ(m.client.phase_text(), "result");
    EXPECT_FALSE(m.client.match_complete());
    // The host re-sends the result each second; the round ends once on the phone.
    m.run(3.0);
    EXPECT_EQ(m.results.size(), 1u);

    ASSERT_TRUE(m.client.request_next());
    EXPECT_EQ(said(m.link, "next").back(), (Record{{"type", "next"}, {"epoch", 1}}));
    ASSERT_TRUE(m.run_until(10.0, [&] { return m.begins.size() == 2u; }));
    EXPECT_EQ(m.client.epoch, 2);
    ASSERT_TRUE(m.run_until(150.0, [&] { return m.results.size() == 2u; }));
    EXPECT_TRUE(m.client.match_complete());
    EXPECT_FALSE(m.client.request_next()) << "after a complete match the phone searches again instead";

    m.client.leave();
    EXPECT_EQ(said(m.link, "leave").size(), 1u);
    EXPECT_EQ(m.client.phase_text(), "closed");
    EXPECT_FALSE(m.client.active);
}

TEST(KingOnlineClient, ALostLinkKeepsTheSeatForFifteenSecondsAndThenLeaves) {
    Match m(1);
    m.client.join(Record::object());
    ASSERT_TRUE(m.run_until(20.0, [&] { return m.client.phase_text() == "racing"; }));

    // The link drops mid-round: the relay sees the phone leave, the phone retries after 1 s.
    m.relay->drop("pid-0");
    m.link.failed.emit("Connexion au serveur perdue.");
    EXPECT_TRUE(m.client.needs_resume);
    EXPECT_EQ(m.client.status, "Reconnexion en cours… (15 s maximum)");
    EXPECT_EQ(m.link.closes, 1);
    EXPECT_EQ(m.client.phase_text(), "connecting");
    m.link.joining = false;
    for (int i = 0; i < int(0.9 * STEPS_PER_SECOND); ++i) m.frame(false);
    EXPECT_EQ(m.link.reconnects, 0);
    m.run(0.2, false);
    ASSERT_EQ(m.link.reconnects, 1);
    // The rejoin says hello with the resume token; the host welcomes the same seat and sends
    // the current begin, so the round is rebuilt.
    ASSERT_TRUE(m.run_until(3.0, [&] { return m.begins.size() == 2u; }));
    EXPECT_EQ(said(m.link, "hello").back()["resume"], "pid-0");
    EXPECT_EQ(m.client.local_pid, "pid-0");
    EXPECT_FALSE(m.client.needs_resume);
    EXPECT_EQ(m.client.phase_text(), "loading");

    // A second loss with nobody answering: retries every 2 s, then the connection-lost leave.
    std::string left = "-";
    m.client.on_left = [&](const std::string& reason) { left = reason; };
    m.link.failed.emit("Connexion au serveur perdue.");
    const int before = m.link.reconnects;
    m.link.open = false;
    for (int i = 0; i < int(14.5 * STEPS_PER_SECOND); ++i) {
        m.link.joining = false;  // the relay never answers
        m.frame(false);
    }
    EXPECT_TRUE(m.client.active);
    EXPECT_GE(m.link.reconnects - before, 7);
    EXPECT_LE(m.link.reconnects - before, 8);
    for (int i = 0; i < STEPS_PER_SECOND; ++i) {
        m.link.joining = false;
        m.frame(false);
    }
    EXPECT_FALSE(m.client.active);
    EXPECT_EQ(left, "Connexion perdue. La manche en cours n’a pas de nouveau résultat confirmé.");
}

// A seated phone whose link went quiet without a failure (a change of the age gate closes the
// link without a word) takes the failed link's path after 5 s of host silence, 20 s while the
// round loads.
TEST(KingOnlineClient, HostSilenceIsALostLink) {
    struct Case {
        const char* phase;
        double limit;
    } cases[] = {{"racing", KingOnlineClient::HOST_SILENT_SECONDS}, {"loading", KingOnlineClient::LOADING_SECONDS}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phase);
        Match m(1);
        m.client.join(Record::object());
        ASSERT_TRUE(m.run_until(20.0, [&] { return m.client.phase_text() == c.phase; }));
        m.link.open = false;  // nothing reaches the phone any more, and nothing says so
        m.run(c.limit - 0.3, false);
        EXPECT_FALSE(m.client.needs_resume);
        EXPECT_EQ(m.client.phase_text(), c.phase);
        m.run(0.5, false);
        EXPECT_TRUE(m.client.needs_resume);
        EXPECT_EQ(m.client.status, "Reconnexion en cours… (15 s maximum)");
    }
}

// A phone cut off while its match ends rejoins a match that is over: the game server gives it
// the match's result and nothing else (no welcome, no begin). The result ends the window: the
// phone shows it and stays, rather than leave as lost 15 s later.
TEST(KingOnlineClient, AResultHeardDuringAReconnectionEndsIt) {
    Match played(1);
    played.client.join(Record::object());
    ASSERT_TRUE(played.run_until(200.0, [&] { return !played.results.empty(); }));
    const Record result = played.results.front();

    Match m(1);
    m.client.join(Record::object());
    ASSERT_TRUE(m.run_until(20.0, [&] { return m.client.phase_text() == "racing"; }));
    std::string left = "-";
    m.client.on_left = [&](const std::string& reason) { left = reason; };
    m.link.failed.emit("Connexion au serveur de course interrompue.");
    ASSERT_TRUE(m.client.needs_resume);
    m.link.open = false;
    m.run(1.2, false);
    ASSERT_EQ(m.link.reconnects, 1);
    m.link.joining = false;
    m.link.joined.emit();
    m.link.received.emit("server", result);
    EXPECT_EQ(m.client.phase_text(), "result");
    EXPECT_FALSE(m.client.needs_resume);
    ASSERT_EQ(m.results.size(), 1u);
    m.run(20.0, false);
    EXPECT_TRUE(m.client.active);
    EXPECT_EQ(left, "-");
    EXPECT_EQ(m.link.reconnects, 1) << "no rejoin after the result";
}

TEST(KingOnlineClient, DuringTheMatchOnlyAWholeRosterReplacesTheSeats) {
    Match m(1);
    m.client.join(Record::object());
    ASSERT_TRUE(m.run_until(20.0, [&] { return m.client.phase_text() == "racing"; }));
    const Record seats = m.client.members;
    Record room{{"type", "room"}, {"players", Record::array()}, {"options", m.client.options}};
    for (std::size_t i = 0; i < 5; ++i) room["players"].push_back(seats[i]);
    m.link.received.emit("server", room);
    EXPECT_EQ(m.client.members, seats);
    EXPECT_EQ(m.client.phase_text(), "racing");

    room["players"].push_back(seats[5]);
    room["players"][1]["name"] = "Renommé";
    m.link.received.emit("server", room);
    EXPECT_EQ(m.client.members[1]["name"], "Renommé");
    EXPECT_EQ(m.client.phase_text(), "racing") << "a room during the match does not return to the lobby";

    // Frames relayed from another sender than the server are not the server's.
    Record closed{{"type", "closed"}};
    m.link.received.emit("pid-3", closed);
    EXPECT_TRUE(m.client.active);
}

TEST(KingOnlineClient, OnlyAReceiptOfThisPilotAndRoundStartsOneSync) {
    Match m(1);
    m.client.join(Record::object());
    int syncs = 0;
    bool sync_ok = false;
    std::vector<std::int64_t> shown;
    m.client.sync_receipt = [&](const XpReceipt&, std::function<void(bool)> done) {
        ++syncs;
        done(sync_ok);
    };
    m.client.show_receipt = [&](const XpReceipt& r) { shown.push_back(r.gain); };
    ASSERT_TRUE(m.run_until(150.0, [&] { return !m.results.empty(); }));
    const Record result = m.results[0];
    auto with = [&](const Record& xp) {
        Record r = result;
        r["xp"] = xp;
        return r;
    };
    const Record good{{"pilot", "cloud-pilot"}, {"receipt", "session-7:1"}, {"total", 500}, {"gain", 40}};
    struct Case {
        const char* what;
        Record xp;
    };
    const std::vector<Case> refused = {
        {"another pilot", Record{{"pilot", "someone"}, {"receipt", "session-7:1"}, {"total", 500}, {"gain", 40}}},
        {"another epoch", Record{{"pilot", "cloud-pilot"}, {"receipt", "session-7:2"}, {"total", 500}, {"gain", 40}}},
        {"another session", Record{{"pilot", "cloud-pilot"}, {"receipt", "other:1"}, {"total", 500}, {"gain", 40}}},
        {"gain over total", Record{{"pilot", "cloud-pilot"}, {"receipt", "session-7:1"}, {"total", 5}, {"gain", 40}}},
        {"fractional", Record{{"pilot", "cloud-pilot"}, {"receipt", "session-7:1"}, {"total", 500.5}, {"gain", 40}}},
    };
    for (const Case& c : refused) m.link.received.emit("server", with(c.xp));
    EXPECT_EQ(syncs, 0);

    // A failed sync keeps the waiting state and lets the next copy try again; once one
    // succeeded, the re-sent copies start nothing.
    m.link.received.emit("server", with(good));
    EXPECT_EQ(syncs, 1);
    EXPECT_TRUE(shown.empty());
    sync_ok = true;
    m.link.received.emit("server", with(good));
    m.link.received.emit("server", with(good));
    EXPECT_EQ(syncs, 2);
    EXPECT_EQ(shown, std::vector<std::int64_t>{40});
    EXPECT_EQ(m.results.size(), 1u);
}

// The cloud sync answers later: copies arriving meanwhile start no second one, and an answer
// after the player left the match shows nothing.
TEST(KingOnlineClient, ASyncInFlightIsNotRepeatedAndOutlivesNoSession) {
    Match m(1);
    m.client.join(Record::object());
    std::vector<std::function<void(bool)>> pending;
    int shown = 0;
    m.client.sync_receipt = [&](const XpReceipt&, std::function<void(bool)> done) { pending.push_back(std::move(done)); };
    m.client.show_receipt = [&](const XpReceipt&) { ++shown; };
    ASSERT_TRUE(m.run_until(150.0, [&] { return !m.results.empty(); }));
    Record copy = m.results[0];
    copy["xp"] = Record{{"pilot", "cloud-pilot"}, {"receipt", "session-7:1"}, {"total", 500}, {"gain", 40}};
    for (int i = 0; i < 3; ++i) m.link.received.emit("server", copy);
    ASSERT_EQ(pending.size(), 1u);
    m.client.leave();
    pending[0](true);
    EXPECT_EQ(shown, 0);
}

// On the older King-only queue a result's confirmed total is kept by the legacy bridge for the
// pilot that searched, only when it names this session and round; no cloud sync starts.
TEST(KingOnlineClient, OnTheOlderQueueAConfirmedTotalGoesToTheLegacyBridge) {
    test_support::TempDir dir;
    Match m(1);
    profiles::reset_state();
    ASSERT_TRUE(ok(profiles::prepare_installation()));
    const std::string pilot = profiles::create("Camille");
    ASSERT_FALSE(pilot.empty());
    m.client.join(Record::object());
    int syncs = 0;
    m.client.sync_receipt = [&](const XpReceipt&, std::function<void(bool)> done) {
        ++syncs;
        done(true);
    };
    ASSERT_TRUE(m.run_until(150.0, [&] { return !m.results.empty(); }));
    m.client.build = "qz-global-v1";
    m.client.profile_id = pilot;
    auto with = [&](const std::string& receipt, int total) {
        Record r = m.results[0];
        r["xp"] = Record{{"total", total}, {"gain", 40}, {"source", "global"}, {"receipt", receipt}, {"mode", "king"}};
        return r;
    };
    const std::string file = files::user_path(progression_bridge::path(pilot));
    m.link.received.emit("server", with("other:1", 900));
    m.link.received.emit("server", with("session-7:2", 900));
    EXPECT_FALSE(files::exists(file)) << "another session's or round's total";
    m.link.received.emit("server", with("session-7:1", 500));
    ASSERT_TRUE(files::exists(file));
    const auto stored = records::parse_json(files::read_file(file).bytes, 4096);
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)["total"], 500);
    EXPECT_EQ(syncs, 0);
    profiles::reset_state();
}

// Ways a session ends, each from a scripted server.
TEST(KingOnlineClient, EndsWithTheRightSentence) {
    struct Case {
        const char* what;
        std::vector<Record> frames;
        double wait;
        std::string reason;
    };
    const Record welcome{{"type", "welcome"}, {"pid", "p1"}, {"resume", "p1"}};
    const std::vector<Case> cases = {
        {"closed without reason", {welcome, Record{{"type", "closed"}}}, 0.0, "Le serveur de course est indisponible."},
        {"closed with reason", {welcome, Record{{"type", "closed"}, {"reason", "Fin.\x01"}}}, 0.0, "Fin."},
        {"rejected", {Record{{"type", "reject"}, {"reason", "Accès à cette course non autorisé."}, {"code", ""}}}, 0.0,
         "Accès à cette course non autorisé."},
        {"another mode", {welcome, Record{{"type", "begin"}, {"mode", "coliseum"}}}, 0.0, "Le serveur a proposé un autre mode de jeu."},
        {"no welcome", {}, 36.0, "La préparation de la course a expiré."},
    };
    for (const Case& c : cases) {
        struct Script : ClientMatchLink {
            std::vector<Record> sent;
            void join(const Record&) override {}
            void reconnect() override {}
            void send(const Record& m, bool) override { sent.push_back(m); }
            void close() override {}
        } link;
        double clock = 0.0;
        std::string left = "-";
        KingOnlineClient client;
        client.link = &link;
        client.clock = [&] { return clock; };
        client.on_left = [&](const std::string& r) { left = r; };
        ProgressModel preparation;
        client.preparation = &preparation;
        client.preparation_token = preparation.begin("global");
        client.join(Record::object());
        link.joined.emit();
        for (const Record& f : c.frames) link.received.emit("server", f);
        for (double t = 0; t < c.wait; t += 0.5) {
            clock += 0.5;
            client.update();
        }
        EXPECT_FALSE(client.active) << c.what;
        EXPECT_EQ(left, c.reason) << c.what;
        EXPECT_EQ(preparation.error, c.reason) << c.what;
        EXPECT_EQ(client.status, c.reason) << c.what;
        EXPECT_TRUE(std::none_of(link.sent.begin(), link.sent.end(), [](const Record& m) { return m.value("type", "") == "leave"; }))
            << c.what;
    }
}

// Phones often join the relay before the match server does, and the relay drops what reaches a
// match without its server: the hello goes again every 2 s until the welcome comes.
TEST(KingOnlineClient, AHelloIsRepeatedUntilItsWelcome) {
    struct Script : ClientMatchLink {
        int hellos = 0;
        void join(const Record&) override {}
        void reconnect() override {}
        void send(const Record& m, bool) override { hellos += m.value("type", "") == "hello"; }
        void close() override {}
    } link;
    double clock = 0.0;
    KingOnlineClient client;
    client.link = &link;
    client.clock = [&] { return clock; };
    client.join(Record::object());
    link.joined.emit();
    const auto run = [&](double seconds) {
        for (double t = 0; t < seconds; t += 0.25) {
            clock += 0.25;
            client.update();
        }
    };
    run(5.0);
    EXPECT_EQ(link.hellos, 3);
    link.received.emit("server", Record{{"type", "welcome"}, {"pid", "p1"}, {"resume", "p1"}});
    run(10.0);
    EXPECT_EQ(link.hellos, 3);
    EXPECT_TRUE(client.active);
}

TEST(KingOnlineClient, ALinkFailureBeforeAnySeatLeavesWithTheLinksReason) {
    struct Script : ClientMatchLink {
        void join(const Record&) override {}
        void reconnect() override {}
        void send(const Record&, bool) override {}
        void close() override {}
    } link;
    std::string left;
    KingOnlineClient client;
    client.link = &link;
    client.clock = [] { return 0.0; };
    client.on_left = [&](const std::string& r) { left = r; };
    client.join(Record::object());
    link.failed.emit("Authentification refusée.");
    EXPECT_FALSE(client.active);
    EXPECT_EQ(left, "Authentification refusée.");
}

}  // namespace
}  // namespace velkstra::game
