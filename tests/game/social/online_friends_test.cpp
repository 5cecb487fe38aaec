// The friends groups service against the local game server: a group made, joined and launched
// with the other member played on the double; the stamps every "qz_party" payload carries; the
// launch acknowledged with a profile frozen at its first attempt; one `launch_ready` per launch;
// the capability gate; the sentences of reasons; and a leave answered "group_unavailable".
#include <gtest/gtest.h>

#include "game/online/matchmaking_queue.hpp"
#include "game/online/modes.hpp"
#include "game/platform/safety_service.hpp"
#include "game/social/online_friends.hpp"
#include "groups_fixture.hpp"

namespace velkstra::test_support {
namespace {

using game::OnlineFriends;

class OnlineFriendsTest : public GroupsTest {
protected:
    // Makes Bruno a friend of the bound pilot.
    void befriend() {
        ASSERT_TRUE(records::get_bool(run("view"), "ok"));
        me = groups->pilot_id;
        as("u_bruno", "qz_pilot_social", Record{{"action", "request"}, {"pilot", bruno}, {"target", me}});
        as(svc->session->user_id, "qz_pilot_social", Record{{"action", "accept"}, {"pilot", me}, {"target", bruno}});
    }
    Record as_bruno(Record payload) {
        payload["pilot"] = bruno;
        payload["build"] = std::string(game::modes::BUILD);
        payload["flow"] = 2;
        as("u_bruno", "qz_party", payload);
        return payload;
    }
};

TEST_F(OnlineFriendsTest, GroupFromCreationToOneLaunchReady) {
    befriend();
    ASSERT_TRUE(records::get_bool(run("view"), "ok"));
    ASSERT_EQ(groups->friends.size(), 1u);
    EXPECT_EQ(groups->friends[0]["name"], "Bruno");
    ASSERT_TRUE(records::get_bool(run("create"), "ok"));
    ASSERT_TRUE(groups->has_group());
    EXPECT_TRUE(groups->is_leader());
    ASSERT_TRUE(records::get_bool(run("invite", Record{{"target", bruno}}), "ok"));
    EXPECT_EQ(groups->notice, "Invitation envoyée.");
    as_bruno(Record{{"action", "accept"}, {"party", groups->party["id"]}, {"profile", Record{{"name", "Bruno"}}}});

    // The search puts the group in "preparing"; the device acknowledges its launch id by itself.
    // The first acknowledgement fails; the retry after the next reply repeats the frozen profile.
    ASSERT_TRUE(server.control(Record{{"op", "fault"}, {"path", "/v2/rpc/qz_party"}, {"kind", "refuse"}, {"status", 500}, {"skip", 1}}));
    ASSERT_TRUE(records::get_bool(run("search", Record{{"mode", "king"}, {"options", Record::object()}}), "ok"));
    EXPECT_EQ(groups->party["phase"], "preparing");
    const Record frozen = race;
    race["paint"] = "blue";  // a cosmetic change after the first attempt
    ASSERT_TRUE(records::get_bool(run("view"), "ok"));
    Record acks = Record::array();
    for (const Record& p : payloads("qz_party"))
        if (p.value("action", Record()) == "launch_ack") acks.push_back(p);
    ASSERT_EQ(acks.size(), 2u);
    EXPECT_EQ(acks[0]["profile"], frozen);
    EXPECT_EQ(acks[1]["profile"], frozen);
    EXPECT_EQ(acks[0]["launch_id"], groups->party["launch_id"]);

    as_bruno(Record{{"action", "launch_ack"}, {"launch_id", groups->party["launch_id"]}, {"profile", Record{{"name", "Bruno"}}}});
    ASSERT_TRUE(records::get_bool(run("heartbeat"), "ok"));
    ASSERT_TRUE(records::get_bool(run("view"), "ok"));
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0]["pilot"], me);
    EXPECT_EQ(launches[0]["profile"], frozen);
    EXPECT_EQ(groups->launch()["request"], launches[0]["request"]);

    // The group variant of the matchmaking queue follows the launch on "qz_party".
    auto* queue = static_cast<game::MatchmakingQueue*>(tree->root()->add_child(std::make_unique<game::MatchmakingQueue>()));
    queue->account = svc;
    std::vector<Record> statuses;
    queue->queue_status.connect([&](Record r) { statuses.push_back(std::move(r)); });
    queue->search_group(launches[0]);
    ASSERT_TRUE(run_until([&] { return !statuses.empty(); }, 10));
    EXPECT_EQ(statuses[0]["state"], "waiting");
    Record poll;
    for (const Record& p : payloads("qz_party"))
        if (p.value("action", Record()) == "poll") poll = p;
    EXPECT_EQ(poll["request"], launches[0]["request"]);
    EXPECT_EQ(poll["party"], launches[0]["party"]);
    EXPECT_EQ(poll["pilot"], me);
    EXPECT_EQ(poll["social_version"], 1);
    queue->cancel_search();
    queue->close();

    // Every payload carries the client's stamps; the profile goes only with the profile actions.
    for (const Record& p : payloads("qz_party")) {
        const std::string action = p.value("action", std::string());
        if (action == "poll" || (action == "cancel" && p.contains("request"))) continue;  // the queue's
        SCOPED_TRACE(action);
        EXPECT_EQ(p["build"], std::string(game::modes::BUILD));
        EXPECT_EQ(p["flow"], 2);
        EXPECT_EQ(p["social_version"], 1);
        EXPECT_EQ(p["pilot"], me);
        EXPECT_EQ(p["app_version"], 94);
        EXPECT_EQ(p["features"].size(), game::modes::FEATURES.size());
        EXPECT_EQ(p.contains("profile"), action != "invite");
    }
}

TEST_F(OnlineFriendsTest, LeavingAndBeingRemoved) {
    befriend();
    ASSERT_TRUE(records::get_bool(run("create"), "ok"));
    groups->leave_group();
    EXPECT_TRUE(groups->departing);
    EXPECT_FALSE(groups->has_group());
    EXPECT_EQ(records::get_text(run("create"), "reason"), "member_left");
    ASSERT_TRUE(run_until([&] { return !groups->departing && !groups->busy; }, 20));
    EXPECT_TRUE(groups->party.empty());
    EXPECT_TRUE(groups->notice.empty());  // one's own leave shows no notice

    // Bruno's group: Alice joins through an invitation, then Bruno removes her.
    as_bruno(Record{{"action", "create"}});
    const Record bruno_view = server.state()["modules"]["party"]["groups"];
    ASSERT_EQ(bruno_view.size(), 1u);
    const std::string gid = bruno_view.begin().key();
    as_bruno(Record{{"action", "invite"}, {"target", me}});
    ASSERT_TRUE(records::get_bool(run("view"), "ok"));
    ASSERT_EQ(groups->invitations.size(), 1u);
    ASSERT_TRUE(records::get_bool(run("accept", Record{{"party", gid}}), "ok"));
    ASSERT_TRUE(groups->has_group());
    EXPECT_FALSE(groups->is_leader());
    as_bruno(Record{{"action", "kick"}, {"target", me}});
    ASSERT_TRUE(records::get_bool(run("heartbeat"), "ok"));
    EXPECT_FALSE(groups->has_group());
    EXPECT_EQ(groups->notice, "Tu ne fais plus partie du groupe.");
}

// What the group overlay says after the player's invitation and after a launch that failed
// before its match, while the background refreshes go on every 2 s.
TEST_F(OnlineFriendsTest, AnInvitationsAcknowledgementFadesAndALaunchFailureOutlastsTheRefreshes) {
    befriend();
    ASSERT_TRUE(records::get_bool(run("create"), "ok"));
    ASSERT_TRUE(records::get_bool(run("invite", Record{{"target", bruno}}), "ok"));
    ASSERT_EQ(groups->notice, "Invitation envoyée.");
    const auto heartbeats = [&] {
        std::size_t n = 0;
        for (const Record& p : payloads("qz_party")) n += p.value("action", Record()) == "heartbeat";
        return n;
    };
    // Frames of 1/60 s: enough of them for the acknowledgement's time and for refreshes.
    const auto seconds = [&](double s) {
        const std::size_t before = heartbeats();
        run_frames(static_cast<int>(s * 60));
        EXPECT_TRUE(run_until([&] { return !groups->requesting(); }, 20));
        return heartbeats() - before;
    };
    EXPECT_GT(seconds(OnlineFriends::ACKNOWLEDGEMENT_SECONDS + 1), 0u);
    EXPECT_EQ(groups->notice, "") << "the invitation's acknowledgement does not linger";

    as_bruno(Record{{"action", "accept"}, {"party", groups->party["id"]}, {"profile", Record{{"name", "Bruno"}}}});
    const std::string why = "Le serveur de course est indisponible.";
    groups->recover_group_launch(why);
    ASSERT_TRUE(run_until([&] { return !groups->requesting() && !groups->error.empty(); }, 20));
    EXPECT_EQ(groups->error, why);
    EXPECT_GT(seconds(5), 0u);
    EXPECT_EQ(groups->error, why) << "a background refresh keeps the reason the launch failed";
    ASSERT_TRUE(records::get_bool(run("ready", Record{{"ready", true}}), "ok"));
    EXPECT_EQ(groups->error, "") << "the player's next action clears it";
}

// Closing the window leaves the group the way going to the background does; a tree that never
// made the service gets none made on the way out.
TEST_F(OnlineFriendsTest, ClosingTheWindowLeavesTheGroup) {
    {
        SceneTree bare;
        game::OnlineFriends::window_closing(bare);
        EXPECT_EQ(bare.root()->find_child(game::OnlineFriends::NODE_NAME, false), nullptr);
    }
    befriend();
    ASSERT_TRUE(records::get_bool(run("create"), "ok"));
    ASSERT_EQ(server.state()["modules"]["party"]["groups"].size(), 1u);
    game::OnlineFriends::window_closing(*tree);
    EXPECT_TRUE(groups->departing);
    EXPECT_FALSE(groups->has_group());
    ASSERT_TRUE(run_until([&] { return !groups->departing && !groups->busy; }, 20));
    EXPECT_TRUE(server.state()["modules"]["party"]["groups"].empty()) << "the server no longer holds the group";
}

// Blocking a member from the safety screen leaves the group on the device at once, as its
// message says, as one's own leave: no "no longer in the group" notice from a later refresh.
TEST_F(OnlineFriendsTest, BlockingAMemberLeavesTheGroup) {
    befriend();
    ASSERT_TRUE(records::get_bool(run("create"), "ok"));
    ASSERT_TRUE(records::get_bool(run("invite", Record{{"target", bruno}}), "ok"));
    as_bruno(Record{{"action", "accept"}, {"party", groups->party["id"]}, {"profile", Record{{"name", "Bruno"}}}});
    ASSERT_TRUE(records::get_bool(run("view"), "ok"));
    ASSERT_EQ(groups->party["members"].size(), 2u);
    auto* safety = static_cast<game::SafetyService*>(tree->root()->add_child(std::make_unique<game::SafetyService>()));
    safety->setup(svc);
    run_frames(2);
    ASSERT_TRUE(run_until([&] { return !safety->busy; }));
    const std::size_t before = payloads("qz_party").size();
    safety->player_action("block", "u_bruno");
    ASSERT_TRUE(run_until([&] { return !safety->busy; }));
    EXPECT_EQ(safety->message, "Joueur bloqué. Ta partie et ton groupe ont été quittés.");
    EXPECT_FALSE(groups->has_group()) << "left with the block's answer, before any refresh";
    ASSERT_TRUE(run_until([&] { return !groups->departing && !groups->busy; }, 20)) << groups->error;
    EXPECT_TRUE(groups->party.empty());
    EXPECT_TRUE(groups->notice.empty()) << groups->notice;
    const Record sent = payloads("qz_party");
    bool left = false;
    for (std::size_t i = before; i < sent.size(); ++i) left = left || sent[i].value("action", Record()) == "leave";
    EXPECT_TRUE(left) << "the device sends its own leave";
    EXPECT_TRUE(server.state()["modules"]["party"]["groups"].empty() ||
                server.state()["modules"]["party"]["groups"].begin().value()["members"].size() == 1u);
}

TEST_F(OnlineFriendsTest, RefusedReplyWithAGroupIsStillApplied) {
    befriend();
    ASSERT_TRUE(records::get_bool(run("create"), "ok"));
    Record party = groups->party;
    Record full{{"ok", false}, {"reason", "group_full"}, {"party", party}, {"invitations", Record::array()}};
    ASSERT_TRUE(server.control(Record{{"op", "fault"}, {"path", "/v2/rpc/qz_party"}, {"kind", "answer"}, {"payload", full}}));
    EXPECT_EQ(records::get_text(run("invite", Record{{"target", bruno}}), "reason"), "group_full");
    EXPECT_TRUE(groups->has_group());
    EXPECT_EQ(groups->error, "Ce groupe compte déjà six pilotes.");
    // A hostile roster is bounded and cleaned before anyone shows it.
    Record hostile = party;
    hostile["members"] = Record::array();
    for (int i = 0; i < 9; ++i)
        hostile["members"].push_back(Record{{"uid", "u" + std::to_string(i)}, {"pilot", cloud_pilot("m" + std::to_string(i))},
                                            {"profile", Record{{"name", std::string("Evil\x1b[31m") + std::string(30, 'x')}, {"avatar", "../../etc"}}}});
    ASSERT_TRUE(server.control(Record{{"op", "fault"}, {"path", "/v2/rpc/qz_party"}, {"kind", "answer"},
                                      {"payload", Record{{"ok", true}, {"party", hostile}, {"invitations", Record::array()}}}}));
    ASSERT_TRUE(records::get_bool(run("heartbeat"), "ok"));
    ASSERT_EQ(groups->party["members"].size(), OnlineFriends::MEMBER_LIMIT);
    const std::string name = groups->party["members"][0]["profile"]["name"];
    EXPECT_EQ(name.find('\x1b'), std::string::npos);
    EXPECT_LE(name.size(), 18u);
    EXPECT_EQ(groups->party["members"][0]["profile"]["avatar"], "helmet");
}

TEST_F(OnlineFriendsTest, CapabilityGateAndReasonSentences) {
    struct Case {
        const char* what;
        const char* key;
        Record value;
    };
    const std::vector<Case> closed{{"party_version 2", "party_version", 2},
                                   {"party_flow 1", "party_flow", 1},
                                   {"another build", "build", "qz-modes-v1"},
                                   {"another graph", "social", Record{{"enabled", true}, {"version", 1}, {"graph", "account-v1"}}}};
    for (const Case& c : closed) {
        SCOPED_TRACE(c.what);
        Record caps = capabilities;
        caps[c.key] = c.value;
        groups->configure(caps, {});
        EXPECT_FALSE(groups->enabled());
        EXPECT_EQ(records::get_text(run("create"), "reason"), "unavailable");
        EXPECT_EQ(groups->error, "Le service de groupes est indisponible. Réessaie.");
    }
    EXPECT_EQ(OnlineFriends::message("no_such_reason"), "Connexion au groupe interrompue. Réessaie.");
    EXPECT_EQ(OnlineFriends::stable_key(Record{{"b", 1}, {"a", Record::array({Record{{"d", 1}, {"c", 2}}})}}),
              OnlineFriends::stable_key(Record{{"a", Record::array({Record{{"c", 2}, {"d", 1}}})}, {"b", 1}}));
}

TEST_F(OnlineFriendsTest, TwoSharedCallsInOneFrameMakeOneNode) {
    SceneTree other;
    auto* a = OnlineFriends::shared(other);
    EXPECT_EQ(OnlineFriends::shared(other), a);
    other.iteration(1.0 / 60.0);
    int named = 0;
    for (const auto& child : other.root()->children()) named += child->name() == "OnlineFriends";
    EXPECT_EQ(named, 1);
    EXPECT_EQ(OnlineFriends::shared(other), a);
}

}  // namespace
}  // namespace velkstra::test_support
