// The online Coliseum and Fugitif host in a headless tree, its seats played by the test over an
// in-memory channel: admission, the round's start, inputs and their limits, snapshot cadence,
// rounds with their epochs, seeds and history, drops, abandons and the one report.
#include "game/server/mode_host.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/hash.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "game/coliseum/arena_match.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "game/online/modes.hpp"
#include "game/server/match_link.hpp"

namespace velkstra::game {
namespace {

constexpr double STEP = SceneTree::PHYSICS_DELTA;

// The worker's link as the host sees it: it joins at once, keeps what the host sends (one entry
// per seat) and answers the snapshot spacing the test sets.
class Channel : public MatchLink {
public:
    // One message to one seat. A send to three seats makes three entries, so counts taken from the
    // list are per seat.
    struct Sent {
        std::string to;
        Record message;
        bool reliable;
    };
    Channel() : MatchLink("Channel") {}
    Result<bool> open(const WorkerJob&) override {
        // Counted before the refusal is looked at, so a refused open counts too; zero means the
        // host never tried.
        ++opens;
        if (!refuse_with.empty()) return Result<bool>::failure(refuse_with);
        // The join is reported from inside open, before it returns, so the host hears of it while
        // its own call to open is still under way.
        report_joined();
        return Result<bool>::success(true);
    }
    void close() override { ++closes; }
    void send_many(const std::vector<std::string>& pids, const Record& message, bool reliable) override {
        for (const std::string& pid : pids) sent.push_back({pid, message, reliable});
    }
    double snapshot_interval(const std::vector<std::string>& pids) const override {
        // Without a function set by the test, the base class's spacing applies.
        return spacing ? spacing(pids) : MatchLink::snapshot_interval(pids);
    }

    // The messages of one type sent to one seat, in sending order. They are copies, so a list
    // taken earlier keeps its length while the host goes on sending, and tests can compare before
    // and after.
    std::vector<Sent> of(const std::string& to, const std::string& type) const {
        std::vector<Sent> out;
        for (const Sent& s : sent)
            if (s.to == to && s.message.value("type", "") == type) out.push_back(s);
        return out;
    }
    // One list for all seats, in the order of sending; tests that look at the last two entries or
    // pin the whole text depend on that order.
    std::vector<Sent> sent;
    std::function<double(const std::vector<std::string>&)> spacing;
    std::string refuse_with;  ///< open refuses with these words when set
    int opens = 0;
    int closes = 0;
};

// `humans` people first ("p0", "p1", …), then bots.
Record job_record(const std::string& mode, int seats, int humans, Record options) {
    Record players = Record::array();
    for (int i = 0; i < seats; ++i) {
        // Seats are numbered across people and bots together: 8 seats with 2 humans give p0, p1,
        // then bot2 to bot7. A bot's number is its seat, not its rank among the bots. Vehicles go
        // 1 to 5 and start again, so seat 5 has vehicle 1.
        const bool person = i < humans;
        players.push_back(Record{{"pid", (person ? "p" : "bot") + std::to_string(i)},
                                 {"bot", !person},
                                 {"name", (person ? "Pilote " : "Robot ") + std::to_string(i)},
                                 {"vehicle", 1 + i % 5}});
    }
    return Record{{"id", "match-42"},   {"mode", mode},        {"build", std::string(modes::BUILD)}, {"rules", ""},
                  {"match_id", "m-42"}, {"worker_token", "t"}, {"options", options},                 {"players", players}};
}

// A host with its tree, its channel and what it reported, ready for a test to play the seats. The
// constructor gives the host its job; tests then speak through say, hello and join, and move time
// with run or run_until. Nothing advances between those calls, so messages said in a row all
// arrive at the same host clock.
struct HostRun {
    SceneTree tree;
    Channel* channel = nullptr;  // owned by the host
    ModeHost* host = nullptr;
    std::vector<Record> reports;
    // Starts as a failure, so a record that WorkerJob itself rejects leaves the job unassigned and
    // not seemingly accepted.
    Result<bool> assigned = Result<bool>::failure("unset");

    explicit HostRun(const Record& record, const std::string& refused_open = "") {
        Result<WorkerJob> job = WorkerJob::from_record(record);
        EXPECT_TRUE(job.ok()) << job.reason();
        auto link = std::make_unique<Channel>();
        // Set before the host gets its job, since the host opens the link while taking it.
        link->refuse_with = refused_open;
        // The plain pointer is taken before the link is moved into the host; afterwards link is
        // empty.
        channel = link.get();
        host = static_cast<ModeHost*>(tree.set_current_scene_now(std::make_unique<ModeHost>(std::move(link))));
        // Connected before the assignment, because a job can be refused and reported within
        // host_assignment itself, before the first frame.
        host->global_result.connect([this](const Record& r) { reports.push_back(r); });
        if (job.ok()) {
            host->host_assignment(job.value());
            assigned = host->refusal.empty() ? Result<bool>::success(true) : Result<bool>::failure(host->refusal);
        }
    }
    Record message(const std::string& type) const { return host->envelope(type); }
    // Sends a message as a seat would, on top of the host's own envelope. Keys in extra replace
    // those of the envelope, which is how a test gives its own epoch or adds an input.
    void say(const std::string& pid, const std::string& type, Record extra = Record::object()) {
        Record m = message(type);
        for (auto& [k, v] : extra.items()) m[k] = v;
        host->receive(pid, m);
    }
    // The first word of a seat. It replaces the envelope's id and epoch with fixed values, as from
    // a client that has not had a begin yet, and carries the build, which has to equal the host's
    // to be answered.
    void hello(const std::string& pid) {
        Record m = message("hello");
        m["id"] = "";
        m["epoch"] = 1;
        m["build"] = std::string(modes::BUILD);
        host->receive(pid, m);
    }
    // Admission takes two steps: hello gets the seat its begin, loaded tells the host it is ready.
    // Tests that need a seat admitted but not ready call hello alone.
    void join(const std::string& pid) {
        hello(pid);
        say(pid, "loaded");
    }
    // `each` runs before every frame (the seats' pings and inputs).
    void run(double seconds, const std::function<void()>& each = {}) {
        // The half rounds to the nearest whole frame: STEP * 2 / STEP makes two frames even if the
        // division came out a hair under 2.
        for (int i = 0; i < static_cast<int>(seconds / STEP + 0.5); ++i) {
            if (each) each();
            tree.iteration(STEP);
        }
    }
    // Frames until `done` holds, at most `seconds`; true when it held.
    bool run_until(const std::function<bool()>& done, double seconds, const std::function<void()>& each = {}) {
        for (int i = 0; i < static_cast<int>(seconds / STEP); ++i) {
            // Checked before each frame and once more after the last. If the condition already
            // holds, no frame passes and the clock stays where it is.
            if (done()) return true;
            if (each) each();
            tree.iteration(STEP);
        }
        return done();
    }
    // Ends the running round now, as the game's end would.
    void end_round() {
        // The arena's own signal is emitted directly, so the host takes the end by its usual path
        // without the fight being decided.
        if (host->arena()) host->arena()->finished.emit(0);
        if (host->fugitif()) {
            // Whatever the duel's result already holds is kept, and an empty object stands in when
            // there is none yet. The keys set below replace the duel's own, so the facts a test
            // reads back are known numbers.
            Record result = host->fugitif()->result().is_object() ? host->fugitif()->result() : Record::object();
            result["status"] = "finished";
            result["winner_slot"] = 1;
            result["players"] = Record::array({Record{{"slot", 0}, {"survival_seconds", 40.5}, {"distance_m", 300.0},
                                                      {"defense", Record{{"effective", 2}}}},
                                               Record{{"slot", 1}, {"survival_seconds", 61.0}, {"distance_m", 410.25},
                                                      {"defense", Record{{"effective", 1}}}}});
            host->fugitif()->finish(result);
        }
    }
};

// A valid job for 8 seats, with extra replacing or adding keys. The count has to equal the number
// of seats given to job_record, so a six-seat job must pass count 6 here as well.
Record coliseum_options(Record extra = Record::object()) {
    Record o{{"mode", "coliseum"}, {"track", "earth"}, {"count", 8}, {"difficulty", 1}, {"seed", 1000}};
    for (auto& [k, v] : extra.items()) o[k] = v;
    return o;
}

const char* const COLISEUM_FACT_KEYS[] = {"won", "vehicle", "distance", "damage", "kills", "victims",
                                          "health_ratio", "assists", "survival", "health", "draw", "rank"};

// Plays a three-round match through its three ways on: a round ending by itself, a round asked for
// with next, and one started by the waiting time. Epochs go 1, 2, 3 and seeds 1000, 1001, 1002,
// while the history grows by one list of facts a round.
TEST(ModeHost, ColiseumRoundsChainWithTheirEpochsSeedsAndHistoryAndReportOnceAfterTheLast) {
    // The rounds option needs settings_version beside it; the next test gives rounds 3 without it
    // and gets a single round.
    HostRun run(job_record("coliseum", 8, 1, coliseum_options({{"settings_version", 1}, {"rounds", 3}})));
    ASSERT_TRUE(run.assigned.ok()) << run.assigned.reason();
    run.join("p0");
    const auto begins = run.channel->of("p0", "begin");
    ASSERT_EQ(begins.size(), 1u);
    EXPECT_EQ(begins[0].message["epoch"], 1);
    EXPECT_EQ(begins[0].message["slot"], 0);
    EXPECT_EQ(begins[0].message["running"], false);
    EXPECT_EQ(begins[0].message["rules"], "coliseum-90s-v7-balance83-r2");
    EXPECT_EQ(begins[0].message["players"].size(), 8u);
    EXPECT_EQ(begins[0].message["options"]["seed"], 1000);

    // Said before each frame, so that the host does not drop p0 for its silence.
    auto ping = [&] { run.say("p0", "ping"); };
    // Round 1 plays to its real end with the bots.
    ASSERT_TRUE(run.run_until([&] { return !run.channel->of("p0", "result").empty(); }, 200.0, ping));
    EXPECT_EQ(run.channel->of("p0", "go").size(), 1u);
    const Record first = run.channel->of("p0", "result")[0].message;
    EXPECT_EQ(first["epoch"], 1);
    ASSERT_EQ(first["facts"].size(), 8u);
    EXPECT_TRUE(run.reports.empty()) << "two rounds are still to play";
    // Taken on the host's clock, the one its waiting times run on, to measure the gap before the
    // next begin.
    const double result_at = run.host->clock;

    // The human's next starts round 2 at once, seeded one above round 1.
    run.say("p0", "next");
    // Two frames are enough for the begin to go out, far less than NEXT_SECONDS, so it can only
    // come from the next and not from the waiting time.
    run.run(STEP * 2, ping);
    const auto second_begins = run.channel->of("p0", "begin");
    ASSERT_EQ(second_begins.size(), 2u);
    EXPECT_EQ(second_begins[1].message["epoch"], 2);
    EXPECT_EQ(second_begins[1].message["options"]["seed"], 1001);
    EXPECT_LE(run.host->clock - result_at, 0.1);

    // Round 2 ends by itself; its result holds both rounds' facts with every field.
    run.say("p0", "loaded", {{"epoch", 2}});
    run.run(0.2, ping);
    ASSERT_TRUE(run.host->running);
    run.end_round();
    const auto results = run.channel->of("p0", "result");
    ASSERT_FALSE(results.empty());
    // The last result is the one to read: the copies of round 1's result stand before it in the
    // list.
    const Record second = results.back().message;
    EXPECT_EQ(second["epoch"], 2);
    ASSERT_EQ(second["history"].size(), 2u);
    // The facts of round 1 must come back unchanged, as they were sent in its own result.
    EXPECT_EQ(second["history"][0], first["facts"]);
    for (const Record& facts : second["history"]) {
        ASSERT_EQ(facts.size(), 8u);
        for (const Record& fact : facts)
            for (const char* key : COLISEUM_FACT_KEYS) EXPECT_TRUE(fact.contains(key)) << key << " in " << fact.dump();
    }
    // Round 2's end is told to the seats, but the match is reported after its last round.
    EXPECT_TRUE(run.reports.empty());

    // Without a next, round 3 starts 8 s after round 2's result; its result is the one report.
    const double second_at = run.host->clock;
    // Nine seconds leave one second over the expected eight, so a late start is told from a
    // missing one by the check on the exact time below.
    ASSERT_TRUE(run.run_until([&] { return run.channel->of("p0", "begin").size() == 3; }, 9.0, ping));
    EXPECT_NEAR(run.host->clock - second_at, ModeHost::NEXT_SECONDS, 0.05);
    EXPECT_EQ(run.channel->of("p0", "begin")[2].message["options"]["seed"], 1002);
    run.say("p0", "loaded", {{"epoch", 3}});
    run.run(0.2, ping);
    run.end_round();
    ASSERT_EQ(run.reports.size(), 1u);
    EXPECT_EQ(run.reports[0]["epoch"], 3);
    EXPECT_EQ(run.reports[0]["history"].size(), 3u);
    // A failing link afterwards reports nothing more.
    run.channel->report_failed("closed");
    // Two seconds would show a second report made on a later frame, not just one made within the
    // call.
    run.run(2.0, ping);
    EXPECT_EQ(run.reports.size(), 1u);
}

TEST(ModeHost, WithoutSettingsVersionAMatchHasOneRoundReportedAtOnce) {
    HostRun run(job_record("coliseum", 8, 1, coliseum_options({{"rounds", 3}})));
    ASSERT_TRUE(run.assigned.ok());
    run.join("p0");
    // The round has to be racing before it can be ended; a tenth of a second gives the host the
    // frames to start it once p0 has loaded.
    run.run(0.1);
    run.end_round();
    ASSERT_EQ(run.reports.size(), 1u);
    EXPECT_EQ(run.reports[0]["type"], "result");
    EXPECT_FALSE(run.host->has_next_round());
    // Ten seconds go past NEXT_SECONDS, so a wrongly planned second round would have had time to
    // begin. The pings keep p0 connected, so the copies of the result still go to it.
    run.run(10.0, [&] { run.say("p0", "ping"); });
    EXPECT_EQ(run.channel->of("p0", "begin").size(), 1u) << "no second round";
    // The first result and ten seconds of copies make 10 or 11, depending on the frame the last
    // one falls on.
    EXPECT_GE(run.channel->of("p0", "result").size(), 10u) << "the result is sent again every second";
}

TEST(ModeHost, AdmitsOnlyTheJobsPeopleWithTheBuildAndAnswersEveryHello) {
    HostRun run(job_record("coliseum", 8, 2, coliseum_options()));
    ASSERT_TRUE(run.assigned.ok());
    // Four hellos that must not be admitted: a pid outside the job, a bot's seat, a person with
    // another build, and a person with the right build but other rules.
    run.hello("stranger");
    run.hello("bot5");
    Record other = run.message("hello");
    other["build"] = "qz-old";
    run.host->receive("p0", other);
    Record wrong_rules = run.message("hello");
    wrong_rules["build"] = std::string(modes::BUILD);
    wrong_rules["rules"] = "coliseum-120s-v2-boundary";
    run.host->receive("p0", wrong_rules);
    // They are dropped in silence: no refusal goes back, and the list is empty for all seats
    // together.
    EXPECT_TRUE(run.channel->sent.empty()) << run.channel->sent.size();

    run.hello("p1");
    run.hello("p1");
    // A begin may be lost or the client restarted, so the host answers a repeated hello again and
    // does not treat it as a duplicate.
    EXPECT_EQ(run.channel->of("p1", "begin").size(), 2u) << "a second hello gets a second begin";
    EXPECT_EQ(run.channel->of("p1", "begin")[0].message["slot"], 1);
    // A message of a seat that has not said hello is dropped: p0's loaded counts for nothing.
    run.say("p0", "loaded");
    run.say("p1", "loaded");
    run.run(0.1);
    EXPECT_FALSE(run.host->running) << "p0 has not loaded";
    run.join("p0");
    run.run(0.1);
    EXPECT_TRUE(run.host->running);

    // A seat that left for good is not taken back.
    run.say("p1", "leave");
    run.hello("p1");
    EXPECT_EQ(run.channel->of("p1", "begin").size(), 2u);

    // A hello after the result gets the begin, then the result.
    run.end_round();
    // The seat that asks after the end needs the begin first, to know which match and slot the
    // result belongs to; hence the order checked below.
    run.hello("p0");
    const auto& last = run.channel->sent;
    ASSERT_GE(last.size(), 2u);
    EXPECT_EQ(last[last.size() - 2].message["type"], "begin");
    EXPECT_EQ(last[last.size() - 2].message["running"], true);
    EXPECT_EQ(last.back().message["type"], "result");
}

TEST(ModeHost, InputsAreTakenInOrderGoStaleAndAreLimitedPerSender) {
    // The weekly option keeps a silent person's car under an empty command instead of its bot, so
    // command_for still holds a value to look at once the input has gone stale.
    HostRun run(job_record("coliseum", 8, 1, coliseum_options({{"weekly", Record{{"id", "w"}}}})));
    ASSERT_TRUE(run.assigned.ok());
    run.join("p0");
    run.run(0.1);
    ASSERT_TRUE(run.host->running);
    // Sends a whole input packet; seq orders the packets and the steering shows which one the host
    // last accepted.
    auto input = [&](int seq, double steer) {
        run.say("p0", "input", {{"seq", seq}, {"input", {{"gas", true}, {"brake", false}, {"steering", steer}, {"boost", 0}}}});
    };
    input(7, 0.7);
    // Its number 5 is below the 7 already taken, so it arrived late and the steering stays at 0.7.
    input(5, -0.5);
    EXPECT_DOUBLE_EQ(run.host->command_for(0)->drive.steer, 0.7) << "an older input is ignored";
    // A value out of range is refused, not cut to 1, so the steering keeps 0.7.
    input(8, 3.0);  // outside -1..1
    EXPECT_DOUBLE_EQ(run.host->command_for(0)->drive.steer, 0.7);
    // Longer than the 0.26 s an input stays good for. No ping is needed, the silence that drops a
    // seat being much longer.
    run.run(0.3);
    EXPECT_FALSE(run.host->command_for(0)->drive.gas) << "neutral 0.26 s after the last input";
    EXPECT_TRUE(run.host->command_for(0).has_value()) << "a weekly match keeps a person's car neutral, no bot";

    // 200 inputs within one second: the 161st and later are dropped.
    run.run(1.0);
    // All 200 are said without a frame between them, so they share one clock time. Input i steers
    // i / 1000, so the value left tells how many were accepted: 0.160 means the 160th was the
    // last.
    for (int i = 1; i <= 200; ++i) input(100 + i, i / 1000.0);
    EXPECT_NEAR(run.host->command_for(0)->drive.steer, 0.160, 1e-9);
    run.run(1.1);
    // Its number is above all those of the burst, so only the limit could keep it out, and the
    // second has passed.
    input(400, 0.9);
    EXPECT_NEAR(run.host->command_for(0)->drive.steer, 0.9, 1e-9) << "a new second, a new allowance";
}

TEST(ModeHost, AbsentPeopleAreDrivenByTheirBotsOutsideWeeklyMatches) {
    HostRun run(job_record("coliseum", 8, 2, coliseum_options()));
    ASSERT_TRUE(run.assigned.ok());
    run.join("p0");
    // An empty command means the host leaves the seat to its bot. Seat 1 is a person who never
    // said hello, seat 5 a bot, and both give the same answer.
    EXPECT_FALSE(run.host->command_for(1).has_value()) << "p1 never came: its bot drives";
    EXPECT_FALSE(run.host->command_for(5).has_value()) << "a bot seat";
    // p0 has joined but sent no input yet, and already has a command: being present is what takes
    // the car from the bot.
    EXPECT_TRUE(run.host->command_for(0).has_value());
}

TEST(ModeHost, SnapshotsFollowTheNegotiatedSpacingAndCarryTheFullState) {
    struct Case {
        const char* mode;
        double spacing;
        int per_second;
    };
    // The spacing asked for and the rate expected. A spacing of 1/30 s gives 30 a second in both
    // modes. A spacing of 0.1 s gives 10 in Coliseum, but Fugitif still sends 15: it does not go
    // as slow as the link asks.
    const Case cases[] = {{"coliseum", 1.0 / 30.0, 30}, {"coliseum", 0.1, 10}, {"fugitif", 0.1, 15}, {"fugitif", 1.0 / 30.0, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.spacing));
        const bool coliseum = std::string(c.mode) == "coliseum";
        HostRun run(coliseum ? job_record("coliseum", 6, 1, coliseum_options({{"count", 6}}))
                             : job_record("fugitif", 2, 2, Record{{"mode", "fugitif"}, {"seed", 5}}));
        ASSERT_TRUE(run.assigned.ok()) << run.assigned.reason();
        run.channel->spacing = [&](const std::vector<std::string>&) { return c.spacing; };
        run.join("p0");
        if (!coliseum) run.join("p1");
        // A first second is played and left out of the count, so that the loading and the start do
        // not lower the rate. In Coliseum the job has one person and seat 1 is bot1, so p1's pings
        // belong to no seat and change nothing.
        run.run(1.0, [&] {
            run.say("p0", "ping");
            run.say("p1", "ping");
        });
        const std::size_t before = run.channel->of("p0", "snapshot").size();
        run.run(3.0, [&] {
            run.say("p0", "ping");
            run.say("p1", "ping");
        });
        const auto snaps = run.channel->of("p0", "snapshot");
        // Three seconds at 30 a second make about 90 snapshots; the 1.5 allowed is per second, so
        // 4 or so may be missing or extra over the whole stretch.
        EXPECT_NEAR(static_cast<double>(snaps.size() - before) / 3.0, c.per_second, 1.5);
        const Record& s = snaps.back().message;
        // The snapshots of the regular cadence go unreliably; the one that catches up a late seat
        // is reliable.
        EXPECT_FALSE(snaps.back().reliable);
        EXPECT_EQ(s["mode"], c.mode);
        EXPECT_TRUE(s["physics_tick"].is_number_integer());
        EXPECT_GT(s["seq"].get<int>(), 0);
        if (coliseum) {
            EXPECT_EQ(s["rules"], "coliseum-90s-v7-balance83-r2");
            // These lists have one entry per seat, six here, bots included.
            for (const char* key : {"actors", "health", "kills", "damage", "drive", "acceleration_boosts", "coliseum_shields",
                                    "hud_assists", "contact_impacts"})
                EXPECT_EQ(s[key].size(), 6u) << key;
            EXPECT_EQ(s["actors"][0].size(), 13u);
            EXPECT_EQ(s["winner"], -2);
        } else {
            EXPECT_EQ(s["paused"], false);
            EXPECT_TRUE(s["actors"].is_array());
        }
    }
}

// A Coliseum snapshot's text on the wire, pinned: clients read its keys in this order, whole
// numbers as whole. A change of the simulation moves it too, as it moves the round's own pin.
TEST(ModeHost, AColiseumSnapshotsWireTextIsPinned) {
    HostRun run(job_record("coliseum", 6, 1, coliseum_options({{"count", 6}})));
    ASSERT_TRUE(run.assigned.ok()) << run.assigned.reason();
    run.join("p0");
    // The channel sets no spacing, so the base's own decides which tick the last snapshot falls
    // on, and the pinned text depends on it.
    run.run(5.0, [&] { run.say("p0", "ping"); });
    const auto snaps = run.channel->of("p0", "snapshot");
    ASSERT_FALSE(snaps.empty());
    const Record& s = snaps.back().message;
    std::vector<std::string> keys;
    // Read by iteration, because the order is part of what is checked. This list is compared
    // before the hash, so a moved or added key is named in the failure where the hash would just
    // differ.
    for (auto it = s.begin(); it != s.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"type", "mode", "rules", "id", "epoch", "physics_tick", "seq", "actors", "health",
                                              "kills", "damage", "winner", "reason", "elapsed", "overtime", "countdown", "phase",
                                              "drive", "impact_seq", "impacts", "acceleration_boosts", "coliseum_shields",
                                              "hud_assists", "contact_impacts"}));
    // The hash covers the values too: a whole number written with a decimal point changes it while
    // the keys stay equal.
    EXPECT_EQ(hash::sha256_hex(s.dump()), "2366602ad59f3e9debd85d027fa18e7e1951489118ff90b84602ace653b270c6");
}

// Every message the host sends in one seeded round of each mode, in order, with its seat and
// channel, pinned as one text: the begin, the go, the snapshots at their cadence, the heartbeats,
// the result and its copies, a late seat's catch-up and the closing words. Any change to a form,
// to the order or to the cadence moves it.
TEST(ModeHost, EverythingARoundSendsIsPinnedInOrder) {
    struct Case {
        const char* mode;
        Record job;
        const char* sha;
    };
    // Two rounds in each mode, so that the end of the first has a next round to announce; both
    // people are seats of the job, and each mode has its own pin.
    const Case cases[] = {
        {"coliseum", job_record("coliseum", 6, 2, coliseum_options({{"count", 6}, {"settings_version", 1}, {"rounds", 2}})),
         "67f36161b51d2c0862fdb112c8727256b16b357af739cd1a2f20ebdd1a1d48c9"},
        {"fugitif", job_record("fugitif", 2, 2, Record{{"mode", "fugitif"}, {"seed", 5}, {"settings_version", 1}, {"rounds", 2}}),
         "06d790c7087c84f4c74769ccf26914e256b080f78ca6f3611cbff7e23528daa6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        HostRun run(c.job);
        ASSERT_TRUE(run.assigned.ok()) << run.assigned.reason();
        // A fixed spacing makes the cadence part of the script and not of the base's default.
        run.channel->spacing = [](const std::vector<std::string>&) { return 0.1; };
        run.join("p0");
        run.join("p1");
        int seq = 0;
        // The same three messages in the same order on every frame. Moving one changes what the
        // host has heard at a given frame, and may move the pinned text. The seq goes on rising
        // across the rounds, so the inputs are never older than the last one taken.
        auto play = [&] {
            run.say("p0", "ping");
            run.say("p1", "ping");
            run.say("p0", "input", {{"seq", ++seq}, {"input", {{"gas", true}, {"brake", false}, {"steering", 0.25}}}});
        };
        run.run(1.5, play);
        run.say("p1", "loaded");  // again while racing: the go and a reliable snapshot
        run.run(1.5, play);
        // Both rounds' content is played for a fixed time and ended by hand, so the script has the
        // same length whatever the simulation would have decided.
        run.end_round();
        run.run(2.5, play);  // the result's copies and heartbeats
        // Both people say next, so the new round does not wait for NEXT_SECONDS, which the half
        // second below would not cover.
        run.say("p0", "next");
        run.say("p1", "next");
        run.run(0.5, play);  // the next round's begin
        // Ends the match from the host's side to get the closing words into the text as well.
        run.host->abort_host(ModeHost::MATCH_INTERRUPTED);
        std::string text;
        // One line per message and seat, such as "p0 R {...}" for a reliable one and "p0 U {...}"
        // for an unreliable one; a message that changes channel moves the hash although its
        // content is the same.
        for (const auto& s : run.channel->sent) text += s.to + (s.reliable ? " R " : " U ") + s.message.dump() + "\n";
        std::map<std::string, int> types;
        for (const auto& s : run.channel->sent) ++types[s.message.value("type", "")];
        // Makes sure that the pinned text really holds all six forms. A missing type reads as zero
        // from the map, so it fails here by name.
        for (const char* type : {"begin", "go", "snapshot", "heartbeat", "result", "closed"}) EXPECT_GT(types[type], 0) << type;
        EXPECT_EQ(hash::sha256_hex(text), c.sha) << run.channel->sent.size() << " messages";
    }
}

TEST(ModeHost, LateLoadedGetsGoAndAReliableSnapshot) {
    HostRun run(job_record("coliseum", 8, 2, coliseum_options()));
    ASSERT_TRUE(run.assigned.ok());
    run.join("p0");
    // p1 is admitted but does not say loaded, and the pings below keep it connected: the host is
    // waiting for a present seat, not an absent one.
    run.hello("p1");
    run.run(ModeHost::LOAD_SECONDS + 0.2, [&] {
        run.say("p0", "ping");
        run.say("p1", "ping");
    });
    // Coliseum goes on after LOAD_SECONDS with whoever has loaded, since bots can drive the
    // others. Fugitif in the same position is abandoned, as the next test shows.
    ASSERT_TRUE(run.host->running) << "a Coliseum match with one loaded seat starts without the others";
    EXPECT_TRUE(run.reports.empty());
    run.say("p1", "loaded");
    // A reference to the live list, read from its end: no frame passes after p1's loaded, so the
    // last two messages are the answer to it, the go first and then the state to join at.
    const auto& sent = run.channel->sent;
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[sent.size() - 2].message["type"], "go");
    EXPECT_EQ(sent.back().message["type"], "snapshot");
    EXPECT_TRUE(sent.back().reliable);
}

TEST(ModeHost, MatchesThatCannotRunAreAbandonedOnceWithTheirWords) {
    struct Case {
        const char* name;
        Record job;
        // Brings the host to the point where it must give up; the checks after it are common to
        // all cases.
        std::function<void(HostRun&)> play;
        std::string words;
    };
    // The duel itself stands still (driverless trucks are soon caught): only the host's clocks run.
    auto quiet_guest = [](HostRun& run) {
        run.join("p0");
        run.join("p1");
        // Without this the duel would end by a capture and be reported as a result before the
        // host's own waiting times ran out.
        run.host->fugitif()->set_physics_process(false);
        // p0 keeps pinging and p1 says nothing, so the silence of one seat is measured while the
        // other stays.
        run.run(ModeHost::SILENT_RUNNING + 0.5, [&] { run.say("p0", "ping"); });
        EXPECT_FALSE(run.host->presence.connected("p1")) << "dropped after 3 s of silence";
        // Dropping the seat is not yet the end of the match: the window to rejoin opens first.
        EXPECT_TRUE(run.reports.empty());
        // Runs past the end of that window, counted from the drop, which came half a second or so
        // before this line.
        run.run(ModeHost::REJOIN_SECONDS + 0.2, [&] { run.say("p0", "ping"); });
    };
    const Record fugitif = job_record("fugitif", 2, 2, Record{{"mode", "fugitif"}, {"seed", 5}});
    std::vector<Case> cases;
    cases.push_back({"fugitif driver gone", fugitif, quiet_guest, ModeHost::DRIVER_LEFT});
    // Nobody says a word, so the waiting for the loads runs out with no seat ready.
    cases.push_back({"nobody loads", job_record("coliseum", 8, 2, coliseum_options()),
                     [](HostRun& run) { run.run(ModeHost::LOAD_SECONDS + 0.5); }, ModeHost::PREPARATION_ABORTED});
    cases.push_back({"fugitif half loaded", fugitif,
                     [](HostRun& run) {
                         run.join("p0");
                         run.run(ModeHost::LOAD_SECONDS + 0.5, [&] { run.say("p0", "ping"); });
                     },
                     ModeHost::PREPARATION_ABORTED});
    cases.push_back({"everybody gone", job_record("coliseum", 8, 1, coliseum_options()),
                     [](HostRun& run) {
                         run.join("p0");
                         // p0 joins, then never pings. The time covers its drop, the wait to
                         // return and the wait of an empty match, with a second to spare.
                         run.run(ModeHost::EMPTY_SECONDS + ModeHost::REJOIN_SECONDS + 1.0);
                     },
                     ModeHost::MATCH_INTERRUPTED});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostRun run(c.job);
        ASSERT_TRUE(run.assigned.ok());
        c.play(run);
        // The reports are counted right after the play, so an abandon made twice would show as 2.
        ASSERT_EQ(run.reports.size(), 1u);
        EXPECT_EQ(run.reports[0], Record({{"abandoned", true}}));
        EXPECT_EQ(run.host->final_message, Record({{"abandoned", true}}));
        const auto closed = run.channel->of("p0", "closed");
        // The closing words can be checked only where p0 is reachable. In the cases where p0 never
        // came or fell silent the check is passed over; the driver who stays in Fugitif is named
        // so that his case is always checked.
        if (run.host->presence.connected("p0") || std::string(c.name) == "fugitif driver gone") {
            ASSERT_EQ(closed.size(), 1u);
            EXPECT_EQ(closed[0].message, Record({{"type", "closed"}, {"reason", c.words}}));
        }
        EXPECT_FALSE(run.host->active);
        // The link failing after the abandon must find the match already closed and add no report
        // of its own.
        run.channel->report_failed("closed");
        EXPECT_EQ(run.reports.size(), 1u) << "one report per match";
    }
}

TEST(ModeHost, AFugitifDriverWhoReturnsWithinTheWindowRacesOn) {
    HostRun run(job_record("fugitif", 2, 2, Record{{"mode", "fugitif"}, {"seed", 5}}));
    ASSERT_TRUE(run.assigned.ok());
    run.join("p0");
    run.join("p1");
    // Standing still, the duel cannot end during the ten seconds or the window that follow.
    run.host->fugitif()->set_physics_process(false);  // the duel stands still, the host's clocks run
    run.run(ModeHost::SILENT_RUNNING + 0.5, [&] { run.say("p0", "ping"); });
    ASSERT_FALSE(run.host->presence.connected("p1"));
    // Ten seconds of absence, still inside REJOIN_SECONDS counted from the drop.
    run.run(10.0, [&] { run.say("p0", "ping"); });
    // A hello is enough to come back: the second begin says that the race is running, and p1 sends
    // no loaded before its pings.
    run.hello("p1");
    const auto begins = run.channel->of("p1", "begin");
    ASSERT_EQ(begins.size(), 2u);
    EXPECT_EQ(begins[1].message["running"], true);
    // A whole window more passes after the return. If the deadline set at the drop were still
    // counting, it would run out in this stretch and abandon the match.
    run.run(ModeHost::REJOIN_SECONDS, [&] {
        run.say("p0", "ping");
        run.say("p1", "ping");
    });
    EXPECT_TRUE(run.reports.empty());
    EXPECT_TRUE(run.host->active);
}

TEST(ModeHost, FugitifDefencesRideTheInputsCountsAndTheResultCarriesTheDuel) {
    HostRun run(job_record("fugitif", 2, 2, Record{{"mode", "fugitif"}, {"seed", 5}}));
    ASSERT_TRUE(run.assigned.ok());
    run.join("p0");
    run.join("p1");
    auto pings = [&] {
        run.say("p0", "ping");
        run.say("p1", "ping");
    };
    run.run(5.5, pings);  // past the duel's countdown: defences may be asked
    ASSERT_TRUE(run.host->running);
    struct Case {
        const char* what;
        Record counts;
        // Counts, not presses: the client sends its running total, so a repeated packet asks
        // nothing twice and a lost one is made good by the next.
        std::array<std::int64_t, 2> taken;  // brake, boost: the counts the host's truck saw
    };
    // The rows are played in order on one host, and each starts from what the rows before left. In
    // the third, 2147483648 is one more than a signed 32-bit number holds; it also sinks the valid
    // brake count of 2 beside it, so the host's truck stays at 1 and 0.
    const Case cases[] = {
        {"a brake defence", {{"brake_defense", 1}}, {1, 0}},
        {"the same count again asks nothing", {{"brake_defense", 1}}, {1, 0}},
        {"a count past the range: the whole packet is refused", {{"brake_defense", 2}, {"boost_defense", 2147483648.0}}, {1, 0}},
        {"a fractional count", {{"brake_defense", 2}, {"boost_defense", 0.5}}, {1, 0}},
        {"a boost defence", {{"brake_defense", 1}, {"boost_defense", 1}}, {1, 1}},
        {"a shield is not a Fugitif defence", {{"brake_defense", 1}, {"boost_defense", 1}, {"shield", 4}}, {1, 1}},
    };
    int seq = 0;
    for (const Case& c : cases) {
        Record input{{"gas", true}, {"brake", false}, {"steering", 0.0}};
        for (auto& [key, value] : c.counts.items()) input[key] = value;
        // The seq rises with each row, so a count that is not taken was refused for its content
        // and not for its order.
        run.say("p1", "input", {{"seq", ++seq}, {"input", input}});
        // One frame lets the host hand the accepted input to the truck, whose counts are read
        // next.
        run.run(STEP, pings);
        EXPECT_EQ(run.host->fugitif()->defense_serials()[1], c.taken) << c.what;
    }
    EXPECT_EQ(run.host->fugitif()->defense_serials()[0], (std::array<std::int64_t, 2>{0, 0})) << "p0 asked nothing";
    run.end_round();
    ASSERT_EQ(run.reports.size(), 1u);
    const Record& r = run.reports[0];
    // These are the numbers end_round put into the duel: won comes from winner_slot 1, seconds
    // from survival_seconds, and defenses from the effective count, 2 for the first seat and 1 for
    // the second.
    EXPECT_EQ(r["facts"], Record::array({Record{{"won", false}, {"seconds", 40.5}, {"distance", 300.0}, {"defenses", 2}},
                                         Record{{"won", true}, {"seconds", 61.0}, {"distance", 410.25}, {"defenses", 1}}}));
    EXPECT_EQ(r["result"]["winner_slot"], 1);
    EXPECT_TRUE(r["snapshot"].is_object());
}

TEST(ModeHost, AFifteenCarFiveRoundResultFitsAFrameWithRoomToSpareAndOneTooLargeFailsTheLink) {
    Record options = coliseum_options({{"count", 15}, {"settings_version", 1}, {"rounds", 5}});
    // The heaviest facts a round can have: every seat credited with every other.
    Record heavy = Record::array();
    for (int i = 0; i < 15; ++i) {
        Record victims = Record::array();
        // A seat is not its own victim, so each list has 14 entries for 15 cars, in line with the
        // 14 kills.
        for (int v = 0; v < 15; ++v)
            if (v != i) victims.push_back(v);
        heavy.push_back(Record{{"won", false}, {"vehicle", 13}, {"distance", 3599.99}, {"damage", 12345.67}, {"kills", 14},
                               {"victims", victims}, {"health_ratio", 0.1234}, {"assists", 14}, {"survival", 119.99},
                               {"health", 123.45}, {"draw", false}, {"rank", 15}});
    }
    {
        HostRun run(job_record("coliseum", 15, 1, options));
        ASSERT_TRUE(run.assigned.ok());
        run.join("p0");
        // Twenty seconds of real play give the last round's own facts some weight before it is
        // added to the four heavy ones.
        run.run(20.0, [&] { run.say("p0", "ping"); });
        // Puts the match in its fifth and last round without playing four: with four lists of
        // facts in the history, the round ended below makes five and brings the report.
        run.host->round_epoch = 5;
        for (int i = 0; i < 4; ++i) run.host->round_history.push_back(heavy);
        run.end_round();
        ASSERT_EQ(run.reports.size(), 1u);
        const std::string text = records::to_json(run.reports[0]);
        EXPECT_EQ(run.reports[0]["history"].size(), 5u);
        // The bound is well under the frame on purpose of the margin: 30,000 against 48,000 leaves
        // 18,000 bytes for facts to grow.
        EXPECT_LT(text.size(), 30000u) << "well below the 48,000-byte frame";
    }
    {
        HostRun run(job_record("coliseum", 15, 1, options));
        ASSERT_TRUE(run.assigned.ok());
        run.join("p0");
        run.run(0.1);
        // Forty rounds of 15 facts make 600; at more than 80 bytes a fact, the text is past
        // 48,000. The epoch is still 1, so the host meets the limit at the first result it tries
        // to send.
        for (int i = 0; i < 40; ++i) run.host->round_history.push_back(heavy);
        std::vector<std::string> errors;
        // Collects the errors alone, so other log lines do not disturb the count. The sink refers
        // to the local list and is removed before that goes out of scope.
        const int sink = log::add_sink([&](log::Level level, std::string_view text) {
            if (level == log::Level::Error) errors.emplace_back(text);
        });
        // Quiet during the expected error; the sink still hears it, as the count of one below
        // requires.
        log::set_quiet(true);
        run.end_round();
        log::set_quiet(false);
        log::remove_sink(sink);
        ASSERT_EQ(run.reports.size(), 1u);
        // The result that does not fit is replaced by an abandon, so the match still ends with
        // exactly one report.
        EXPECT_EQ(run.reports[0], Record({{"abandoned", true}}));
        EXPECT_TRUE(run.channel->of("p0", "result").empty()) << "nothing that would not fit is sent";
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("more than a frame carries"), std::string::npos) << errors[0];
    }
}

TEST(ModeHost, RefusesJobsWhoseSeatsDoNotFitTheMode) {
    struct Case {
        Record job;
        const char* reason;
    };
    // Six seats against a count of 8; nine seats that agree with their count of 9 and are still
    // too many for this job; three seats in a duel of two; and a mode this host does not play,
    // refused by mode before any seat is counted.
    const Case cases[] = {
        {job_record("coliseum", 6, 1, coliseum_options()), "seat_count"},  // count 8
        {job_record("coliseum", 9, 1, coliseum_options({{"count", 9}})), "seat_count"},
        {job_record("fugitif", 3, 2, Record{{"mode", "fugitif"}}), "seat_count"},
        {job_record("king", 6, 1, Record{{"track", 0}, {"participants", 6}, {"rounds", 1}, {"duration", 60}, {"seed", 7}}), "mode"},
    };
    for (const Case& c : cases) {
        HostRun run(c.job);
        // The record itself is well formed and WorkerJob accepts it, as the HostRun constructor
        // expects; the refusal comes from the host.
        EXPECT_FALSE(run.assigned.ok());
        EXPECT_EQ(run.assigned.reason(), c.reason) << c.job.dump();
        // The report is there before the first frame, made while the job was being assigned.
        ASSERT_EQ(run.reports.size(), 1u) << c.job.dump();
        EXPECT_EQ(run.reports[0], Record({{"abandoned", true}}));
        EXPECT_EQ(run.channel->opens, 0) << "a job that cannot be hosted never reaches the relay";
        EXPECT_EQ(run.host->arena(), nullptr);
        EXPECT_EQ(run.host->fugitif(), nullptr);
        // A second of frames on a refused job must stay quiet: no game, no heartbeat and no
        // further report.
        run.run(1.0);
        EXPECT_TRUE(run.channel->sent.empty());
        EXPECT_EQ(run.reports.size(), 1u);
    }
}

// The link refused at open or lost mid-match: an abandon reported once, the link closed and
// nothing more sent to the seats.
TEST(ModeHost, ARefusedOrLostLinkAbandonsTheMatchOnceAndStopsSending) {
    {
        HostRun run(job_record("coliseum", 8, 1, coliseum_options()), "Identité du serveur manquante.");
        ASSERT_EQ(run.reports.size(), 1u);
        EXPECT_EQ(run.reports[0], Record({{"abandoned", true}}));
        // The host closes the link even though open did not succeed.
        EXPECT_EQ(run.channel->closes, 1);
        EXPECT_EQ(run.host->arena(), nullptr) << "no game is built for a match nobody can reach";
        // A seat that still says hello gets no begin, since the match is already over for the
        // host.
        run.hello("p0");
        run.run(1.0);
        EXPECT_TRUE(run.channel->sent.empty());
    }
    {
        HostRun run(job_record("fugitif", 2, 2, Record{{"mode", "fugitif"}}));
        ASSERT_TRUE(run.assigned.ok());
        run.join("p0");
        run.join("p1");
        run.run(1.0, [&] {
            run.say("p0", "ping");
            run.say("p1", "ping");
        });
        ASSERT_TRUE(run.host->running);
        run.channel->report_failed("Connexion au serveur de course interrompue.");
        ASSERT_EQ(run.reports.size(), 1u);
        EXPECT_EQ(run.reports[0], Record({{"abandoned", true}}));
        EXPECT_EQ(run.channel->closes, 1);
        // Counted after the failure has been handled, so the two seconds that follow are measured
        // alone: snapshots and heartbeats must have stopped.
        const std::size_t sent = run.channel->sent.size();
        run.run(2.0);
        EXPECT_EQ(run.channel->sent.size(), sent) << "a failed link carries nothing more";
        EXPECT_EQ(run.reports.size(), 1u);
    }
}

}  // namespace
}  // namespace velkstra::game
