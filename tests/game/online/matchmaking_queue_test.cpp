// The matchmaking queue's client against the local game server over loopback: the order and
// the spacing of what a search sends (probe, cloud sync, enqueue, polls), the 180 s limit, a
// table of queue replies with the sentence or the result each must give, the player's cancel,
// and an account change that voids the search. The double's "answer" fault scripts the queue's
// replies; the queue's clock is the test's, so 180 s pass without waiting.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../account/account_fixture.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "game/account/pilot_cloud_sync.hpp"
#include "game/online/match_options.hpp"
#include "game/online/matchmaking_queue.hpp"
#include "game/online/modes.hpp"
#include "game/launch/public_match.hpp"
#include "game/services/online_requirement.hpp"

namespace velkstra::test_support {
namespace {

// Faults and the request log are both selected by this path, so requests to other paths neither
// use up a scripted answer nor appear in all_sent().
constexpr const char* RPC = "/v2/rpc/qz_online";

// A mode whose rules carry no rules_version gives an empty string instead of an exception.
std::string rules_of(std::string_view mode) { return modes::rules(mode).value("rules_version", std::string()); }

// What the game server's probe answers when it offers every mode, its settings and, when
// `public_matches`, public matches of King and Coliseum.
Record capabilities(bool public_matches) {
    // The versions come from the same table that the client reads, so the probe agrees with the
    // client on each mode and a test must spoil a field on purpose to get a refusal.
    Record rules = Record::object();
    for (const auto mode : modes::ORDER) rules[std::string(mode)] = rules_of(mode);
    return Record{{"ok", true},
                  {"build", std::string(modes::BUILD)},
                  {"modes", Record::array({"king", "coliseum", "fugitif"})},
                  {"rules", rules},
                  {"settings_modes", Record::array({"king", "coliseum", "fugitif"})},
                  {"public_match_enabled", public_matches},
                  {"public_modes", Record::array({"king", "coliseum"})},
                  {"features", Record::array({"coliseum_promontoire_v1"})},
                  {"remote_config", Record{{"schema", 1}, {"enabled", false}}}};
}

// A reply that an ordinary search for `mode` accepts. The tables copy it and spoil or drop one
// field, so the sentence that follows can be traced to that field.
Record assigned(std::string_view mode) {
    return Record{{"state", "assigned"}, {"match_id", "m-42.a_b"}, {"ticket", "t.ok-1"},
                  {"mode", std::string(mode)}, {"build", std::string(modes::BUILD)},
                  {"rules", rules_of(mode)}, {"seats", 6}, {"humans", 2}};
}

// The reply that sends a public search to play locally. `track` is a Record because King names its
// track by a number and Coliseum by a text, as in local("king", 2) and local("coliseum", "dune").
Record local(std::string_view mode, Record track) {
    const bool coliseum = mode == "coliseum";
    Record options{{"public_version", 1}, {"rounds", 2}, {"duration", 90}, {"participants", 6}, {"track", track}};
    // Only Coliseum carries a count, and its bot levels must match it: 10 entries against 6 for
    // King. `participants` stays 6 in both.
    if (coliseum) options["count"] = 10;
    options["bot_levels"] = Record::array();
    // The levels cycle through 0, 1 and 2: King gets 0,1,2,0,1,2, and the tenth Coliseum entry is
    // 9 % 3 = 0.
    for (int i = 0; i < (coliseum ? 10 : 6); ++i) options["bot_levels"].push_back(i % 3);
    return Record{{"state", "local"}, {"mode", std::string(mode)}, {"options", options}, {"return_token", "rt-1"}};
}

// Gives each test a guest session, a selected pilot that is already synchronised, and a queue node
// in the tree whose signals are written into the fields below. A test scripts the replies, starts
// a search, moves the clock and then reads those fields and the server's log.
class QueueTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        use_server(server);
        // The scripted answers here count the queue's requests alone.
        quiet_statistics_backup();
        // The pilot has to exist and be selected before the sync requests are counted, since the
        // count synchronises profiles::active().
        const std::string pilot = profiles::create_default();
        ASSERT_FALSE(pilot.empty());
        ASSERT_TRUE(ok(profiles::select(pilot)));
        svc = add_service();
        ASSERT_TRUE(svc->choose_guest());
        // Having a session is not enough: the service must also have stopped being busy, or its
        // own requests could mix with those counted below.
        ASSERT_TRUE(run_until([&] { return svc->session.has_value() && !svc->busy; }));
        auto node = std::make_unique<game::MatchmakingQueue>();
        // The tree takes the node over, so `queue` is a plain pointer for the tests to use and
        // must not be deleted.
        queue = static_cast<game::MatchmakingQueue*>(tree->root()->add_child(std::move(node)));
        queue->account = svc;
        // The lambda reads `now` at each call, so a change made by advance() is seen at once
        // without setting the clock again.
        queue->clock = [this] { return now; };
        // Statuses are collected in order, while the three signals below keep only their latest
        // value.
        queue->queue_status.connect([this](Record r) { statuses.push_back(std::move(r)); });
        queue->failed.connect([this](std::string r) { failure = std::move(r); });
        queue->local_fallback.connect([this](Record r) { fallback = std::move(r); });
        queue->assigned.connect([this](Record r) { joined = std::move(r); });
        // The sync requests of one search, counted once: the scripted answers come after them.
        sync_requests = count_sync_requests();
        // Drops the requests made while counting, so that the first entry of the log is the probe
        // of the test's search.
        server.control({{"op", "reset_log"}});
    }

    // The backup hook is set on the class and not on one service, so it is cleared here before the
    // base fixture takes the service down.
    void TearDown() override {
        game::AccountService::set_statistics_backup(nullptr);
        AccountTest::TearDown();
    }

    // How many "qz_online" requests the cloud sync of a pilot synchronised before makes, as
    // the sync inside a search does: the pilot is synchronised once first.
    int count_sync_requests() {
        // Overwritten in each round, so the value returned is that of the second one, when the
        // pilot has been synchronised before.
        int count = 0;
        for (int round = 0; round < 2; ++round) {
            server.control({{"op", "reset_log"}});
            std::optional<Record> result;
            game::pilot_cloud_sync::sync(*svc, profiles::active(), [&](Record r) { result = std::move(r); });
            // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
            // returns void. A failed sync is still reported, and the count goes on.
            EXPECT_TRUE(run_until([&] { return result.has_value(); }));
            EXPECT_TRUE(result && result->value("ok", false)) << (result ? result->dump() : "");
            count = static_cast<int>(server.requests(RPC).size());
        }
        return count;
    }

    // The probe's answer, then `answers` for the enqueue and each poll in turn; the last one
    // answers every later request.
    void script(const Record& probe, const std::vector<Record>& answers) {
        // The last answer of an earlier script has no end, so without this it would also answer
        // the probe of the next case.
        server.control({{"op", "clear_faults"}});
        // Only one request gets this answer. The probe is the first request of a search, so the
        // sync that follows finds this fault used up.
        server.control({{"op", "fault"}, {"path", RPC}, {"kind", "answer"}, {"count", 1}, {"payload", probe}});
        for (std::size_t i = 0; i < answers.size(); ++i) {
            // A count of -1 never runs out. With {waiting, assigned}, the enqueue gets "waiting"
            // once, then the first poll and all that follows get "assigned".
            const int count = i + 1 == answers.size() ? -1 : 1;
            // The skip lets the real cloud sync reach the double. A fault counts only the requests
            // that earlier faults did not take, so the same skip serves each answer: the second
            // one has already let the sync pass when the first is used up.
            server.control({{"op", "fault"}, {"path", RPC}, {"kind", "answer"}, {"skip", sync_requests},
                            {"count", count}, {"payload", answers[i]}});
        }
    }

    // Runs frames of 1/60 s on the queue's clock; waits (in wall time) for whatever is in flight.
    void advance(double seconds) {
        // Adding 0.5 rounds to the nearest frame, so a product that falls a hair short does not
        // lose one: 2.5 s gives 150 frames.
        const int frames = static_cast<int>(seconds * 60.0 + 0.5);
        for (int i = 0; i < frames; ++i) {
            // The clock moves before the frame runs, so the queue sees a time that agrees with the
            // delta it is given.
            now += 1.0 / 60.0;
            tree->iteration(1.0 / 60.0);
            // Any request started by the frame is answered before the clock moves again. The
            // network therefore takes no time on the queue's clock, and the number of polls
            // depends on `seconds` alone.
            settle();
        }
    }
    // Frames without moving the queue's clock until no request is in flight.
    void settle() {
        // Both conditions are needed: the queue's own poll flag, and the account client's pending
        // requests, which include the probe and the sync.
        run_until([&] { return !queue->polling && svc->client->pending() == 0; });
        run_frames(2);
    }
    // Starts a search and waits for the enqueue's answer (or the failure before it).
    void start(std::string_view mode, const Record& options = Record::object()) {
        // `failure` must be empty before the call in a test that runs several searches, because an
        // old sentence would end the wait below at once. The ASSERT leaves only this helper, so
        // the caller goes on and must check `failure` itself.
        queue->search(Record{{"name", "Zoé"}}, mode, options);
        ASSERT_TRUE(run_until([&] { return failure.has_value() || enqueue_sent(); })) << server.requests(RPC).dump();
        settle();
    }
    // Reads the whole log since the last reset_log and knows only the "enqueue" action, so a
    // weekly search needs a wait of its own.
    bool enqueue_sent() { return !sent("enqueue").empty(); }

    // The payloads of the RPC's requests, in order, with their arrival times.
    struct Sent {
        // The body as parsed from the log, or an empty object when it is not valid JSON.
        Record payload;
        double at;
    };
    std::vector<Sent> all_sent() {
        std::vector<Sent> out;
        for (const auto& row : server.requests(RPC)) {
            // The log keeps an RPC's body as the payload text it carried.
            const auto payload = records::parse_json(row.value("body", std::string()));
            // A body that cannot be parsed still takes its place in the list, so positions keep
            // matching the order of arrival.
            out.push_back({payload.value_or(Record::object()), row.value("at", 0.0)});
        }
        return out;
    }
    // Filters by action and keeps the order of arrival, which lets a test subtract the times of
    // neighbouring polls.
    std::vector<Sent> sent(std::string_view action) {
        std::vector<Sent> out;
        for (auto& s : all_sent())
            if (s.payload.value("action", std::string()) == action) out.push_back(s);
        return out;
    }

    LocalGameServer server;
    game::AccountService* svc = nullptr;
    game::MatchmakingQueue* queue = nullptr;
    // In seconds. Only advance() moves it, and settle() leaves it alone, so waiting for a reply
    // never brings the time limit nearer.
    double now = 1000.0;
    // How many requests stand between the probe and the enqueue. Skips and log positions are
    // computed from it, so the tests don't depend on how the sync splits its work.
    int sync_requests = 0;
    std::vector<Record> statuses;
    // This and the two results below stay set until a test resets them, so a loop over cases must
    // clear those it checks before each search.
    std::optional<std::string> failure;
    std::optional<Record> fallback;
    std::optional<Record> joined;
};

TEST_F(QueueTest, APublicColiseumSearchSyncsThenEnqueuesInOrderThenPollsEverySecond) {
    // One reply for the enqueue and all polls, so the search never ends by itself and the spacing
    // can be measured.
    const Record waiting{{"state", "waiting"}, {"message", "Recherche de pilotes…"}, {"queued", 3}};
    script(capabilities(true), {waiting});
    // The real clock here: the double stamps each request, so the spacing is measured there.
    queue->clock = [] { return velkstra::clock::monotonic_seconds(); };
    start("coliseum", Record{{"count", 15}, {"track", "glacier"}});
    ASSERT_FALSE(failure) << *failure;
    // Three polls about a second apart need some three seconds of real time; the limit of 8 leaves
    // room for a slow machine.
    ASSERT_TRUE(run_until([&] { return sent("poll").size() >= 3; }, 8.0));
    ASSERT_FALSE(failure) << *failure;

    const auto requests = all_sent();
    // One probe, the sync requests, one enqueue and three polls make sync_requests + 5. Checked
    // first because the lines below index into the list.
    ASSERT_GE(requests.size(), static_cast<std::size_t>(sync_requests + 5));
    EXPECT_EQ(requests[0].payload.value("action", ""), "capabilities");
    for (int i = 1; i <= sync_requests; ++i) {
        const auto action = requests[static_cast<std::size_t>(i)].payload.value("action", std::string());
        EXPECT_TRUE(action == "pull" || action == "save") << "cloud sync before the enqueue, got " << action;
    }
    // The probe is at 0 and the sync takes 1 to sync_requests, so the enqueue comes right after:
    // with two sync requests it is at 3.
    const Record& enqueue = requests[static_cast<std::size_t>(sync_requests) + 1].payload;
    std::vector<std::string> keys;
    for (auto it = enqueue.begin(); it != enqueue.end(); ++it) keys.push_back(it.key());
    // The order is compared as well as the names. This works because a Record keeps its keys in
    // the order of insertion, and a field added to the enqueue fails here until the list is
    // updated.
    EXPECT_EQ(keys, (std::vector<std::string>{"action", "request", "build", "region", "mode", "profile", "rules",
                                              "pilot", "features", "remote_config_version", "public_version",
                                              "return_token", "options", "app_version"}));
    EXPECT_EQ(enqueue["action"], "enqueue");
    EXPECT_EQ(enqueue["request"].get<std::string>().size(), 32u);
    EXPECT_EQ(enqueue["build"], std::string(modes::BUILD));
    EXPECT_EQ(enqueue["rules"], rules_of("coliseum"));
    EXPECT_EQ(enqueue["pilot"], queue->pilot_id);
    EXPECT_FALSE(queue->pilot_id.empty());
    EXPECT_EQ(enqueue["return_token"], "");
    EXPECT_EQ(enqueue["app_version"], 94);
    // The public format replaces the player's settings: 10 cars, 2 rounds, "earth".
    EXPECT_EQ(enqueue["options"], game::match_options::clean("coliseum", game::public_match::options("coliseum")));
    // The comparison above uses the same helpers as the game, so it would follow a change in them.
    // These literals pin the public format itself.
    EXPECT_EQ(enqueue["options"]["count"], 10);
    EXPECT_EQ(enqueue["options"]["track"], "earth");
    EXPECT_EQ(queue->requested_options.value("public_version", 0), 1);

    const auto polls = sent("poll");
    for (std::size_t i = 0; i < polls.size(); ++i) {
        // The whole payload is compared, so an extra field in a poll fails as well as a missing
        // one. The request id must be the one that the enqueue carried.
        EXPECT_EQ(polls[i].payload, game::MatchmakingQueue::group_query("poll", enqueue["request"].get<std::string>()));
        // Arrival times at the double: network jitter may bring two a hair closer than sent.
        if (i > 0) { EXPECT_GE(polls[i].at - polls[i - 1].at, 0.95) << "poll " << i; }
    }
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back(), waiting) << "a waiting reply is passed on as it is";
}

TEST(QueueQueries, PollAndCancelTextsArePinned) {
    // The queue sends these itself, beside the account's gateway: they carry no gateway stamps
    // (app_version) nor the group service's command fields (features, flow), only the request and,
    // in a group search, the group's binding. What the double reads of them must not drift.
    const Record launch{{"party", "grp-1"}, {"pilot", "cp-1"}, {"build", "qz-modes-v9"}, {"mode", "king"}};
    // A default Record stands for a search without a group and adds nothing to the text. With a
    // group, `mode` is given in the launch record but must not appear in the result.
    const struct {
        const char* action;
        Record group;
        const char* text;
    } cases[] = {
        {"poll", Record(), R"({"action":"poll","request":"r1"})"},
        {"cancel", Record(), R"({"action":"cancel","request":"r1"})"},
        {"poll", launch, R"({"action":"poll","request":"r1","party":"grp-1","pilot":"cp-1","social_version":1,"build":"qz-modes-v9"})"},
        {"cancel", launch, R"({"action":"cancel","request":"r1","party":"grp-1","pilot":"cp-1","social_version":1,"build":"qz-modes-v9"})"},
    };
    // Compared as text and not as records, so the order of the keys is fixed too.
    for (const auto& c : cases) EXPECT_EQ(records::to_json(game::MatchmakingQueue::group_query(c.action, "r1", c.group)), c.text);
    // A launch record without a build names this build's.
    EXPECT_EQ(game::MatchmakingQueue::group_query("poll", "r1", Record{{"party", "g"}})["build"], std::string(modes::BUILD));
}

TEST_F(QueueTest, NoTokenTicketOrRequestIdReachesALogLine) {
    std::string lines;
    // The sink writes into a local string by reference, so it has to be removed before the test
    // can return. The checks that may leave the test come after the removal.
    const int sink = log::add_sink([&](log::Level, std::string_view text) { lines += std::string(text) + "\n"; });
    ::testing::internal::CaptureStderr();
    script(capabilities(false), {Record{{"state", "waiting"}}, assigned("king")});
    start("king");
    // The enqueue answers "waiting" and the poll one second later answers "assigned", so 2.5 s
    // covers the whole search and its log lines.
    advance(2.5);
    lines += ::testing::internal::GetCapturedStderr();
    log::remove_sink(sink);
    ASSERT_TRUE(joined);
    // Without any line, the search for secrets below would pass and prove nothing.
    EXPECT_FALSE(lines.empty());
    for (const std::string& secret : {svc->session->token, std::string("t.ok-1"), queue->request_id})
        EXPECT_EQ(lines.find(secret), std::string::npos) << lines;
}

// No answer is scripted here: the double decides by its own queue settings, so the replies are not
// written by this test. Each case must end in exactly one of the two results.
TEST_F(QueueTest, TheDoublesOwnMatchmakerAssignsAKingSearchOrSendsAPublicOneToPlayLocally) {
    struct Case {
        const char* name;
        bool public_matches;
        const char* policy;
        bool joins;
    } cases[] = {
        {"filled with bots at once", false, "match", true},
        {"public search answered locally", true, "local", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        failure.reset();
        joined.reset();
        fallback.reset();
        // A fault takes a request before the double's matchmaker sees it, so none may be left.
        server.control({{"op", "clear_faults"}});
        ASSERT_TRUE(server.control({{"op", "queue"}, {"fill_after", 0}, {"policy", c.policy}, {"public", c.public_matches}}));
        start("king");
        advance(3.0);
        EXPECT_FALSE(failure) << *failure;
        EXPECT_EQ(joined.has_value(), c.joins);
        EXPECT_EQ(fallback.has_value(), !c.joins);
        if (joined) {
            // The double makes up the match id, so the test can only ask that it has a form the
            // queue accepts.
            EXPECT_TRUE(game::MatchmakingQueue::valid_id((*joined)["match_id"]));
            EXPECT_EQ(joined->value("rules", ""), rules_of("king"));
        }
        if (fallback) { EXPECT_EQ(fallback->value("_pilot", ""), profiles::active()); }
        queue->close();
    }
}

TEST_F(QueueTest, WaitingForThreeMinutesEndsTheSearchWithOneCancel) {
    // The same reply answers the enqueue, the polls and the final cancel.
    script(capabilities(false), {Record{{"state", "waiting"}, {"message", "…"}}});
    start("king");
    ASSERT_FALSE(failure) << *failure;
    // One second short of the limit, which is 10740 frames: the search must still be alive and
    // must not have sent a cancel.
    advance(179.0);
    EXPECT_FALSE(failure) << *failure;
    EXPECT_TRUE(sent("cancel").empty());
    const auto polls_before = sent("poll").size();
    // At one poll a second, 179 s give just under 180. The range allows for the frame on which
    // each poll falls, but not for a poll that is skipped often or sent twice.
    EXPECT_GE(polls_before, 170u);
    EXPECT_LE(polls_before, 180u);
    // Brings the total to 181 s, past the 180 s limit.
    advance(2.0);
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, "La recherche a expiré. Réessaie.");
    EXPECT_FALSE(queue->active);
    // More time after the end shows that the cancel is not repeated and that polling does not
    // start again.
    advance(3.0);
    EXPECT_EQ(sent("cancel").size(), 1u);
    // One more poll may still fall due between 179 and 180 s, hence the + 1.
    EXPECT_LE(sent("poll").size(), polls_before + 1) << "no poll after the limit";
}

// A row has either a sentence or one of the two flags. The flags default to false so that the rows
// that fail can leave them out.
struct ReplyCase {
    const char* name;
    std::string mode;
    bool public_matches;
    std::vector<Record> answers;  // the enqueue's reply, then the polls'
    std::string sentence;         // "" : no failure
    bool joins = false;
    bool falls_back = false;
};

TEST_F(QueueTest, EachQueueReplyGivesItsSentenceOrItsResult) {
    const Record waiting{{"state", "waiting"}};
    Record bad_match = assigned("king");
    bad_match["match_id"] = "../../etc";
    Record long_ticket = assigned("king");
    // One character over the limit of 128, so the check is tested right at its edge.
    long_ticket["ticket"] = std::string(129, 'a');
    Record empty_ticket = assigned("king");
    empty_ticket["ticket"] = "";
    Record number_match = assigned("king");
    // The right kind of value is a text. A number must give the ordinary sentence for an invalid
    // reply, not a type error.
    number_match["match_id"] = 42;
    Record other_rules = assigned("king");
    other_rules["rules"] = "older";
    // A reply without a mode is read as King. The same omission is therefore accepted in a King
    // search and refused in a Coliseum one, where it counts as another mode.
    Record no_mode = assigned("king");
    no_mode.erase("mode");
    Record no_mode_coliseum = assigned("coliseum");
    no_mode_coliseum.erase("mode");
    // The number of answers also sets how long a case runs, so a reply meant for a poll needs a
    // "waiting" in front of it for the enqueue.
    const std::vector<ReplyCase> cases = {
        {"assigned after waiting", "king", false, {waiting, assigned("king")}, "", true},
        {"assigned without mode is King", "king", false, {no_mode}, "", true},
        {"assigned without mode is not Coliseum", "coliseum", false, {no_mode_coliseum},
         "Le serveur a proposé un autre mode de jeu."},
        {"another rules version", "king", false, {other_rules}, "Le serveur a proposé un autre mode de jeu."},
        {"match id with slashes", "king", false, {bad_match}, "Réponse de recherche invalide."},
        {"ticket over 128", "king", false, {long_ticket}, "Réponse de recherche invalide."},
        {"empty ticket", "king", false, {waiting, empty_ticket}, "Réponse de recherche invalide."},
        {"match id a number", "king", false, {number_match}, "Réponse de recherche invalide."},
        {"local public King", "king", true, {waiting, local("king", 2)}, "", false, true},
        {"local public Coliseum", "coliseum", true, {local("coliseum", "dune")}, "", false, true},
        {"local with track 6", "king", true, {local("king", 6)}, "Réponse de recherche invalide."},
        {"local with an unknown arena", "coliseum", true, {local("coliseum", "moon")}, "Réponse de recherche invalide."},
        {"local to a search that is not public", "king", false, {local("king", 2)}, "Réponse de recherche invalide."},
        {"mode_unavailable", "king", false, {waiting, Record{{"state", "mode_unavailable"}}},
         "Aucun serveur disponible pour ce mode. Réessaie dans un instant."},
        {"cancelled", "king", false, {Record{{"state", "cancelled"}}}, "Recherche annulée."},
        {"busy", "king", false, {Record{{"state", "busy"}}}, "Ce compte participe déjà à une autre recherche ou partie."},
        {"unavailable", "king", false, {waiting, Record{{"state", "unavailable"}}},
         "Serveur de course occupé. Réessaie dans un instant."},
        {"no state", "king", false, {waiting, Record{{"ok", false}, {"reason", "rate_limited"}}},
         "Recherche expirée. Relance une partie."},
        {"not a record", "king", false, {Record::array({1, 2})}, "Réponse du serveur invalide."},
        {"update required", "king", false, {waiting, Record{{"state", "update_required"}}},
         game::online_requirement::notice()},
        {"build update refusal", "coliseum", false, {Record{{"ok", false}, {"reason", "build_update_required"}}},
         game::online_requirement::notice()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        failure.reset();
        fallback.reset();
        joined.reset();
        // The gate counts over the whole table, so a case compares with the count at its own
        // start.
        const int refusals = gate->refusals_seen;
        script(capabilities(c.public_matches), c.answers);
        // Without this, the enqueue of the case before would satisfy start(), and the poll and
        // cancel counts below would include old requests.
        server.control({{"op", "reset_log"}});
        start(c.mode);
        // The enqueue's answer takes no time on this clock and each further one needs a second.
        // Two answers give 2.5 s, enough for the poll at about 1 s.
        advance(static_cast<double>(c.answers.size()) + 0.5);
        // An absent failure reads as "", so this one comparison also fails when a row without a
        // sentence fails unexpectedly.
        EXPECT_EQ(failure.value_or(""), c.sentence);
        EXPECT_EQ(joined.has_value(), c.joins);
        EXPECT_EQ(fallback.has_value(), c.falls_back);
        if (c.joins) {
            EXPECT_EQ(queue->assignment, *joined);
            ASSERT_FALSE(statuses.empty());
            // The assignment is passed on as a status too, so a listener of the statuses sees the
            // search reach its end.
            EXPECT_EQ(statuses.back().value("state", ""), "assigned");
            const auto polls = sent("poll").size();
            advance(3.0);
            EXPECT_EQ(sent("poll").size(), polls) << "polling stops at the assignment";
        }
        if (c.falls_back) {
            // The scripted reply has no "_pilot": the queue adds it, so the local race is tied to
            // the pilot who searched.
            EXPECT_EQ(fallback->value("_pilot", ""), profiles::active());
            // With the id cleared, cancel_search() has no request to name, which is why the lines
            // below expect no cancel.
            EXPECT_TRUE(queue->request_id.empty());
            queue->cancel_search();
            advance(0.5);
            EXPECT_TRUE(sent("cancel").empty()) << "nothing to cancel after a local fallback";
        }
        // An outdated build must be reported to the gate as well as to the player, so the sentence
        // alone is not enough for these rows.
        if (c.sentence == game::online_requirement::notice()) { EXPECT_GT(gate->refusals_seen, refusals); }
        if (!c.sentence.empty()) { EXPECT_FALSE(queue->active); }
        queue->close();
    }
}

TEST_F(QueueTest, TransportFailuresOfTheEnqueueAndOfAPollHaveTheirSentences) {
    struct Case {
        const char* name;
        // 0 hits the enqueue itself; 2 lets the enqueue and the first poll pass and hits the
        // second poll.
        int skip;  // requests of the RPC that pass before the failing one (after the probe)
        std::string sentence;
    } cases[] = {
        {"enqueue refused", 0, "Le mode global n’est pas disponible sur ce serveur."},
        {"second poll refused", 2, "Connexion au service de recherche interrompue."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        failure.reset();
        script(capabilities(false), {Record{{"state", "waiting"}}});
        // Put the refusal in front of the scripted answers.
        Record faults = Record{{"op", "fault"}, {"path", RPC}, {"kind", "refuse"}, {"status", 500},
                               {"skip", sync_requests + 1 + c.skip}, {"count", 1}};
        server.control({{"op", "clear_faults"}});
        // As the first fault in line, it counts the probe and the sync too, hence sync_requests +
        // 1 before the case's own skip. With two sync requests, the enqueue case skips 3 and the
        // second poll case 5.
        server.control(faults);
        server.control({{"op", "fault"}, {"path", RPC}, {"kind", "answer"}, {"count", 1}, {"payload", capabilities(false)}});
        // Here the skip has no + 1, because the probe is taken by the answer registered just
        // before and never reaches this fault.
        server.control({{"op", "fault"}, {"path", RPC}, {"kind", "answer"}, {"skip", sync_requests}, {"count", -1},
                        {"payload", Record{{"state", "waiting"}}}});
        start("king");
        // Long enough for the second poll, due at about 2 s.
        advance(4.0);
        EXPECT_EQ(failure.value_or(""), c.sentence);
        queue->close();
    }
}

TEST_F(QueueTest, TheProbeAndTheSettingsGateTheSearchBeforeAnyEnqueue) {
    Record no_fugitif = capabilities(false);
    no_fugitif["settings_modes"] = Record::array({"king"});
    Record no_public_coliseum = capabilities(true);
    no_public_coliseum["public_modes"] = Record::array({"king"});
    // Left as it is: its features name only coliseum_promontoire_v1, and that is what must stop a
    // King search on track 3.
    Record no_selene = capabilities(false);
    struct Case {
        const char* name;
        Record probe;
        std::string mode;
        Record options;
        std::string sentence;
    } cases[] = {
        {"probe refused", Record{{"ok", false}}, "king", Record::object(),
         "Aucun serveur disponible pour ce mode. Réessaie dans un instant."},
        {"settings not offered", no_fugitif, "fugitif", Record{{"track", 1}},
         "Le service ne peut pas lancer une partie avec ces réglages. Réessaie dans un instant."},
        {"public but not this mode", no_public_coliseum, "coliseum", Record::object(),
         "Le service de parties publiques doit être mis à jour."},
        {"moon base without its server update", no_selene, "king", Record{{"track", 3}},
         "Ce circuit attend la mise à jour du serveur. Choisis un autre circuit."},
        {"unknown mode", capabilities(false), "derby", Record::object(), "Ce mode est indisponible en ligne."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        failure.reset();
        // "waiting" is ready for an enqueue that should not come, so a gate that lets a search
        // through shows up as a missing sentence.
        script(c.probe, {Record{{"state", "waiting"}}});
        server.control({{"op", "reset_log"}});
        start(c.mode, c.options);
        EXPECT_EQ(failure.value_or(""), c.sentence);
        EXPECT_TRUE(sent("enqueue").empty());
        queue->close();
    }
}

TEST_F(QueueTest, ThePlayersCancelSendsOneCancelAndChangesNothingHere) {
    script(capabilities(false), {Record{{"state", "waiting"}}});
    start("king");
    advance(1.5);
    // Copied before the cancel, so the check below does not depend on what the queue does with its
    // id.
    const std::string request = queue->request_id;
    queue->cancel_search();
    advance(0.5);
    const auto cancels = sent("cancel");
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_EQ(cancels[0].payload, game::MatchmakingQueue::group_query("cancel", request));
    EXPECT_TRUE(queue->active) << "the session closes the search itself";
    EXPECT_FALSE(failure);
}

TEST_F(QueueTest, ANewSearchWhileTheFirstEnqueueIsInFlightCancelsThatRequestWhenItsReplyComes) {
    const Record waiting{{"state", "waiting"}};
    server.control({{"op", "clear_faults"}});
    // The first probe, the first enqueue held for a second, the second probe, then "waiting".
    server.control({{"op", "fault"}, {"path", RPC}, {"kind", "answer"}, {"count", 1}, {"payload", capabilities(false)}});
    // The reply is held, not replaced, so the double itself answers the first enqueue after one
    // second.
    server.control({{"op", "fault"}, {"path", RPC}, {"kind", "slow"}, {"delay", 1.0}, {"skip", sync_requests}, {"count", 1}});
    // The held enqueue is taken by the fault above and is not counted here, so after the first
    // sync the next request to arrive is the second probe. The last fault then lets both syncs and
    // one cancel pass: with two sync requests, 2 * 2 + 1 = 5.
    server.control({{"op", "fault"}, {"path", RPC}, {"kind", "answer"}, {"skip", sync_requests}, {"count", 1},
                    {"payload", capabilities(false)}});
    // The client sends one request at a time: the second probe waits behind the held enqueue, and
    // the cancel that its reply causes goes out before the second sync.
    server.control({{"op", "fault"}, {"path", RPC}, {"kind", "answer"}, {"skip", 2 * sync_requests + 1},
                    {"count", -1}, {"payload", waiting}});
    // start() would settle and so wait for the held reply. The second search has to begin before
    // that reply comes.
    queue->search(Record{{"name", "Zoé"}}, "king");
    ASSERT_TRUE(run_until([&] { return enqueue_sent(); }));
    const std::string first = queue->request_id;
    // The first enqueue is already in the log, so start() does not wait for the second one but
    // goes straight on to settle().
    start("coliseum");
    ASSERT_FALSE(failure) << *failure;
    const std::string second = queue->request_id;
    ASSERT_NE(first, second);
    ASSERT_TRUE(run_until([&] { return !sent("cancel").empty(); }, 5.0));
    advance(2.5);
    const auto cancels = sent("cancel");
    ASSERT_EQ(cancels.size(), 1u);
    // The cancel must name the abandoned request. With the second id it would end the search that
    // the player still wants.
    EXPECT_EQ(cancels[0].payload["request"], first);
    EXPECT_FALSE(failure) << *failure;
    EXPECT_TRUE(queue->active);
    EXPECT_EQ(queue->game_mode, "coliseum");
    const auto polls = sent("poll");
    ASSERT_FALSE(polls.empty());
    for (const auto& poll : polls) EXPECT_EQ(poll.payload["request"], second) << "only the second search goes on";
}

TEST_F(QueueTest, AnAccountChangeMidSearchVoidsIt) {
    script(capabilities(false), {Record{{"state", "waiting"}}});
    start("king");
    advance(1.5);
    ASSERT_TRUE(queue->active);
    // Kept now, because the change of account clears the queue's id while the cancel must still
    // carry it.
    const std::string request = queue->request_id;
    // Another account's session reaches every account node.
    auto other = net::GameServerSession::from_tokens("", "", false);
    other.user_id = "someone-else";
    svc->session = other;
    // Emitted after the new session is in place, so a listener that looks at the service finds the
    // other account. No frame runs before the checks below: the search has to end within the
    // signal itself.
    svc->session_changed.emit();
    EXPECT_EQ(failure.value_or(""), "Le compte a changé. Relance la recherche avec ce compte.");
    EXPECT_FALSE(queue->active);
    EXPECT_TRUE(queue->request_id.empty());
    const auto polls = sent("poll").size();
    advance(3.0);
    EXPECT_EQ(sent("poll").size(), polls) << "a void search polls no more";
    const auto cancels = sent("cancel");
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_EQ(cancels[0].payload["request"], request);
}

// A weekly search (a weekly request given to `search`): "weekly_enqueue" with the challenge's
// occurrence and the catalogue's and contract's versions instead of the remote configuration,
// the public format and the settings; the probe must offer the mode for weekly matches, an
// assignment must carry the same occurrence, and a "local" reply is not for it.
TEST_F(QueueTest, AWeeklySearchEnqueuesItsOccurrenceAndTakesOnlyItsOwnMatch) {
    const std::string occurrence = "weekly-v1:r2:a0:w5";
    const Record weekly{{"occurrence", occurrence}};
    Record offered = capabilities(true);
    // King only, so the Coliseum row must be refused at the probe, before any enqueue.
    offered["weekly_modes"] = Record::array({"king"});
    Record same = assigned("king");
    same["weekly"] = Record{{"occurrence", occurrence}, {"catalogue_revision", 2}};
    // A copy of the good reply that differs only in the last part of its occurrence, w4 against
    // w5, so nothing else can cause the refusal.
    Record other = same;
    other["weekly"]["occurrence"] = "weekly-v1:r2:a0:w4";
    struct Case {
        const char* name;
        std::string mode;
        Record reply;
        std::string sentence;
    } cases[] = {
        {"its own occurrence", "king", same, ""},
        {"another occurrence", "king", other, "Le défi a changé. Actualise l’accueil."},
        {"no binding", "king", assigned("king"), "Le défi a changé. Actualise l’accueil."},
        {"played locally", "king", local("king", 2), "Réponse de recherche invalide."},
        {"a mode without weekly matches", "coliseum", same, "Le serveur du défi est indisponible. Réessaie dans un instant."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        failure.reset();
        joined.reset();
        script(offered, {c.reply});
        server.control({{"op", "reset_log"}});
        // The track is handed in on purpose: the keys expected below have no "options", so the
        // player's settings must not travel with a weekly search.
        queue->search(Record{{"name", "Zoé"}}, c.mode, Record{{"track", 4}}, weekly);
        // start() neither passes the weekly request nor looks for "weekly_enqueue", so the search
        // and its wait are written out here.
        ASSERT_TRUE(run_until([&] { return failure.has_value() || enqueue_sent() || !sent("weekly_enqueue").empty(); }));
        settle();
        advance(1.5);
        EXPECT_EQ(failure.value_or(""), c.sentence);
        EXPECT_EQ(joined.has_value(), c.sentence.empty());
        // A weekly search must not fall back on the ordinary enqueue, even when the mode is
        // refused.
        EXPECT_TRUE(sent("enqueue").empty());
        const auto enqueues = sent("weekly_enqueue");
        if (c.mode == "coliseum") {
            EXPECT_TRUE(enqueues.empty());
        } else {
            ASSERT_EQ(enqueues.size(), 1u);
            const Record& request = enqueues[0].payload;
            std::vector<std::string> keys;
            for (auto it = request.begin(); it != request.end(); ++it) keys.push_back(it.key());
            EXPECT_EQ(keys, (std::vector<std::string>{"action", "request", "build", "region", "mode", "profile", "rules",
                                                      "pilot", "features", "occurrence", "catalogue_revision",
                                                      "worker_version", "app_version"}));
            EXPECT_EQ(request["occurrence"], occurrence);
            EXPECT_EQ(request["catalogue_revision"], 2);
            EXPECT_EQ(request["worker_version"], 2);
        }
        queue->close();
        // If the weekly request outlived close(), the next ordinary search could be bound to the
        // challenge.
        EXPECT_TRUE(queue->weekly_request.empty());
    }

    // The double's own matchmaker places a weekly King search and binds its match to the week.
    server.control({{"op", "clear_faults"}});
    // With the scripted answers gone, the double must recognise the request and bind its match to
    // the occurrence by itself.
    ASSERT_TRUE(server.control({{"op", "queue"}, {"fill_after", 0}, {"weekly_modes", Record::array({"king"})}}));
    failure.reset();
    joined.reset();
    queue->search(Record{{"name", "Zoé"}}, "king", Record::object(), weekly);
    ASSERT_TRUE(run_until([&] { return failure.has_value() || joined.has_value(); }, 10));
    ASSERT_FALSE(failure) << *failure;
    EXPECT_EQ((*joined)["weekly"]["occurrence"], occurrence);
}

// The older King-only queue, behind its switch: off, a search says the mode is unavailable; on, it
// logs in by device id with the legacy identity (an account of its own, not the signed-in one),
// enqueues on "qz_global" with the older build and nothing of the current matchmaking, polls there
// and takes the double's assignment of the older protocol, which carries no rules.
TEST_F(QueueTest, TheOlderKingQueueLogsInWithItsOwnIdentityAndSearchesOnItsOwnRpc) {
    constexpr const char* GLOBAL = "/v2/rpc/qz_global";
    // Chosen before the first search, since it decides which protocol a search speaks.
    queue->modern = false;
    queue->http_transport = loopback_transport();
    server.control({{"op", "clear_faults"}});
    ASSERT_TRUE(server.control({{"op", "queue"}, {"fill_after", 0}}));
    queue->search(Record{{"name", "Zoé"}}, "king");
    // Checked without running a frame: the refusal is immediate and needs no request.
    EXPECT_EQ(failure.value_or(""), "Ce mode est indisponible en ligne.") << "the switch is off";

    // The switch is not a field of this queue and would outlast it, so the test turns it off again
    // once the search has ended.
    os::set_feature("qz_global_recipe", true);
    failure.reset();
    queue->search(Record{{"name", "Zoé"}}, "coliseum");
    EXPECT_EQ(failure.value_or(""), "Ce mode est indisponible en ligne.") << "King only";
    failure.reset();
    server.control({{"op", "reset_log"}});
    queue->search(Record{{"name", "Zoé"}}, "king");
    ASSERT_TRUE(run_until([&] { return failure.has_value() || joined.has_value(); }, 10));
    os::set_feature("qz_global_recipe", false);
    ASSERT_FALSE(failure) << *failure;

    EXPECT_TRUE(sent("enqueue").empty()) << "nothing on qz_online";
    // Stays null when the log holds no enqueue, and the is_object() check below then stops the
    // test before its fields are read.
    Record enqueue;
    for (const auto& row : server.requests(GLOBAL)) {
        const auto payload = records::parse_json(row.value("body", std::string())).value_or(Record::object());
        if (payload.value("action", "") == "enqueue") enqueue = payload;
    }
    ASSERT_TRUE(enqueue.is_object());
    std::vector<std::string> keys;
    for (auto it = enqueue.begin(); it != enqueue.end(); ++it) keys.push_back(it.key());
    // The list has no rules, pilot, features or options, which the current enqueue does send. A
    // field that slips in from the current protocol fails here.
    EXPECT_EQ(keys, (std::vector<std::string>{"action", "request", "build", "region", "mode", "profile", "app_version"}));
    EXPECT_EQ(enqueue["build"], "qz-global-v1");
    EXPECT_EQ(enqueue["request"], queue->request_id);
    EXPECT_FALSE(queue->local_id.empty());
    // Comparing with the signed-in user proves that the older login did not reuse the current
    // session.
    EXPECT_NE(queue->local_id, svc->session->user_id) << "the older queue's own login";
    EXPECT_EQ(joined->value("build", ""), "qz-global-v1");
    EXPECT_FALSE(joined->contains("rules"));
    EXPECT_EQ(queue->rpc_name, "qz_global");
}

}  // namespace
}  // namespace velkstra::test_support
