// A match-server instance in a headless tree, hosting a King match through a stand-in of the
// relay: who it admits, how it drives every seat, what it sends, its timers and its one report.
#include "game/server/server_instance.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/record_members.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/physics/rigid_body3d.hpp"
#include "engine/render/camera_3d.hpp"
#include "engine/render/environment.hpp"
#include "engine/render/geometry_instance_3d.hpp"
#include "engine/render/light_3d.hpp"
#include "engine/ui/control.hpp"
#include "game/audio/server_audio.hpp"
#include "game/catalog/vehicle_metas.hpp"
#include "game/coliseum/arena_match.hpp"
#include "game/network/king_replica.hpp"
#include "game/online/modes.hpp"
#include "game/network/room_session.hpp"
#include "game/round/king_round.hpp"
#include "game/server/king_online_host.hpp"
#include "game/server/mode_host.hpp"
#include "game/server/relay_standin_link.hpp"
#include "game/world/surface_effects.hpp"
#include "support/temp_dir.hpp"

namespace velkstra::game {
namespace {

constexpr int STEPS_PER_SECOND = 60;
const std::string BUILD(modes::BUILD);

// People at seats 0 and 3 ("pid-0", "pid-3"), bots elsewhere, each seat in a vehicle of its own.
Record king_job(int rounds = 1, int seats = 6, int duration = 60) {
    Record players = Record::array();
    for (int slot = 0; slot < seats; ++slot) {
        const bool person = slot == 0 || slot == 3;
        players.push_back(Record{{"pid", "pid-" + std::to_string(slot)},
                                 {"bot", !person},
                                 {"name", (person ? "Joueur " : "Robot ") + std::to_string(slot)},
                                 {"vehicle", slot + 1},
                                 {"number", 20 + slot}});
    }
    return Record{{"id", "session-7"},    {"mode", "king"},         {"build", BUILD}, {"rules", "king-online-v4-forest-glacier-draft"},
                  {"match_id", "match-7"}, {"worker_token", "tok"},
                  {"options", Record{{"track", 0}, {"participants", seats}, {"rounds", rounds}, {"duration", duration}, {"seed", 7}}},
                  {"players", players}};
}

struct ServerRun {
    test_support::TempDir data;
    SceneTree tree;
    ServerInstance* server = nullptr;
    RelayStandInLink* link = nullptr;
    std::vector<Record> reports;
    std::string device = "worker-device";

    // `with_modes` registers the Coliseum and Fugitif host beside King's.
    explicit ServerRun(const Record& job, bool with_modes = false) {
        ServerInstance::Hosts hosts;
        hosts["king"] = [this](const WorkerJob&) -> std::unique_ptr<MatchHost> {
            return std::make_unique<KingOnlineHost>(make_link(), ServerAudio::attach);
        };
        if (with_modes)
            for (const char* mode : {"coliseum", "fugitif"})
                hosts[mode] = [this](const WorkerJob&) -> std::unique_ptr<MatchHost> { return std::make_unique<ModeHost>(make_link()); };
        server = static_cast<ServerInstance*>(tree.set_current_scene_now(std::make_unique<ServerInstance>(std::move(hosts))));
        server->on_report = [this](const Record& report) { reports.push_back(report); };
        assign(job);
    }
    std::unique_ptr<RelayStandInLink> make_link() {
        auto made = std::make_unique<RelayStandInLink>();
        made->device_id = [this] { return device; };
        link = made.get();
        return made;
    }
    void assign(const Record& job) {
        if (!job.is_null()) server->host_assignment(WorkerJob::from_record(job));
    }
    KingOnlineHost* host() const { return dynamic_cast<KingOnlineHost*>(server->host()); }
    // `each` runs before every frame (the players' frames arriving).
    void step(double seconds, const std::function<void()>& each = {}) {
        const int count = static_cast<int>(seconds * STEPS_PER_SECOND + 0.5);
        for (int i = 0; i < count && !tree.quit_requested(); ++i) {
            if (each) each();
            tree.iteration(SceneTree::PHYSICS_DELTA);
        }
    }
    // Steps until `done` holds (at most `seconds`); the host's clock when it did, else -1.
    double step_until(double seconds, const std::function<bool()>& done, const std::function<void()>& each = {}) {
        for (int i = 0; i < int(seconds * STEPS_PER_SECOND); ++i) {
            if (done()) return host()->now();
            if (each) each();
            tree.iteration(SceneTree::PHYSICS_DELTA);
        }
        return done() ? host()->now() : -1.0;
    }
    void say(const std::string& pid, Record message) { link->deliver(pid, std::move(message)); }
    // A frame as the relay's link hands it on: offered to the host as its plain text first, and
    // delivered parsed when the host declines it or the text is not plain.
    void offer(const std::string& pid, const Record& message) {
        const std::string text = records::to_json(message);
        records::PlainMembers members;
        if (link->on_plain && records::plain_members(text, 32, members) &&
            link->on_plain(pid, records::plain_string(members.find("type")), members)) {
            ++taken_plain;
            return;
        }
        say(pid, message);
    }
    void hello(const std::string& pid, const std::string& build = BUILD) { say(pid, Record{{"type", "hello"}, {"build", build}, {"resume", ""}}); }
    // The messages of one type sent to `pid`, in order.
    std::vector<Record> to(const std::string& pid, const std::string& type) const {
        std::vector<Record> out;
        for (const auto& sent : link->sent)
            if (sent.message.value("type", "") == type && std::find(sent.to.begin(), sent.to.end(), pid) != sent.to.end())
                out.push_back(sent.message);
        return out;
    }
    // A player's frames, as a phone sends them: pings in the lobby, loaded for the current epoch,
    // then inputs, and `next` after a round.
    void play(const std::string& pid, bool gas = true) {
        KingOnlineHost* h = host();
        if (h->phase() == "lobby") say(pid, Record{{"type", "ping"}, {"stamp", h->now()}});
        if (h->phase() == "loading") say(pid, Record{{"type", "loaded"}, {"epoch", h->epoch()}});
        if (h->phase() == "racing")
            say(pid, Record{{"type", "input"}, {"epoch", h->epoch()}, {"seq", ++seq}, {"input", {{"gas", gas}, {"brake", !gas}, {"steering", 0.0}}}});
        if (h->phase() == "result") say(pid, Record{{"type", "next"}, {"epoch", h->epoch()}});
    }
    std::int64_t seq = 0;
    int taken_plain = 0;
};

// What a tree holds that only a screen or a speaker would need.
struct DrawnNodes {
    int controls = 0, geometry = 0, textured = 0, scenery = 0, effects = 0;
};

void count_drawn(const Node& node, DrawnNodes& out) {
    if (dynamic_cast<const Control*>(&node)) ++out.controls;
    if (const auto* g = dynamic_cast<const GeometryInstance3D*>(&node)) {
        ++out.geometry;
        if (g->material_override) ++out.textured;
    }
    if (dynamic_cast<const Camera3D*>(&node) || dynamic_cast<const Light3D*>(&node) || dynamic_cast<const WorldEnvironment*>(&node))
        ++out.scenery;
    if (dynamic_cast<const SurfaceEffects*>(&node)) ++out.effects;
    for (const auto& child : node.children()) count_drawn(*child, out);
}

TEST(ServerInstance, AReservedPlayerIsWelcomedAndTheMatchStartsAfterTheFillDelay) {
    ServerRun run(king_job());
    ASSERT_NE(run.host(), nullptr);
    EXPECT_TRUE(run.link->opened);
    EXPECT_EQ(run.host()->phase(), "lobby");
    EXPECT_EQ(run.host()->scene(), nullptr) << "no world is built while the instance waits for its players";

    run.step(1.0);
    run.hello("pid-0");
    ASSERT_EQ(run.to("pid-0", "welcome").size(), 1u);
    EXPECT_EQ(run.to("pid-0", "welcome")[0], (Record{{"type", "welcome"}, {"pid", "pid-0"}, {"resume", "pid-0"}}));
    const std::vector<Record> rooms = run.to("pid-0", "room");
    ASSERT_FALSE(rooms.empty());
    EXPECT_EQ(rooms.back()["players"].size(), 6u) << "every seat of the job, bots included";
    EXPECT_EQ(rooms.back()["players"][0]["connected"], true);
    EXPECT_EQ(rooms.back()["players"][3]["connected"], false);

    // Outsiders, wrong builds and bot seats are refused; the seat list does not change.
    for (const auto& [pid, build] : std::vector<std::pair<std::string, std::string>>{
             {"intruder", BUILD}, {"pid-1", BUILD}, {"pid-3", "qz-global-v1"}}) {
        run.hello(pid, build);
        const std::vector<Record> rejects = run.to(pid, "reject");
        ASSERT_EQ(rejects.size(), 1u) << pid;
        EXPECT_EQ(rejects[0]["reason"], "Accès à cette course non autorisé.");
        EXPECT_EQ(rejects[0]["code"], "");
        EXPECT_TRUE(run.to(pid, "welcome").empty()) << pid;
    }

    // Seat 3's person never comes: the match begins 15 s after the join, and only then.
    const double begun = run.step_until(20.0, [&] { return !run.to("pid-0", "begin").empty(); }, [&] { run.play("pid-0"); });
    EXPECT_NEAR(begun, KingOnlineHost::FILL_SECONDS, 0.1);
    const Record begin = run.to("pid-0", "begin")[0];
    EXPECT_EQ(begin["mode"], "king");
    EXPECT_EQ(begin["session"], "session-7");
    EXPECT_EQ(begin["epoch"], 1);
    EXPECT_EQ(run.host()->names()[3], "Joueur 3 · BOT");
    EXPECT_EQ(run.host()->names()[0], "Joueur 0");
    EXPECT_EQ(run.host()->names()[1], "Robot 1");

    // Loaded: go and a full snapshot, then snapshots at 30 a second and race_aux at 5.
    run.step(0.2, [&] { run.play("pid-0"); });
    ASSERT_EQ(run.host()->phase(), "racing");
    ASSERT_EQ(run.to("pid-0", "go").size(), 1u);
    const std::size_t snapshots = run.to("pid-0", "snapshot").size();
    const std::size_t aux = run.to("pid-0", "race_aux").size();
    run.step(2.0, [&] { run.play("pid-0"); });
    EXPECT_NEAR(double(run.to("pid-0", "snapshot").size() - snapshots), 60.0, 2.0);
    EXPECT_NEAR(double(run.to("pid-0", "race_aux").size() - aux), 10.0, 1.0);
    // The round's first race_aux carries the match state, the events and the cues; the later ones
    // each only when it changed, and a guest that keeps the last one holds the host's own.
    const std::vector<Record> auxes = run.to("pid-0", "race_aux");
    ASSERT_FALSE(auxes.empty());
    EXPECT_TRUE(auxes.front()["audio_events"].is_array());
    EXPECT_TRUE(auxes.front()["match"].is_object());
    KingGuestReplica guest;
    int with_match = 0, same_in_a_row = 0;
    Record last_match;
    for (const Record& a : auxes) {
        with_match += a.contains("match") ? 1 : 0;
        if (a.contains("match")) {
            same_in_a_row = a["match"] == last_match ? same_in_a_row + 1 : 0;
            last_match = a["match"];
            EXPECT_LE(same_in_a_row, 1) << "the match state went out a third time without changing";
        }
        EXPECT_TRUE(guest.receive_aux(a));
    }
    EXPECT_LE(with_match, 6) << "the match state went out again without changing";
    EXPECT_EQ(guest.match, run.host()->scene()->match_info().to_record());
    // The realtime ones travel packed, and read back as the room's form.
    const Record last = run.to("pid-0", "snapshot").back();
    EXPECT_TRUE(last.contains("packed"));
    EXPECT_EQ(KingReplica::unpacked(last)["state"]["cars"].size(), 6u);

    DrawnNodes drawn;
    count_drawn(*run.tree.root(), drawn);
    EXPECT_EQ(drawn.controls, 0);
    EXPECT_EQ(drawn.geometry, 0) << "no mesh, label or particle system";
    EXPECT_EQ(drawn.textured, 0);
    EXPECT_EQ(drawn.scenery, 0) << "no camera, light or environment";
    EXPECT_EQ(drawn.effects, 0) << "no spray, marks or sparks to simulate";
    EXPECT_EQ(run.host()->scene()->find_child("GameAudio", false), nullptr);
    EXPECT_NE(run.host()->scene()->find_child_as<ServerAudio>("ServerAudio", false), nullptr);
    EXPECT_TRUE(std::filesystem::is_empty(run.data.path())) << "no pilot, ledger or setting is read into being";
    EXPECT_TRUE(run.reports.empty());
}

// Seats 0 (on the gas) and 3 (braking) come and play; both loaded, the match starts at once
// (every human came): countdown, then the race.
void race_seats_0_and_3(ServerRun& run) {
    run.hello("pid-0");
    run.hello("pid-3");
    run.step(7.0, [&] {
        run.play("pid-0", true);
        run.play("pid-3", false);
    });
    ASSERT_NE(run.host()->scene(), nullptr);
    ASSERT_EQ(run.host()->scene()->match_info().phase, MatchPhase::Racing);
}

TEST(ServerInstance, SeatsAreDrivenByTheirPeopleTheirBotsOrNothing) {
    ServerRun run(king_job());
    ASSERT_NO_FATAL_FAILURE(race_seats_0_and_3(run));
    KingRound* match = run.host()->scene();
    const auto& cars = match->competitors();
    ASSERT_EQ(cars.size(), 6u);
    for (std::size_t slot = 0; slot < cars.size(); ++slot)
        EXPECT_EQ(vehicle_metas::integer(cars[slot]->meta(), vehicle_metas::MODEL_ID, -1), int(slot) + 1) << "slot " << slot;
    std::vector<Transform3D> start;
    for (const RigidBody3D* body : cars) start.push_back(body->global_transform());
    auto ahead = [&](std::size_t slot) { return (cars[slot]->global_position() - start[slot].origin).dot(-start[slot].basis.z()); };
    run.step(3.0, [&] {
        run.play("pid-0", true);
        run.play("pid-3", false);
    });
    EXPECT_GT(ahead(0), 5.0f);
    EXPECT_LT(ahead(3), 0.5f) << "seat 3's brake holds it: its person drives, not its bot";
    EXPECT_GT(ahead(1), 5.0f) << "a bot seat drives itself";

    // Seat 3 stays connected but quiet: neutral controls, no bot. Then it goes silent > 3 s:
    // marked gone, its bot takes over and its label says so.
    start.assign(cars.size(), Transform3D());
    for (std::size_t i = 0; i < cars.size(); ++i) start[i] = cars[i]->global_transform();
    run.step(4.5, [&] { run.play("pid-0", true); });
    EXPECT_EQ(run.host()->members()[3]["connected"], false);
    EXPECT_EQ(run.host()->names()[3], "Joueur 3 · BOT");
    run.step(3.0, [&] { run.play("pid-0", true); });
    EXPECT_GT((cars[3]->global_position() - start[3].origin).length(), 5.0f) << "seat 3's bot took over";
}

// The realtime channel may reorder: a seat's late input never overrides a newer one, and a
// malformed one changes nothing.
TEST(ServerInstance, ASeatsLateOrMalformedInputsChangeNothing) {
    ServerRun run(king_job());
    ASSERT_NO_FATAL_FAILURE(race_seats_0_and_3(run));
    KingRound* match = run.host()->scene();
    const RigidBody3D* car = match->competitors()[3];
    const Transform3D start = car->global_transform();
    auto input = [&](std::int64_t seq, const Record& record) {
        run.say("pid-3", Record{{"type", "input"}, {"epoch", run.host()->epoch()}, {"seq", seq}, {"input", record}});
    };
    const Record gas{{"gas", true}, {"brake", false}, {"steering", 0.0}};
    int frame = 0;
    run.step(3.0, [&] {
        run.play("pid-0", true);
        if (frame++ % 4 != 0) return;  // within the seat's message allowance
        const std::int64_t newest = run.seq += 3;
        input(newest, Record{{"gas", false}, {"brake", true}, {"steering", 0.0}});
        input(newest - 1, gas);  // overtaken on the way
        Record bad = gas;
        bad["steering"] = std::numeric_limits<double>::quiet_NaN();
        input(newest + 1, bad);
        bad = gas;
        bad["boost"] = -1;
        input(newest + 1, bad);
        input(newest + 1, Record{{"gas", true}, {"brake", false}, {"steer", 0.0}});
    });
    EXPECT_LT((car->global_position() - start.origin).dot(-start.basis.z()), 0.5f)
        << "the brake of the newest valid input holds it back";
}

// An input counts for the round it names, or for the current one when it names none; an epoch
// that is no whole serial makes the whole packet malformed.
TEST(ServerInstance, AnInputDrivesOnlyForTheCurrentEpoch) {
    struct Case {
        const char* what;
        std::function<Record(std::int64_t current)> epoch;  // null: no epoch field
        bool drives;
    };
    const std::vector<Case> cases = {
        {"no epoch", nullptr, true},
        {"the current epoch", [](std::int64_t e) { return Record(e); }, true},
        {"the current epoch as a real", [](std::int64_t e) { return Record(double(e)); }, true},
        {"the last epoch", [](std::int64_t e) { return Record(e - 1); }, false},
        {"a fraction", [](std::int64_t e) { return Record(double(e) + 0.5); }, false},
        {"a text", [](std::int64_t e) { return Record(std::to_string(e)); }, false},
        {"a negative", [](std::int64_t) { return Record(-1); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServerRun run(king_job());
        ASSERT_NO_FATAL_FAILURE(race_seats_0_and_3(run));
        const RigidBody3D* car = run.host()->scene()->competitors()[3];
        const Transform3D start = car->global_transform();
        run.step(2.5, [&] {
            run.play("pid-0", true);
            Record message{{"type", "input"}, {"seq", ++run.seq}, {"input", {{"gas", true}, {"brake", false}, {"steering", 0.0}}}};
            if (c.epoch) message["epoch"] = c.epoch(run.host()->epoch());
            run.say("pid-3", message);
        });
        const float ahead = (car->global_position() - start.origin).dot(-start.basis.z());
        // On idle pedals the seat's car rolls a couple of metres; on the gas it runs past 20.
        if (c.drives) EXPECT_GT(ahead, 15.0f);
        else EXPECT_LT(ahead, 5.0f);
    }
}

// The host reads its seats' inputs and acknowledgements from their plain texts where it can: the
// match, what the seats are sent and their message allowance are those of the parsed records.
TEST(ServerInstance, PlainTextsPlayAsTheirParsedRecords) {
    ServerRun parsed(king_job(1, 4)), plain(king_job(1, 4));
    for (ServerRun* run : {&parsed, &plain}) ASSERT_NO_FATAL_FAILURE(race_seats_0_and_3(*run));
    const auto frames = [](ServerRun& run, const std::function<void(const std::string&, const Record&)>& send) {
        int frame = 0;
        run.step(4.0, [&] {
            run.play("pid-0", true);
            const std::int64_t epoch = run.host()->epoch();
            const double steering = std::round(std::sin(frame * 0.05) * 1000.0) / 1000.0;
            Record input{{"gas", frame % 50 < 40}, {"brake", frame % 50 >= 45}, {"steering", steering}, {"boost", frame / 60}};
            Record message{{"type", "input"}, {"seq", ++run.seq}, {"input", input}};
            if (frame % 3 == 0) message["epoch"] = epoch;
            if (frame % 7 == 0) message["epoch"] = epoch - 1;              // last round's: heard, not driven
            if (frame % 11 == 0) message["input"]["boost"] = 2.0 + frame;  // a real count: parsed
            if (frame % 13 == 0) message["input"]["steering"] = 1.5;       // out of range: refused
            send("pid-3", message);
            if (frame % 6 == 0) send("pid-3", Record{{"type", "snapshot_ack"}, {"seq", frame}});
            ++frame;
        });
        // A flood of acknowledgements uses up the second's allowance: the ping after it is cut.
        for (int i = 0; i < RoomSession::RATE_LIMIT; ++i) send("pid-0", Record{{"type", "snapshot_ack"}, {"seq", 1000 + i}});
        run.say("pid-0", Record{{"type", "ping"}, {"stamp", -7.0}});
    };
    frames(parsed, [&](const std::string& pid, const Record& m) { parsed.say(pid, m); });
    frames(plain, [&](const std::string& pid, const Record& m) { plain.offer(pid, m); });
    const RigidBody3D* car = plain.host()->scene()->competitors()[3];
    EXPECT_GT(car->linear_velocity().length(), 1.0f) << "the plain inputs drive";
    EXPECT_EQ(records::canonical_json(parsed.host()->scene()->to_record()), records::canonical_json(plain.host()->scene()->to_record()));
    ASSERT_EQ(parsed.link->sent.size(), plain.link->sent.size());
    // A cue's variant is drawn at random on every instance: the rest of each message is compared.
    const auto without_cues = [](Record message) {
        message.erase("audio_events");
        return records::canonical_json(message);
    };
    for (std::size_t i = 0; i < parsed.link->sent.size(); ++i)
        ASSERT_EQ(without_cues(parsed.link->sent[i].message), without_cues(plain.link->sent[i].message)) << i;
    for (ServerRun* run : {&parsed, &plain})
        EXPECT_TRUE(run->to("pid-0", "pong").empty() || run->to("pid-0", "pong").back().value("stamp", 0.0) != -7.0);
    EXPECT_GT(plain.taken_plain, 200) << "most frames are read where they lie";
}

TEST(ServerInstance, OneJobPlaysTheSameMatchOnEveryInstance) {
    // The job's seed, not the machine, decides the grid, the bots and the truck.
    ServerRun a(king_job(1, 3)), b(king_job(1, 3));
    a.step(22.0);
    b.step(22.0);
    ASSERT_NE(a.host()->scene(), nullptr);
    EXPECT_EQ(records::canonical_json(a.host()->scene()->to_record()), records::canonical_json(b.host()->scene()->to_record()));
}

TEST(ServerInstance, ACompleteMatchSendsItsResultAndReportsItOnce) {
    ServerRun run(king_job(2, 2));
    run.hello("pid-0");
    // Two rounds of at most 60 s (or won sooner), each after a countdown, 8 s apart at most.
    const double done = run.step_until(200.0, [&] { return !run.reports.empty(); }, [&] { run.play("pid-0"); });
    ASSERT_GT(done, 0.0);
    ASSERT_EQ(run.reports.size(), 1u);
    const Record report = run.reports[0];
    EXPECT_EQ(report["type"], "result");
    EXPECT_EQ(report["id"], "session-7:2");
    EXPECT_EQ(report["epoch"], 2);
    EXPECT_EQ(report["mode"], "king");
    EXPECT_EQ(report["rules"], "king-online-v4-forest-glacier-draft");
    EXPECT_EQ(report["names"], Record::array({"Joueur 0", "Robot 1"}));
    ASSERT_EQ(report["facts"].size(), 2u);
    for (std::size_t slot = 0; slot < 2; ++slot) {
        EXPECT_EQ(report["facts"][slot]["vehicle"], int(slot) + 1);
        EXPECT_EQ(report["facts"][slot]["track"], 0);
        EXPECT_TRUE(report["facts"][slot]["won"].is_boolean());
    }
    EXPECT_EQ(run.to("pid-0", "result").back(), report) << "the report is the message the players got";
    EXPECT_EQ(run.to("pid-0", "begin").size(), 2u);

    // The result goes out again once a second for 5 s, then only heartbeats; nobody is
    // abandoned while the final result shows, and a late link failure adds no report.
    const std::size_t results = run.to("pid-0", "result").size();
    run.step(30.0, [&] { run.say("pid-0", Record{{"type", "ping"}, {"stamp", 1.0}}); });
    EXPECT_NEAR(double(run.to("pid-0", "result").size() - results), 4.0, 1.0);
    EXPECT_EQ(run.to("pid-0", "begin").size(), 2u);
    run.link->drop("pid-0");
    run.step(25.0);
    run.link->fail("Connexion au serveur de course interrompue.");
    run.step(2.0);
    EXPECT_EQ(run.reports.size(), 1u);
    EXPECT_EQ(run.server->report(), report);
    EXPECT_FALSE(run.tree.quit_requested()) << "the launcher ends the instance, not the instance itself";
    run.server->stop();
    EXPECT_TRUE(run.tree.quit_requested());
    EXPECT_EQ(run.tree.exit_code(), 0);
}

// The realtime link may lose a race_aux: whichever single records are lost, the change one of
// them carried reaches the phone in the next, and after each record that arrives the phone
// holds what one that lost none holds.
TEST(ServerInstance, ARaceAuxChangeLandsThoughTheRecordCarryingItIsLost) {
    ServerRun run(king_job(2, 6));
    run.hello("pid-0");
    ASSERT_GT(run.step_until(240.0, [&] { return !run.reports.empty(); }, [&] { run.play("pid-0"); }), 0.0);
    const std::vector<Record> auxes = run.to("pid-0", "race_aux");
    ASSERT_GT(auxes.size(), 100u);

    // A phone follows each round with a mirror of its own.
    const auto new_round = [&](std::size_t i) { return i == 0 || auxes[i]["epoch"] != auxes[i - 1]["epoch"]; };

    // What a phone that lost nothing holds after each record.
    std::vector<std::pair<Record, Record>> whole;
    KingGuestReplica all;
    for (std::size_t i = 0; i < auxes.size(); ++i) {
        if (new_round(i)) all = KingGuestReplica();
        ASSERT_TRUE(all.receive_aux(auxes[i])) << i;
        whole.emplace_back(all.match, all.events);
    }
    const auto changes_at = [&](std::size_t i) { return new_round(i) || whole[i] != whole[i - 1]; };
    std::size_t changes = 0;
    for (std::size_t i = 0; i < auxes.size(); ++i) changes += changes_at(i) ? 1 : 0;
    ASSERT_GE(changes, 4u) << "the match state and the awards move on";

    struct Loss {
        const char* name;
        std::function<bool(std::size_t)> lost;
    };
    const Loss losses[] = {
        {"the first record of each change", changes_at},
        {"every other one, the first included", [](std::size_t i) { return i % 2 == 0; }},
        {"every other one, from the second", [](std::size_t i) { return i % 2 == 1; }},
        {"one in three", [](std::size_t i) { return i % 3 == 1; }},
    };
    for (const Loss& loss : losses) {
        KingGuestReplica phone;
        for (std::size_t i = 0; i < auxes.size(); ++i) {
            if (new_round(i)) phone = KingGuestReplica();
            if (loss.lost(i)) continue;
            ASSERT_TRUE(phone.receive_aux(auxes[i])) << loss.name << ", record " << i;
            EXPECT_EQ(phone.match, whole[i].first) << loss.name << ", record " << i;
            EXPECT_EQ(phone.events, whole[i].second) << loss.name << ", record " << i;
        }
    }
}

TEST(ServerInstance, BetweenRoundsTheNextBeginsWhenEveryoneAsksOrAfterEightSeconds) {
    ServerRun run(king_job(3, 2, 60));
    run.hello("pid-0");
    bool asks = true;
    const auto player = [&] {
        KingOnlineHost* h = run.host();
        if (h->phase() == "result" && !asks) run.say("pid-0", Record{{"type", "ping"}, {"stamp", 0.0}});
        else run.play("pid-0");
    };
    ASSERT_GT(run.step_until(100.0, [&] { return run.host()->phase() == "result"; }, player), 0.0);
    const double first = run.host()->now();
    ASSERT_GT(run.step_until(10.0, [&] { return run.host()->phase() != "result"; }, player), 0.0);
    EXPECT_LT(run.host()->now() - first, 0.2) << "the only player asked: the next round at once";
    asks = false;
    ASSERT_GT(run.step_until(100.0, [&] { return run.host()->phase() == "result"; }, player), 0.0);
    const double second = run.host()->now();
    ASSERT_GT(run.step_until(10.0, [&] { return run.host()->phase() != "result"; }, player), 0.0);
    EXPECT_NEAR(run.host()->now() - second, KingOnlineHost::NEXT_SECONDS, 0.1);
    EXPECT_EQ(run.host()->epoch(), 3);
}

TEST(ServerInstance, AMatchNobodyJoinsIsAbandonedOnceAfterTwentySeconds) {
    ServerRun run(king_job());
    const double abandoned = run.step_until(40.0, [&] { return !run.reports.empty(); });
    EXPECT_GE(abandoned, 20.0);
    EXPECT_LE(abandoned, 23.0);
    EXPECT_EQ(run.host()->phase(), "abandoned");
    run.step(10.0);
    ASSERT_EQ(run.reports.size(), 1u) << "the abandoned report is not repeated each second";
    EXPECT_EQ(run.reports[0], (Record{{"abandoned", true}}));
    run.hello("pid-0");
    EXPECT_TRUE(run.to("pid-0", "welcome").empty()) << "nobody joins a match already reported";
}

TEST(ServerInstance, ReconnectionWithinTheWindowResumesTheSeatAndLaterIsRefused) {
    ServerRun run(king_job());
    run.hello("pid-0");
    run.hello("pid-3");
    run.step(8.0, [&] {
        run.play("pid-0");
        run.play("pid-3");
    });
    ASSERT_EQ(run.host()->phase(), "racing");
    // pid-3 drops and comes back 10 s later: welcomed, sent the current begin, loads, goes on.
    run.link->drop("pid-3");
    run.step(10.0, [&] { run.play("pid-0"); });
    run.hello("pid-3");
    EXPECT_EQ(run.to("pid-3", "welcome").size(), 2u);
    EXPECT_EQ(run.to("pid-3", "begin").back()["epoch"], run.host()->epoch());
    const std::size_t gos = run.to("pid-3", "go").size();
    run.say("pid-3", Record{{"type", "loaded"}, {"epoch", run.host()->epoch()}});
    EXPECT_EQ(run.to("pid-3", "go").size(), gos + 1) << "a late joiner that loaded is caught up";
    EXPECT_EQ(run.host()->members()[3]["connected"], true);

    // A late joiner that never reports loaded is marked gone again 20 s after its admission.
    run.link->drop("pid-3");
    run.step(1.0, [&] { run.play("pid-0"); });
    run.hello("pid-3");
    run.step(21.5, [&] {
        run.play("pid-0");
        if (run.host()->phase() == "racing")
            run.say("pid-3", Record{{"type", "input"}, {"epoch", run.host()->epoch()}, {"seq", ++run.seq}, {"input", {{"gas", true}, {"brake", false}, {"steering", 0.0}}}});
    });
    EXPECT_EQ(run.host()->members()[3]["connected"], false);

    // Gone more than 15 s: refused for the rest of the match.
    run.step(16.0, [&] { run.play("pid-0"); });
    run.hello("pid-3");
    ASSERT_FALSE(run.to("pid-3", "reject").empty());
    EXPECT_EQ(run.to("pid-3", "reject").back()["reason"], "La fenêtre de reconnexion est terminée.");

    // A player who leaves gives the seat up for good.
    run.say("pid-0", Record{{"type", "leave"}});
    EXPECT_EQ(run.host()->members()[0]["connected"], false);
    run.hello("pid-0");
    EXPECT_EQ(run.to("pid-0", "reject").back()["reason"], "Accès à cette course non autorisé.");
}

TEST(ServerInstance, PauseChangesNothingAndFloodsAreCut) {
    ServerRun run(king_job(1, 4));
    run.hello("pid-0");
    run.step(16.0, [&] { run.play("pid-0"); });
    ASSERT_EQ(run.host()->phase(), "racing");
    run.say("pid-0", Record{{"type", "pause"}});
    EXPECT_FALSE(run.host()->scene()->menu_open());
    // A late joiner floods: its hello and 400 pings in one frame, of which only the first 160
    // messages of that second are heard.
    run.hello("pid-3");
    for (int i = 0; i < 400; ++i) run.say("pid-3", Record{{"type", "ping"}, {"stamp", double(i)}});
    EXPECT_EQ(run.to("pid-3", "pong").size(), std::size_t(RoomSession::RATE_LIMIT) - 1) << "the hello counts too";
    run.step(1.1, [&] { run.play("pid-0"); });
    run.say("pid-3", Record{{"type", "ping"}, {"stamp", 1.0}});
    EXPECT_EQ(run.to("pid-3", "pong").size(), std::size_t(RoomSession::RATE_LIMIT)) << "a new second, a new allowance";
}

TEST(ServerInstance, FailedLinksAndBadJobsReportAbandonedOnceAndBuildNothing) {
    {
        ServerRun run{Record()};
        run.device.clear();
        run.assign(king_job());
        ASSERT_EQ(run.reports.size(), 1u) << "no worker identity: the link cannot open";
        EXPECT_EQ(run.reports[0], (Record{{"abandoned", true}}));
        EXPECT_EQ(run.host()->phase(), "closed");
        run.step(25.0);
        EXPECT_EQ(run.reports.size(), 1u);
    }
    {
        ServerRun run(king_job());
        run.hello("pid-0");
        run.step(2.0, [&] { run.play("pid-0"); });
        run.link->fail("Connexion au serveur de course interrompue.");
        ASSERT_EQ(run.reports.size(), 1u) << "a lost link mid-match is reported, not left silent";
        EXPECT_EQ(run.reports[0], (Record{{"abandoned", true}}));
        EXPECT_TRUE(run.link->closed);
        EXPECT_EQ(run.host()->phase(), "closed");
        run.step(25.0);
        EXPECT_EQ(run.reports.size(), 1u);
    }
    const auto bad = [](const std::function<void(Record&)>& change) {
        Record job = king_job();
        change(job);
        return job;
    };
    const std::vector<std::pair<std::string, Record>> cases = {
        {"coliseum (no host here)", bad([](Record& j) { j["mode"] = "coliseum"; })},
        {"five seats for six", bad([](Record& j) { j["players"].erase(5); })},
        {"a pid twice", bad([](Record& j) { j["players"][1]["pid"] = "pid-0"; })},
        {"an empty pid", bad([](Record& j) { j["players"][2]["pid"] = ""; })},
        {"TITAN in King", bad([](Record& j) { j["players"][2]["vehicle"] = 10; })},
        {"a long token", bad([](Record& j) { j["worker_token"] = std::string(300, 't'); })},
        {"no match id", bad([](Record& j) { j.erase("match_id"); })},
    };
    for (const auto& [label, job] : cases) {
        ServerRun run(job);
        ASSERT_EQ(run.reports.size(), 1u) << label;
        EXPECT_EQ(run.reports[0], (Record{{"abandoned", true}})) << label;
        EXPECT_EQ(run.host(), nullptr) << label << ": nothing is built for a job that is not hosted";
    }
}

// A Coliseum or Fugitif job goes to the mode host registered for its mode; its one report is
// the instance's, and the instance waits for its launcher.
TEST(ServerInstance, HostsColiseumJobsAndKeepsTheMatchsOneReport) {
    struct Case {
        const char* label;
        int humans;
        int count;
        bool finished;
    };
    for (const Case c : {Case{"bots alone fight to the end", 0, 6, true}, Case{"a person who never comes", 1, 6, false},
                         Case{"six seats for a match of ten", 0, 10, false}}) {
        Record job = king_job(1, 6);
        job["mode"] = "coliseum";
        job["options"] = Record{{"count", c.count}, {"track", "earth"}, {"seed", 3}};
        for (std::size_t i = 0; i < job["players"].size(); ++i) job["players"][i]["bot"] = static_cast<int>(i) >= c.humans;
        ServerRun run(job, true);
        auto* host = dynamic_cast<ModeHost*>(run.server->host());
        ASSERT_NE(host, nullptr) << c.label;
        if (c.count == 10) {
            EXPECT_EQ(host->refusal, "seat_count") << c.label;
            EXPECT_EQ(host->arena(), nullptr) << "nothing is built for a job that is not hosted";
        }
        double reported_at = -1.0;
        run.server->on_report = [&](const Record& report) {
            run.reports.push_back(report);
            reported_at = host->clock;
        };
        run.step(200.0);
        ASSERT_EQ(run.reports.size(), 1u) << c.label;
        const Record& report = run.server->report();
        EXPECT_EQ(report, run.reports[0]);
        if (c.finished) {
            EXPECT_EQ(report["type"], "result") << report.dump();
            EXPECT_EQ(report["mode"], "coliseum");
            EXPECT_EQ(report["facts"].size(), 6u);
            EXPECT_EQ(run.to("pid-0", "result").size(), 0u) << "nobody to send it to";
            EXPECT_GT(reported_at, ArenaMatch::COUNTDOWN_SECONDS) << "the round was played, not skipped";
        } else {
            EXPECT_EQ(report, Record({{"abandoned", true}})) << c.label;
            if (c.humans > 0) {
                EXPECT_NEAR(reported_at, ModeHost::LOAD_SECONDS, 0.1) << c.label;
            }
        }
        EXPECT_FALSE(run.tree.quit_requested()) << c.label << ": the launcher ends the instance";
    }
    // The same instance without the mode host registered hosts nothing.
    Record job = king_job(1, 6);
    job["mode"] = "fugitif";
    ServerRun bare(job);
    EXPECT_EQ(bare.server->host(), nullptr);
    ASSERT_EQ(bare.reports.size(), 1u);
    EXPECT_EQ(bare.reports[0], Record({{"abandoned", true}}));
}


// What the King host sends, byte for byte: one seeded round with one person (seat 0) and a bot,
// played to its result and five seconds of its copies. Each kind of message is pinned by its
// count and the hash of its sends in order (recipients, channel and text, its keys in the order sent); the phones and the
// game server read these texts, so a change here is a change of the wire.
TEST(ServerInstance, TheKingHostsWireTextsArePinned) {
    ServerRun run(king_job(1, 2));
    run.hello("pid-0");
    ASSERT_GT(run.step_until(120.0, [&] { return !run.reports.empty(); }, [&] { run.play("pid-0"); }), 0.0);
    run.step(6.0, [&] { run.say("pid-0", Record{{"type", "ping"}, {"stamp", 1.0}}); });
    std::map<std::string, Record> sends;
    for (const auto& sent : run.link->sent) {
        Record& list = sends[sent.message.value("type", "")];
        if (list.is_null()) list = Record::array();
        // A relayed sound cue names one of its variants at random: its level is what is pinned.
        Record message = sent.message;
        if (message.contains("audio_events") && message["audio_events"].is_array())
            for (Record& cue : message["audio_events"])
                if (cue.contains("cue") && cue["cue"].is_string()) cue["cue"] = cue["cue"].get<std::string>().substr(0, cue["cue"].get<std::string>().rfind('_'));
        list.push_back(Record{{"to", sent.to}, {"reliable", sent.reliable}, {"text", message.dump()}});
    }
    // The race_aux records carry each sound cue twice at most (a lost one costs none), and none is
    // skipped: the cues heard are numbered one after another.
    std::map<std::int64_t, int> carried;
    for (const auto& sent : run.link->sent)
        if (sent.message.value("type", "") == "race_aux" && sent.message.contains("audio_events"))
            for (const Record& cue : sent.message["audio_events"]) ++carried[cue["id"].get<std::int64_t>()];
    ASSERT_GT(carried.size(), 40u) << "the round has bumps to be heard";
    for (const auto& [id, times] : carried) EXPECT_LE(times, 2) << "cue " << id;
    EXPECT_EQ(carried.rbegin()->first - carried.begin()->first + 1, static_cast<std::int64_t>(carried.size()));

    struct Pin {
        const char* type;
        std::size_t count;
        const char* hash;
    };
    const std::vector<Pin> pins = {
        {"welcome", 1, "541e7ac19ba574181a620f1cd18b98fad610a86c5f76f7788437731f5f60c937"},
        {"room", 1, "3862412fd67003ac9947f5b588c14f83d87f961c75956a1fde9daca5f0ce7452"},
        {"begin", 1, "3bec7c587059e8b583ddff75a4d43a3fa1cab1611db6ba31b60c1452a58c61ee"},
        {"go", 1, "d8ad2e886223dea294492db2ca7bb742593a8b0b106400bd2ab5051bf90bf57a"},
        {"snapshot", 1581, "7f922d490bb175a83e57fd12525612d89268c02d4aacfe0758554e208512543a"},
        {"race_aux", 263, "478a0410ceb3da30973dc69f670c726f5d60e7df3c5f2b62bc5040fa1b858581"},
        {"result", 6, "86dc4f3efe68e5f5328cb228631d6f119942c203e5240eabfb5d900e9556860e"},
        {"heartbeat", 58, "72bc8a65a708f19b20b48831fe962b0705880c17bb9a21b390ceea3bdd11aaf6"},
        {"pong", 361, "7fd458bfe473b8e89b3b5f2a008dd61d89849e2d10144f37b099c5e17e307092"},
    };
    std::size_t pinned = 0;
    for (const Pin& pin : pins) {
        const Record list = sends.count(pin.type) ? sends[pin.type] : Record::array();
        pinned += list.size();
        EXPECT_EQ(list.size(), pin.count) << pin.type;
        EXPECT_EQ(records::canonical_sha256(list), pin.hash) << pin.type;
    }
    EXPECT_EQ(pinned, run.link->sent.size()) << "every kind of message the host sends is pinned";
}

}  // namespace
}  // namespace velkstra::game
