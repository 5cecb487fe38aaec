// The pilot social service against the local game server: a friendship from a code lookup to a
// comparison and a block, the notices it leaves in the inbox file, the checks that refuse a query
// before any call, answers that break the view's rules, and the background refresh's back-off.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/translation.hpp"
#include "game/social/pilot_social_service.hpp"
#include "social_fixture.hpp"

namespace velkstra::test_support {
namespace {

using game::PilotSocialService;

// Each test drives one service node on its own tree against the local server, with a clock the
// test sets by hand.
class PilotSocialTest : public SocialTest {
protected:
    // The base set-up has to run first, because it provides the tree the service is added to. The
    // node belongs to the tree and `social` only points at it. The clock lambda reads `now` at
    // each call, so assigning `now` in a test moves the service's time at once.
    void SetUp() override {
        SocialTest::SetUp();
        social = static_cast<PilotSocialService*>(tree->root()->add_child(std::make_unique<PilotSocialService>()));
        social->clock_ms = [this] { return now; };
    }
    // Turns the asynchronous command into a plain call by running frames until the callback has
    // stored a reply. With no reply before the limit, the expectation fails without stopping the
    // test and an empty object comes back, so callers assert on "ok" or compare "reason".
    Record run(const std::string& action, Record extra = Record::object()) {
        std::optional<Record> reply;
        social->command(action, std::move(extra), [&](Record r) { reply = std::move(r); });
        EXPECT_TRUE(run_until([&] { return reply.has_value(); }, 20));
        return reply.value_or(Record::object());
    }
    PilotSocialService* social = nullptr;
    // Milliseconds. Running frames does not advance it: time stands still for the service until a
    // test assigns a new value.
    std::int64_t now = 1000;
};

TEST_F(PilotSocialTest, CodeLookupRequestAcceptCompareAndBlock) {
    ASSERT_TRUE(records::get_bool(run("view"), "ok"));
    ASSERT_TRUE(social->fresh);
    ASSERT_TRUE(PilotSocialService::valid_pilot(social->pilot_id));
    EXPECT_EQ(social->own_code, code_of(social->pilot_id));
    const std::string me = social->pilot_id;

    // A code typed in lower case with spaces around it is sent trimmed and in upper case.
    std::string typed = code_of(bruno);
    // The cast to unsigned char comes first because std::tolower is undefined for negative values
    // other than EOF, which a plain char can hold.
    for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ASSERT_TRUE(records::get_bool(run("lookup", Record{{"code", "  " + typed + " "}}), "ok"));
    EXPECT_EQ(payloads("qz_pilot_social").back().value("code", Record()), code_of(bruno));
    ASSERT_EQ(social->search_result["results"].size(), 1u);
    EXPECT_EQ(social->search_result["results"][0]["relation"], "none");

    ASSERT_TRUE(records::get_bool(run("request", Record{{"target", bruno}}), "ok"));
    EXPECT_EQ(social->message, "Demande d’amitié envoyée.");
    EXPECT_TRUE(social->search_result.empty());
    ASSERT_EQ(social->outgoing.size(), 1u);

    // Both calls are made as the other players, so the service learns of them only from the view
    // that follows. That one view brings two changes: an accepted friendship and a new request.
    as("u_bruno", "qz_pilot_social", Record{{"action", "accept"}, {"pilot", bruno}, {"target", me}});
    as("u_carla", "qz_pilot_social", Record{{"action", "request"}, {"pilot", carla}, {"target", me}});
    ASSERT_TRUE(records::get_bool(run("view"), "ok"));
    ASSERT_EQ(social->friends, std::vector<std::string>{bruno});
    EXPECT_EQ(social->friend_rows[0]["name"], "Bruno");
    EXPECT_EQ(social->notification_count(), 2);
    EXPECT_EQ(social->notification_tab(), "requests");
    // The file is named after a hash of account and pilot together, so two pilots of one account
    // keep separate inboxes.
    const std::string file = (files::user_path("social_notices") / (hash::sha256_hex(social->uid() + ":" + me) + ".json")).string();
    std::ifstream in(file);
    // With exceptions turned off, a missing or malformed file gives a discarded value and the
    // comparison below fails, instead of a throw ending the test.
    const Record saved = Record::parse(in, nullptr, false);
    // The request is listed before the acceptance, although Bruno accepted before Carla asked: the
    // order is not that of the events.
    EXPECT_EQ(saved["events"], Record::array({Record{{"kind", "request"}, {"pilot", carla}}, Record{{"kind", "accepted"}, {"pilot", bruno}}}));
    // Reading one tab leaves the other's notices unread, so the tab to open moves on to the
    // accepted friendship.
    social->mark_notifications_read("requests");
    EXPECT_EQ(social->notification_tab(), "friends");

    const Record compared = run("compare", Record{{"target", bruno}});
    ASSERT_TRUE(records::get_bool(compared, "ok"));
    EXPECT_EQ(compared["statistics"]["pilot_id"], bruno);

    ASSERT_TRUE(records::get_bool(run("block", Record{{"target", bruno}}), "ok"));
    EXPECT_TRUE(social->friends.empty());
    EXPECT_EQ(social->blocked.size(), 1u);
    // Read from the server's own state, to show that the block also took the friendship off
    // Bruno's side and not just off this device's lists.
    const Record graph = server.state()["modules"]["social"];
    EXPECT_EQ(graph[bruno]["friends"], Record::array());
}

TEST_F(PilotSocialTest, QueriesAndCodesAreCheckedBeforeAnyCall) {
    ASSERT_TRUE(records::get_bool(run("view"), "ok"));
    // Counted after the opening view, so any call made by a refused case would show up as a
    // difference below.
    const std::size_t before = payloads("qz_pilot_social").size();
    struct Case {
        const char* action;
        Record extra;
        const char* reason;
    };
    // One character is too short for a search and 19 are too many. The literal holding the control
    // character is split because a hex escape takes every hex digit after it: "\x01c" would be the
    // single character 0x1c.
    const std::vector<Case> cases{{"search", Record{{"query", "a"}}, "invalid_query"},
                                  {"search", Record{{"query", std::string(19, 'b')}}, "invalid_query"},
                                  {"search", Record{{"query", "ab\x01" "c"}}, "invalid_query"},
                                  {"lookup", Record{{"code", "QZ-" + std::string(19, 'A')}}, "invalid_code"},
                                  {"request", Record{{"target", "p_nothex"}}, "not_found"},
                                  {"dance", Record::object(), "invalid_action"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + c.reason);
        EXPECT_EQ(records::get_text(run(c.action, c.extra), "reason"), c.reason);
        EXPECT_TRUE(social->fresh);  // about the request itself: the lists stay shown
    }
    EXPECT_EQ(payloads("qz_pilot_social").size(), before);
    // Six characters as typed, two once trimmed: enough for a search, where the single "a" above
    // was not.
    ASSERT_TRUE(records::get_bool(run("search", Record{{"query", "  Br  "}}), "ok"));
    EXPECT_EQ(payloads("qz_pilot_social").back()["query"], "Br");
    ASSERT_EQ(social->search_result["results"].size(), 1u);
    EXPECT_EQ(social->search_result["results"][0]["pilot"], bruno);
}

TEST_F(PilotSocialTest, AnswersThatBreakTheViewAreRefusedWhole) {
    ASSERT_TRUE(records::get_bool(run("view"), "ok"));
    const std::string me = social->pilot_id;
    // Only the pilot and name are given, so the avatar and online state checked at the end are the
    // service's own defaults.
    auto row = [](const std::string& pilot, const std::string& name) { return Record{{"pilot", pilot}, {"name", name}}; };
    // A valid answer with every list empty. Each copy below changes one thing, so a refusal can be
    // traced to that change.
    Record base{{"ok", true}, {"version", 1}, {"graph", "pilot-v1"}, {"pilot", me}, {"code", code_of(me)},
                {"profile", Record{{"pilot", me}}}, {"friends", Record::array()}, {"incoming", Record::array()},
                {"outgoing", Record::array()}, {"blocked", Record::array()}, {"recent", Record::array()}};
    Record many = base, twice = base, self = base, graph = base, long_name = base;
    for (int i = 0; i < 201; ++i) many["friends"].push_back(row(cloud_pilot("f" + std::to_string(i)), "F"));
    twice["incoming"] = Record::array({row(bruno, "B"), row(bruno, "B")});
    self["friends"] = Record::array({row(me, "Me")});
    graph["graph"] = "pilot-v2";
    // 26 characters as sent: "Bru", the control character, "no" and twenty more "o".
    long_name["friends"] = Record::array({row(bruno, std::string("Bru\x07no") + std::string(20, 'o'))});
    for (const auto& [name, answer] : std::vector<std::pair<std::string, Record>>{
             {"201 friends", many}, {"a pilot twice", twice}, {"the own pilot", self}, {"another graph", graph}}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(server.control(Record{{"op", "fault"}, {"path", "/v2/rpc/qz_pilot_social"}, {"kind", "answer"}, {"payload", answer}}));
        EXPECT_EQ(records::get_text(run("view"), "reason"), "contract");
        EXPECT_FALSE(social->fresh);
        EXPECT_EQ(social->message, "Connexion aux amis interrompue. Réessaie.");
    }
    // A long name with a control character is cut to 18 characters and cleaned.
    ASSERT_TRUE(server.control(Record{{"op", "fault"}, {"path", "/v2/rpc/qz_pilot_social"}, {"kind", "answer"}, {"payload", long_name}}));
    ASSERT_TRUE(records::get_bool(run("view"), "ok"));
    const std::string shown = social->friend_rows[0]["name"];
    // The control character goes before the cut: 25 characters remain, and the first 18 are
    // "Bruno" plus 13 "o". Cutting first would leave only 17.
    EXPECT_EQ(shown, "Bruno" + std::string(13, 'o'));
    EXPECT_EQ(social->friend_rows[0]["avatar"], "helmet");
    EXPECT_EQ(social->friend_rows[0]["online"], false);
}

TEST_F(PilotSocialTest, BackgroundRefreshBacksOffAndComesBack) {
    // The refresh never signs in by itself: a first action brings the session.
    ASSERT_TRUE(records::get_bool(run("view"), "ok"));
    social->start_background();
    EXPECT_EQ(social->background_due, now + PilotSocialService::REFRESH_MS);
    // The refusal stays in force for every round of the loop, until the faults are cleared.
    ASSERT_TRUE(server.control(Record{{"op", "fault"}, {"path", "/v2/rpc/qz_pilot_social"}, {"kind", "refuse"}, {"count", -1}, {"status", 500}}));
    std::vector<std::int64_t> waits;
    for (int i = 0; i < 7; ++i) {
        // Jumps straight to the due time, so a minute of back-off costs no real waiting.
        now = social->background_due;
        const std::int64_t started = now;
        // Taken before any frame runs, so the previous round's request cannot pass for this one's.
        const std::size_t seen = server.requests("/v2/rpc/qz_pilot_social").size();
        // Until the refused reply is in: while the refresh runs, its due time reads as a success's.
        ASSERT_TRUE(run_until([&] {
            return server.requests("/v2/rpc/qz_pilot_social").size() > seen && !social->busy &&
                   social->background_due != started + PilotSocialService::REFRESH_MS;
        }, 20));
        run_frames(3);
        waits.push_back(social->background_due - started);
    }
    // The wait doubles after each failure, and what would be 64000 is held at 60000. REFRESH_MS
    // must differ from all these values, or the loop's condition could not tell a failure from a
    // refresh still running.
    EXPECT_EQ(waits, (std::vector<std::int64_t>{2000, 4000, 8000, 16000, 32000, 60000, 60000}));
    ASSERT_TRUE(server.control(Record{{"op", "clear_faults"}}));
    now = social->background_due;
    // One success is enough to bring the delay back to its first step, however long it had grown.
    ASSERT_TRUE(run_until([&] { return social->fresh && social->background_delay == PilotSocialService::FIRST_BACKOFF_MS; }, 20));
    EXPECT_EQ(social->background_due, now + PilotSocialService::REFRESH_MS);
}

TEST_F(PilotSocialTest, APilotTheServerDeletedIsNeverSpokenFor) {
    ASSERT_TRUE(records::get_bool(run("view"), "ok"));
    // The server deleted the cloud copy: the sync answers without a pilot (and drops the local one).
    ASSERT_TRUE(server.control(Record{{"op", "online_seed"}, {"uid", svc->session->user_id}, {"pilots", Record::array()},
                                      {"deleted", Record::array({social->pilot_id})}}));
    const std::size_t before = payloads("qz_pilot_social").size();
    // The view syncs the pilots first and stops there when none comes back, which is why the count
    // of social calls stays the same.
    EXPECT_FALSE(records::get_bool(run("view"), "ok"));
    EXPECT_FALSE(social->fresh);
    EXPECT_TRUE(social->pilot_id.empty());
    EXPECT_TRUE(social->friend_rows.empty());
    EXPECT_EQ(payloads("qz_pilot_social").size(), before) << "nothing is sent for a pilot the server deleted";
}

TEST_F(PilotSocialTest, SwitchingPilotClearsEverything) {
    ASSERT_TRUE(records::get_bool(run("view"), "ok"));
    const auto generation = social->generation;
    const std::string other = profiles::create("Zoé");
    ASSERT_TRUE(ok(profiles::select(other)));
    // No command follows the switch: the service has to notice it from the frames alone.
    run_frames(2);
    // Only growth is checked, so a switch may raise the number by more than one.
    EXPECT_GT(social->generation, generation);
    EXPECT_TRUE(social->pilot_id.empty());
    EXPECT_FALSE(social->fresh);
    EXPECT_EQ(social->notification_count(), 0);
}

}  // namespace
}  // namespace velkstra::test_support
