// WeeklyLocal against the game server double over loopback: the admission's payload and its entry
// on disk before the request leaves, a captured result submitted verbatim and counted once, the
// server's XP and statistics receipt brought in once after the commit, a refused ticket, a
// restart that cancels an attempt left admitted, the back-off, and the in-process crash
// check: fifty runs, each killed at a random write or a random frame between admission and
// submission, after which a fresh run resumes the outbox and the result reaches the double at
// most once (exactly once whenever it was on disk).
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "../account/account_fixture.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/config_file.hpp"
#include "game/account/pilot_cloud_sync.hpp"
#include "game/progression/achievements.hpp"
#include "game/progression/player_statistics.hpp"
#include "game/progression/server_statistics.hpp"
#include "game/progression/statistics_storage.hpp"
#include "game/weekly/catalogue_data.hpp"
#include "game/weekly/schedule.hpp"
#include "game/weekly_local/local_outbox.hpp"
#include "game/weekly_local/local_session.hpp"

namespace velkstra::test_support {
namespace {

constexpr const char* RPC = "/v2/rpc/qz_online";
constexpr std::int64_t ANCHOR = 1767571200;
constexpr std::int64_t NOW = ANCHOR + schedule::WEEK_SECONDS + 3600;  // week 1: "Sprint des Docks"
const std::string CLOUD = "p_0123456789abcdef0123456789abcdef";

Record parsed_payload(const Record& request) {
    const Record body = request.value("body", Record());
    if (body.is_string()) {
        const auto outer = records::parse_json(body.get<std::string>());
        if (outer && outer->is_string()) return records::parse_json(outer->get<std::string>()).value_or(Record());
        if (outer) return *outer;
    }
    return body;
}

// The qz_online payloads the double saw with this action, oldest first.
std::vector<Record> sent(LocalGameServer& server, const std::string& action) {
    std::vector<Record> out;
    for (const auto& r : server.requests(RPC)) {
        const Record p = parsed_payload(r);
        if (p.is_object() && p.value("action", std::string()) == action) out.push_back(p);
    }
    return out;
}

class WeeklyLocalTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        use_server(server);
        quiet_statistics_backup();
        const std::string pilot = profiles::create_default();
        ASSERT_FALSE(pilot.empty());
        ASSERT_TRUE(ok(profiles::select(pilot)));
        local_pilot = pilot;
        svc = add_service();
        ASSERT_TRUE(svc->choose_guest());
        ASSERT_TRUE(run_until([&] { return svc->session.has_value() && !svc->busy; }));
        uid = svc->session->user_id;
        ASSERT_TRUE(server.control({{"op", "weekly"}, {"now", NOW}, {"anchor", ANCHOR}}));
        window = schedule::window(ANCHOR, NOW);
        start_local();
    }
    void TearDown() override {
        profiles::set_fault_hook(nullptr);
        AccountTest::TearDown();
    }

    // A new run of the weekly node: it loads the outbox file as a restarted program would.
    void start_local() {
        if (local) tree->root()->remove_child(local).reset();
        auto node = std::make_unique<game::WeeklyLocal>();
        local = static_cast<game::WeeklyLocal*>(tree->root()->add_child(std::move(node)));
        local->pilot_sync = [](AccountService&, const std::string&, game::WeeklyLocal::Answer done) {
            done({{"ok", true}, {"pilot", CLOUD}});
        };
        local->binding = [this](const std::string&) { return Record{{"account", uid}, {"pilot", CLOUD}}; };
        local->bind(svc);
    }
    void kill_local() {
        tree->root()->remove_child(local).reset();
        local = nullptr;
    }

    Record admit() {
        std::optional<Record> answer;
        local->admit(svc, local_pilot, CLOUD, window, [&](Record r) { answer = std::move(r); });
        EXPECT_TRUE(run_until([&] { return answer.has_value(); }));
        return answer.value_or(Record::object());
    }
    // Frames until the outbox is empty (every entry answered and cleared).
    bool drain(double seconds = 10.0) {
        return run_until([&] { return local->outbox.entries.empty() && !local->busy; }, seconds);
    }
    Record double_attempts() {
        return records::get_record(records::get_record(records::get_record(server.state(), "modules"), "weekly"), "attempts");
    }

    // An abandoned attempt released while the pilot sync answers `answer`: its entry stays
    // confirmed for a later pass and no receipt is kept yet.
    void expect_confirmation_kept(const Record& answer) {
        auto syncs = std::make_shared<int>(0);
        local->pilot_sync = [syncs, answer](AccountService&, const std::string&, game::WeeklyLocal::Answer done) {
            ++*syncs;
            done(answer);
        };
        ASSERT_EQ(admit()["state"], "ready");
        const std::string key = local->active["key"];
        ASSERT_TRUE(ok(local->capture(abandoned_result())));
        local->release();
        ASSERT_TRUE(run_until([&] { return *syncs > 0 && !local->busy; }));
        EXPECT_EQ(local->outbox.entry(key)["kind"], "confirmed");
        EXPECT_TRUE(local->outbox.receipts.empty());
    }

    static Record abandoned_result() {
        return {{"version", 1}, {"mode", "king"}, {"elapsed_cs", 1234}, {"finish_reason", "abandoned"},
                {"participants", Record::array({{{"distance", 12.5}, {"best_hold", 0.0}}})}, {"abandoned", true}};
    }

    LocalGameServer server;
    AccountService* svc = nullptr;
    game::WeeklyLocal* local = nullptr;
    std::string local_pilot, uid;
    Record window;
};

TEST_F(WeeklyLocalTest, AdmissionIsWrittenBeforeItsRequestAndPlaysTheChallengesKingRound) {
    server.control({{"op", "reset_log"}});
    std::optional<Record> answer;
    local->admit(svc, local_pilot, CLOUD, window, [&](Record r) { answer = std::move(r); });
    // Before the reply: the entry is on disk, as a fresh load of the file shows.
    game::LocalOutbox disk;
    disk.load_file();
    ASSERT_EQ(disk.entries.size(), 1u);
    const Record entry = disk.entries.begin().value();
    EXPECT_EQ(entry["kind"], "admission");
    const std::string key = disk.entries.begin().key();
    const Record expected = {{"action", "weekly_local_admit"},  {"pilot", CLOUD},
                             {"catalogue_revision", 2},         {"local_version", 1},
                             {"simulation", "weekly-local-1"},  {"request", key},
                             {"occurrence", window["occurrence"]}, {"build", "qz-modes-v11-g1-coliseum"}};
    EXPECT_EQ(entry["request"], expected);
    ASSERT_TRUE(run_until([&] { return answer.has_value(); }));
    const Record& ticket = *answer;
    ASSERT_EQ(ticket["state"], "ready") << ticket.dump();
    EXPECT_EQ(ticket["preset"]["id"], "k01");
    EXPECT_EQ(ticket["preset"]["vehicle"], 3);  // FUSÉE
    EXPECT_EQ(ticket["preset"]["bot_vehicles"], (Record{1, 0, 2, 3, 4}));
    EXPECT_EQ(ticket["preset"]["settings"]["participants"], 6);
    EXPECT_EQ(ticket["preset"]["settings"]["track"], 0);  // the docks
    // What left for the server is the stored payload, with the gateway's version code added.
    const auto admits = sent(server, "weekly_local_admit");
    ASSERT_EQ(admits.size(), 1u);
    Record without_version = admits[0];
    without_version.erase("app_version");
    EXPECT_EQ(without_version, expected);
    EXPECT_EQ(local->outbox.entry(key)["kind"], "ready");
    EXPECT_EQ(local->active["key"], key);
    EXPECT_EQ(admit()["state"], "busy");  // one attempt at a time
}

TEST_F(WeeklyLocalTest, CapturedResultIsSubmittedVerbatimAndCountedOnce) {
    ASSERT_EQ(admit()["state"], "ready");
    server.control({{"op", "reset_log"}});
    ASSERT_TRUE(ok(local->capture(abandoned_result())));
    EXPECT_TRUE(ok(local->capture(Record{{"mode", "king"}, {"abandoned", false}})));  // the first result stands
    const std::string key = local->active["key"];
    const std::string stored = local->outbox.entry(key)["result_json"];
    EXPECT_TRUE(stored.starts_with("{\"abandoned\":true,\"elapsed_cs\":")) << stored;
    local->release();  // a captured result stays queued after the attempt ends
    ASSERT_TRUE(drain());
    const auto submits = sent(server, "weekly_local_submit");
    ASSERT_EQ(submits.size(), 1u);
    EXPECT_EQ(submits[0]["result_json"], stored);
    const Record attempts = double_attempts();
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_EQ(attempts.begin().value()["submissions"], 1);
    // The receipt is kept for the pair and answers the XP report.
    EXPECT_EQ(local->latest(uid, CLOUD)["state"], "committed");
    const Record report = local->report(attempts.begin().value()["ticket"]);
    EXPECT_EQ(report["persisted"], true);
    EXPECT_TRUE(report.contains("after"));
}

TEST_F(WeeklyLocalTest, RefusedTicketKeepsTheAdmissionQueued) {
    // The double's own ticket, with its attempt id in upper case.
    Record scripted = Record::object();
    {
        std::optional<Record> first;
        local->admit(svc, local_pilot, CLOUD, window, [&](Record r) { first = std::move(r); });
        ASSERT_TRUE(run_until([&] { return first.has_value(); }));
        scripted = *first;
        local->release();
        ASSERT_TRUE(drain());
    }
    std::string upper = scripted["ticket"];
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    scripted["ticket"] = upper;
    server.control({{"op", "fault"}, {"path", RPC}, {"kind", "answer"}, {"count", 1}, {"payload", scripted}});
    EXPECT_EQ(admit()["state"], "incompatible");
    ASSERT_EQ(local->outbox.entries.size(), 1u);
    EXPECT_EQ(local->outbox.entries.begin().value()["kind"], "admission");
    EXPECT_TRUE(local->active.empty());
}

TEST_F(WeeklyLocalTest, RestartCancelsAnAttemptLeftAdmitted) {
    const Record ticket = admit();
    ASSERT_EQ(ticket["state"], "ready");
    kill_local();
    start_local();
    EXPECT_TRUE(local->active.empty());
    ASSERT_EQ(local->outbox.entries.begin().value()["kind"], "ready");
    ASSERT_TRUE(drain());
    const auto cancels = sent(server, "weekly_local_cancel");
    ASSERT_EQ(cancels.size(), 1u);  // (the log hides ticket ids)
    EXPECT_EQ(double_attempts()[ticket["ticket"].get<std::string>()]["state"], "cancelled");
}

TEST_F(WeeklyLocalTest, SyncAnswerWithoutAPilotIsAFailureAndKeepsTheConfirmation) {
    expect_confirmation_kept({{"ok", true}});  // a success that names no pilot binds nothing
}

// With the real cloud sync: a won attempt's XP (round, win, series, actions, distinction and the
// first "completed" badge) is credited on the server and reaches the local ledger with the
// cloud copy, and its receipt enters the statistics once; an abandoned one earns nothing.
TEST_F(WeeklyLocalTest, CommittedAttemptBringsTheServersXpAndStatisticsOnce) {
    std::optional<Record> bound;
    pilot_cloud_sync::sync(*svc, local_pilot, [&](Record r) { bound = std::move(r); });
    ASSERT_TRUE(run_until([&] { return bound.has_value(); }));
    const std::string cloud = records::get_text(*bound, "pilot");
    ASSERT_FALSE(cloud.empty()) << bound->dump();
    kill_local();
    local = static_cast<game::WeeklyLocal*>(tree->root()->add_child(std::make_unique<game::WeeklyLocal>()));
    local->bind(svc);
    auto play = [&](const Record& result) {
        std::optional<Record> ticket;
        local->admit(svc, local_pilot, cloud, window, [&](Record r) { ticket = std::move(r); });
        EXPECT_TRUE(run_until([&] { return ticket.has_value(); }));
        EXPECT_EQ(records::get_text(ticket.value_or(Record::object()), "state"), "ready");
        EXPECT_TRUE(ok(local->capture(result)));
        local->release();
        EXPECT_TRUE(drain());
        return local->report(ticket.value_or(Record::object()));
    };
    const Record won = {{"version", 1},
                        {"mode", "king"},
                        {"elapsed_cs", 4237},
                        {"finish_reason", "hold"},
                        {"participants", Record::array({{{"distance", 120.5}, {"occupied", 6.0}, {"useful_boardings", 2},
                                                         {"defenses", 1}, {"best_hold", 5.0}, {"speed_kmh", 88.0}},
                                                        {{"distance", 90.0}, {"best_hold", 1.0}}})},
                        {"abandoned", false}};
    const Record first = play(won);
    // 20 + 40 + 20 + 5 × (2 + 1) + 5, and 25 for "Rendez-vous hebdo".
    EXPECT_EQ(first.value("gain", 0), 125) << first.dump();
    EXPECT_EQ(records::get_record(first, "detail").value("badges", 0), 25);
    EXPECT_EQ(first.value("total", 0), 125);
    const Record ledger = achievements::data(local_pilot);
    EXPECT_EQ(records::get_record(ledger, "xp").value("total", 0), 125) << "the credited XP came with the cloud copy";
    EXPECT_EQ(achievements::metric(ledger, "weekly.completed"), 1.0);
    EXPECT_TRUE(records::get_record(ledger, "unlocked").contains("v2.weekly.completed.1"));
    const Record stats = player_statistics::statistics(player_statistics::data(local_pilot), "ramp", "server");
    EXPECT_EQ(stats.value("rounds", 0), 1);
    EXPECT_EQ(records::get_record(records::get_record(stats, "metrics"), "distance").value("sum", 0.0), 120.5);

    // The same week again, abandoned: no XP, no second badge, one more server round.
    const Record second = play(abandoned_result());
    EXPECT_EQ(second.value("gain", -1), 0) << second.dump();
    EXPECT_EQ(second.value("total", 0), 125);
    EXPECT_EQ(records::get_record(achievements::data(local_pilot), "xp").value("total", 0), 125);
    const Record after = player_statistics::statistics(player_statistics::data(local_pilot), "ramp", "server");
    EXPECT_EQ(after.value("rounds", 0), 2);
    EXPECT_EQ(after.value("abandoned", 0), 1);
}

// A receipt the statistics refuse (their ledger belongs to another cloud pilot) is not cleared:
// the entry stays confirmed for a later pass and no receipt is kept yet.
TEST_F(WeeklyLocalTest, StatisticsRefusingTheReceiptKeepsTheConfirmation) {
    ASSERT_EQ(player_statistics::record_receipts(local_pilot, "p_" + std::string(32, 'e'), Record::array()).value("ok", false), true);
    expect_confirmation_kept({{"ok", true}, {"pilot", CLOUD}});
}

// Sessions that are always close to their end: any node that resumes one refreshes it at once.
class WeeklyShortSessionTest : public WeeklyLocalTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.control({{"op", "config"}, {"token_ttl", 20}}));
        WeeklyLocalTest::SetUp();
    }
};

// The account service the outbox keeps for an admitted attempt only carries the garage's session
// through scenes without the garage: entering the tree it resumes nothing of its own (a second
// refresh racing the garage's), it takes the shared session.
TEST_F(WeeklyShortSessionTest, TheRetainedAccountServiceDoesNotResumeASessionAtItsStart) {
    ASSERT_TRUE(svc->session->expires_within(clock::unix_seconds(), 30.0));
    ASSERT_EQ(admit()["state"], "ready");
    auto* retained = local->find_child_as<AccountService>("WeeklyAccount", false);
    ASSERT_NE(retained, nullptr);
    run_until([] { return false; }, 1.5);
    // The garage's service refreshed its session before the admission left; nothing signs in
    // after it (the retained service enters the tree with the admission's answer).
    const Record log = server.requests("/");
    std::size_t admission = log.size();
    for (std::size_t i = 0; i < log.size(); ++i)
        if (parsed_payload(log[i]).value("action", Record()) == "weekly_local_admit") admission = i;
    ASSERT_LT(admission, log.size());
    for (std::size_t i = admission + 1; i < log.size(); ++i) {
        const std::string path = records::get_text(log[i], "path");
        EXPECT_FALSE(path.starts_with("/v2/account/session") || path.starts_with("/v2/account/authenticate")) << path;
    }
    EXPECT_TRUE(retained->session.has_value()) << "it carries the shared session";
}

TEST(WeeklyLocalBackoff, DoublesFromTenSecondsToFiveMinutes) {
    const std::uint64_t expected[] = {10000, 20000, 40000, 80000, 160000, 300000, 300000};
    for (int f = 1; f <= 7; ++f) EXPECT_EQ(game::WeeklyLocal::backoff_ms(f), expected[f - 1]) << f;
}

TEST_F(WeeklyLocalTest, FailedSubmitIsRetriedAfterItsBackOff) {
    ASSERT_EQ(admit()["state"], "ready");
    clock::FakeClock fake(clock::monotonic_usec(), clock::unix_time());  // no jump: only the test moves it
    server.control({{"op", "fault"}, {"path", RPC}, {"kind", "down"}, {"count", 1}});
    server.control({{"op", "reset_log"}});
    ASSERT_TRUE(ok(local->capture(abandoned_result())));
    local->release();
    ASSERT_TRUE(run_until([&] { return !server.requests(RPC).empty() && !local->busy; }));
    const std::size_t first = server.requests(RPC).size();
    // Nothing is sent again before ten seconds have passed, and it is sent once they have.
    for (int i = 0; i < 90; ++i) {
        fake.advance_msec(100);
        run_frames(1);
    }
    EXPECT_EQ(server.requests(RPC).size(), first);
    fake.advance_msec(3000);
    ASSERT_TRUE(run_until([&] {
        fake.advance_msec(20);
        return local->outbox.entries.empty() && !local->busy;
    })) << local->outbox.entries.dump();
    EXPECT_GT(server.requests(RPC).size(), first);
    EXPECT_EQ(double_attempts().begin().value()["submissions"], 1);
}

// Fifty runs, each killed at a random point between admission and submission.
TEST_F(WeeklyLocalTest, KilledAtRandomPointsTheOutboxResumesAndTheResultArrivesOnce) {
    std::mt19937 draw(20270101);
    int delivered = 0;
    for (int run = 0; run < 50; ++run) {
        // A kill at the k-th write step of this run (a write that never completes), or at a
        // random frame while requests are in flight.
        const bool at_write = run % 2 == 0;
        int writes_left = static_cast<int>(draw() % 12);
        const int frame_kill = static_cast<int>(draw() % 40);
        bool killed = false;
        if (at_write)
            profiles::set_fault_hook([&](profiles::WriteStep, const std::filesystem::path&) {
                if (killed) return true;  // a dead process writes nothing more
                if (writes_left-- > 0) return false;
                killed = true;
                return true;
            });
        std::optional<Record> answer;
        local->admit(svc, local_pilot, CLOUD, window, [&](Record r) { answer = std::move(r); });
        int frames = 0;
        bool captured = false;
        std::string stored;
        while (!killed && frames < 600) {
            if (!at_write && frames == frame_kill) killed = true;
            if (killed) break;
            tree->iteration(1.0 / 60.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ++frames;
            if (answer && records::get_text(*answer, "state") == "ready" && !captured) {
                captured = true;
                const std::string key = records::get_text(local->active, "key");
                if (ok(local->capture(abandoned_result())) && !killed)
                    stored = records::get_text(local->outbox.entry(key), "result_json");
                if (!killed) local->release();
            }
            if (captured && local->outbox.entries.empty()) break;
        }
        kill_local();
        profiles::set_fault_hook(nullptr);
        // The next run of the program: the file loads, and everything queued is answered.
        start_local();
        ASSERT_TRUE(local->outbox.healthy) << "run " << run;
        ASSERT_TRUE(drain(20.0)) << "run " << run << " " << local->outbox.entries.dump();
        if (!stored.empty()) ++delivered;
    }
    // The double holds every result once: no attempt was committed twice, and every result that
    // reached the disk was committed.
    int committed = 0;
    const Record attempts = double_attempts();
    for (const auto& [id, attempt] : attempts.items()) {
        EXPECT_LE(attempt["submissions"].get<int>(), 1) << id;
        committed += attempt["state"] == "committed";
    }
    EXPECT_GE(committed, delivered);
    EXPECT_GT(delivered, 0);
}

}  // namespace
}  // namespace velkstra::test_support
