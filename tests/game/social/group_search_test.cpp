// A friends group's search against the local game server: Alice (the device) and Bruno (played
// on the double) launch a King search together, the match link's search follows the group's
// reservation on "qz_party" and joins the match the double assigned to both, the relay checking
// its ticket. Then what a group search refuses or lets pass: a reservation for another pilot or
// rules, a group without one, a weekly request, a failed first poll, a rate limit, a "local".
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game/online/matchmaking_queue.hpp"
#include "game/online/modes.hpp"
#include "game/online/realtime_match_link.hpp"
#include "game/social/online_friends.hpp"
#include "groups_fixture.hpp"

namespace velkstra::test_support {
namespace {

using game::MatchmakingQueue;
using game::OnlineFriends;

constexpr const char* PARTY = "/v2/rpc/qz_party";

class GroupSearchTest : public GroupsTest {
protected:
    GroupSearchTest() { race = Record{{"name", "Alice"}, {"vehicle", 1}}; }
    // Bruno has no device here: the server runs the call under his account and returns its reply.
    // The fields that are the same in his requests are stamped on a copy, so callers pass just the
    // action and what it needs.
    Record as_bruno(Record payload) {
        payload["pilot"] = bruno;
        payload["build"] = std::string(game::modes::BUILD);
        payload["flow"] = 2;
        payload["social_version"] = 1;
        return server.control_reply(Record{{"op", "social_as"}, {"uid", "u_bruno"}, {"rpc", "qz_party"}, {"payload", payload}});
    }
    // Alice leads a group with Bruno; without `search` it stays idle, else both acknowledge a
    // King launch and Alice's device holds its launch record.
    void gather(bool search) {
        ASSERT_TRUE(records::get_bool(run("view"), "ok"));
        // Known only after the first view, and needed by the friend request below.
        me = groups->pilot_id;
        // Bruno asks and Alice accepts, each under their own account, so the two are friends
        // before the invitation goes out.
        ASSERT_TRUE(server.control(Record{{"op", "social_as"}, {"uid", "u_bruno"}, {"rpc", "qz_pilot_social"},
                                          {"payload", Record{{"action", "request"}, {"pilot", bruno}, {"target", me}}}}));
        server.control(Record{{"op", "social_as"}, {"uid", svc->session->user_id}, {"rpc", "qz_pilot_social"},
                              {"payload", Record{{"action", "accept"}, {"pilot", me}, {"target", bruno}}}});
        ASSERT_TRUE(records::get_bool(run("create"), "ok"));
        ASSERT_TRUE(records::get_bool(run("invite", Record{{"target", bruno}}), "ok"));
        as_bruno(Record{{"action", "accept"}, {"party", groups->party["id"]}, {"profile", Record{{"name", "Bruno"}}}});
        // Bruno's acceptance happened on the server; this view brings it to Alice's device, and
        // has_group() is checked after it.
        ASSERT_TRUE(records::get_bool(run("view"), "ok"));
        ASSERT_TRUE(groups->has_group());
        if (!search) return;
        ASSERT_TRUE(records::get_bool(run("search", Record{{"mode", "king"}, {"options", Record{{"rounds", 2}}}}), "ok"));
        // `launch_id` is read from the party as the search left it, so this has to follow the
        // search. The next view then delivers the launch to Alice's device, once.
        as_bruno(Record{{"action", "launch_ack"}, {"launch_id", groups->party["launch_id"]}, {"profile", Record{{"name", "Bruno"}}}});
        ASSERT_TRUE(records::get_bool(run("view"), "ok"));
        ASSERT_EQ(launches.size(), 1u);
        launch = launches[0];
        ASSERT_FALSE(groups->launch().empty());
    }
    Record polls() {
        Record out = Record::array();
        // The same rpc also carries accept and launch_ack. A payload without an action yields null
        // here, which is not equal to "poll" and is passed over.
        for (const Record& p : payloads("qz_party"))
            if (p.value("action", Record()) == "poll") out.push_back(p);
        return out;
    }
    // The tree owns the queue. Its signals write into the fixture's fields, which keep their last
    // value, so a test resets them before it expects a new outcome.
    MatchmakingQueue* make_queue() {
        auto* q = static_cast<MatchmakingQueue*>(tree->root()->add_child(std::make_unique<MatchmakingQueue>()));
        q->failed.connect([this](std::string r) { failure = std::move(r); });
        q->queue_status.connect([this](Record r) { statuses.push_back(std::move(r)); });
        q->assigned.connect([this](Record r) { assigned = std::move(r); });
        return q;
    }

    Record launch;
    // Empty means that nothing failed, which an empty reason could not tell apart.
    std::optional<std::string> failure;
    std::vector<Record> statuses;
    std::optional<Record> assigned;
};

TEST_F(GroupSearchTest, BothMembersReachTheMatchTheirGroupWasAssigned) {
    gather(true);
    auto node = std::make_unique<game::RealtimeMatchLink>();
    auto* link = static_cast<game::RealtimeMatchLink*>(tree->root()->add_child(std::move(node)));
    std::vector<std::string> failures;
    int joins = 0;
    link->failed.connect([&](std::string r) { failures.push_back(std::move(r)); });
    link->connected.connect([&](std::string, std::string, std::string) { ++joins; });
    // The session's own profile and options are not the group's: the launch record decides.
    link->search(Record{{"name", "ignored"}}, "coliseum", Record{{"count", 15}});
    // Waits for two polls because the first is sent differently from the next ones, and both are
    // inspected below. A failure ends the wait early, so its reason is reported instead of a
    // timeout.
    ASSERT_TRUE(run_until([&] { return polls().size() >= 2 || !failures.empty(); }, 10));
    ASSERT_TRUE(failures.empty()) << failures[0];
    EXPECT_EQ(joins, 0) << "Bruno has not polled: the group is not placed yet";

    // The first poll goes through the account's gateway (stamped), the next ones straight.
    const Record sent = polls();
    for (const Record& poll : sent) {
        EXPECT_EQ(poll["request"], launch["request"]);
        EXPECT_EQ(poll["party"], launch["party"]);
        EXPECT_EQ(poll["pilot"], me);
        EXPECT_EQ(poll["social_version"], 1);
        EXPECT_EQ(poll["build"], std::string(game::modes::BUILD));
    }
    EXPECT_EQ(sent[0].value("app_version", 0), 94);
    EXPECT_FALSE(sent[1].contains("app_version"));

    // Bruno's poll is the one that completes the group, so his reply already holds the match.
    // Alice's link learns of it from its own polling, hence the wait that follows.
    const Record bruno_reply = as_bruno(Record{{"action", "poll"}, {"request", launch["request"]}, {"party", launch["party"]}});
    ASSERT_EQ(bruno_reply.value("state", ""), "assigned") << bruno_reply.dump();
    ASSERT_TRUE(run_until([&] { return joins == 1 || !failures.empty(); }, 15));
    ASSERT_TRUE(failures.empty()) << failures[0];
    EXPECT_EQ(link->match_id, bruno_reply["match_id"]) << "one match for the whole group";
    // The launch record wins over the arguments of search(): king and not "coliseum", and further
    // down the two rounds chosen in gather().
    EXPECT_EQ(link->game_mode, "king");
    EXPECT_EQ(link->negotiated_rules, launch["rules"]);
    EXPECT_EQ(link->assignment.value("rules", ""), game::modes::rules("king").value("rules_version", ""));
    EXPECT_EQ(link->pilot_id, me);
    EXPECT_EQ(link->requested_options.value("rounds", 0), 2);
    link->close();
}

TEST_F(GroupSearchTest, WhatAGroupSearchRefusesAndWhatItLetsPass) {
    gather(false);
    MatchmakingQueue* queue = make_queue();
    const Record weekly{{"occurrence", "weekly-v1:r2:a0:w1"}};

    // In a group without a launch record, neither a weekly request nor a search of one's own.
    queue->search(Record::object(), "king", Record::object(), weekly);
    EXPECT_EQ(failure.value_or(""), "Quitte ton groupe pour lancer un défi individuel.");
    // Without the reset, a second search that reported nothing would be judged by the first one's
    // sentence.
    failure.reset();
    queue->search(Record::object(), "king");
    EXPECT_EQ(failure.value_or(""), "Le groupe doit lancer une recherche collective.");

    ASSERT_TRUE(records::get_bool(run("search", Record{{"mode", "king"}, {"options", Record::object()}}), "ok"));
    as_bruno(Record{{"action", "launch_ack"}, {"launch_id", groups->party["launch_id"]}, {"profile", Record{{"name", "Bruno"}}}});
    ASSERT_TRUE(records::get_bool(run("view"), "ok"));
    ASSERT_EQ(launches.size(), 1u);
    launch = launches[0];

    // Each refused record is a copy of the real launch with one field changed, so the refusal can
    // be put down to that field.
    Record other_pilot = launch;
    other_pilot["pilot"] = bruno;
    Record other_rules = launch;
    other_rules["rules"] = "king-online-v3-canyon";
    Record other_build = launch;
    other_build["build"] = "qz-modes-v3";
    struct Refusal {
        const char* name;
        Record launch;
    };
    for (const Refusal& c : {Refusal{"another pilot's reservation", other_pilot}, Refusal{"older rules", other_rules},
                             Refusal{"older build", other_build}}) {
        SCOPED_TRACE(c.name);
        failure.reset();
        // Empties the request log, so the count below concerns this case alone.
        server.control({{"op", "reset_log"}});
        queue->search_group(c.launch);
        EXPECT_EQ(failure.value_or(""), "La réservation du groupe ne correspond pas à ce pilote.");
        // The sentence was already expected before any frame ran. These frames give a poll started
        // by mistake the time to reach the server.
        run_frames(3);
        EXPECT_EQ(polls().size(), 0u);
        EXPECT_FALSE(queue->active);
    }

    struct Reply {
        const char* name;
        Record fault;        // what the first poll meets
        // Left empty when the search must get through in spite of the fault.
        std::string sentence;
    };
    const Record first{{"path", PARTY}, {"action", "poll"}, {"count", 1}};
    // Later fields replace those of `first`: the rate-limited case brings its own count of 2 over
    // the default 1, so two polls in a row meet the fault.
    auto with = [&](Record extra) {
        Record f = first;
        for (auto it = extra.begin(); it != extra.end(); ++it) f[it.key()] = it.value();
        f["op"] = "fault";
        return f;
    };
    const std::vector<Reply> replies = {
        {"first poll refused", with({{"kind", "refuse"}, {"status", 500}}), "Connexion au groupe interrompue."},
        {"local to a group", with({{"kind", "answer"}, {"payload", Record{{"state", "local"}, {"mode", "king"}}}}),
         "Réponse de recherche invalide."},
        {"rate limited, then placed", with({{"kind", "answer"}, {"count", 2}, {"payload", Record{{"ok", false}, {"reason", "rate_limited"}}}}),
         ""},
    };
    for (const Reply& c : replies) {
        SCOPED_TRACE(c.name);
        failure.reset();
        assigned.reset();
        // Removes what the case before may have left unused, so that this case meets its own fault
        // and no other.
        server.control({{"op", "clear_faults"}});
        server.control(c.fault);
        queue->search(Record::object(), "coliseum");  // the group's search, whatever the mode asked
        if (c.sentence.empty()) {
            ASSERT_TRUE(run_until([&] { return polls().size() >= 3 || failure.has_value(); }, 10));
            EXPECT_FALSE(failure) << *failure;
            // Once the rate limit has passed without a failure, the group still lacks Bruno's
            // poll; with it, Alice's queue can be assigned.
            as_bruno(Record{{"action", "poll"}, {"request", launch["request"]}, {"party", launch["party"]}});
            ASSERT_TRUE(run_until([&] { return assigned.has_value() || failure.has_value(); }, 10));
            EXPECT_FALSE(failure) << *failure;
            EXPECT_EQ(queue->game_mode, "king");
        } else {
            ASSERT_TRUE(run_until([&] { return failure.has_value(); }, 10));
            EXPECT_EQ(*failure, c.sentence);
        }
        // One queue serves the three cases, so its search is ended before the next begins.
        queue->close();
    }
}

}  // namespace
}  // namespace velkstra::test_support
