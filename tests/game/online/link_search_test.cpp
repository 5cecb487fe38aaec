// A phone's link from the search to the match against the local game server: the link runs the
// matchmaking queue under the account service, and the assignment it gets is joined with the
// account's session, whose ticket the relay checks.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../account/account_fixture.hpp"
#include "engine/core/clock.hpp"
#include "game/online/matchmaking_queue.hpp"
#include "game/online/realtime_match_link.hpp"

namespace velkstra::test_support {
namespace {

class LinkSearchTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        use_server(server);
        const std::string pilot = profiles::create_default();
        ASSERT_FALSE(pilot.empty());
        ASSERT_TRUE(ok(profiles::select(pilot)));
        svc = add_service();
        ASSERT_TRUE(svc->choose_guest());
        ASSERT_TRUE(run_until([&] { return svc->session.has_value() && !svc->busy; }));
    }

    LocalGameServer server;
    AccountService* svc = nullptr;
};

TEST_F(LinkSearchTest, ASearchEndsInTheAssignedMatch) {
    ASSERT_TRUE(server.control(Record{{"op", "queue"}, {"fill_after", 0}}));
    auto node = std::make_unique<game::RealtimeMatchLink>();
    node->account = svc;
    auto* link = static_cast<game::RealtimeMatchLink*>(tree->root()->add_child(std::move(node)));
    std::vector<std::string> failures;
    int joins = 0;
    link->failed.connect([&](std::string r) { failures.push_back(std::move(r)); });
    link->connected.connect([&](std::string local, std::string host, std::string key) {
        ++joins;
        EXPECT_EQ(local, svc->session->user_id);
        EXPECT_EQ(host, "server");
        EXPECT_EQ(key, "");
    });
    link->search(Record{{"name", "Zoé"}}, "king");
    EXPECT_TRUE(link->active);
    EXPECT_TRUE(link->opening);
    ASSERT_TRUE(run_until([&] { return joins == 1 || !failures.empty(); }, 15.0));
    ASSERT_TRUE(failures.empty()) << failures[0];
    EXPECT_FALSE(link->opening);
    EXPECT_EQ(link->match_id, records::get_text(link->assignment, "match_id"));
    EXPECT_FALSE(link->pilot_id.empty());
    EXPECT_EQ(link->game_mode, "king");

    // The account signs out under the match: the link leaves it and says why.
    bool signed_out = false;
    svc->sign_out([&] { signed_out = true; });
    ASSERT_TRUE(run_until([&] { return signed_out && !failures.empty(); }));
    EXPECT_EQ(failures[0], "Le compte a changé. Relance la recherche avec ce compte.");
    EXPECT_FALSE(link->active);
    EXPECT_TRUE(link->match_id.empty());
}

// A rejoin with a session about to expire renews it through the account service: the account
// authenticates (here it reuses its own, still fresh, session) and the link takes the account's
// session for the new join. An account without a session of the link's user renews nothing.
TEST_F(LinkSearchTest, ARejoinNearExpiryTakesTheAccountsSessionOfTheSameUser) {
    ASSERT_TRUE(server.control(Record{{"op", "queue"}, {"fill_after", 0}}));
    auto node = std::make_unique<game::RealtimeMatchLink>();
    node->account = svc;
    auto* link = static_cast<game::RealtimeMatchLink*>(tree->root()->add_child(std::move(node)));
    std::vector<std::string> failures;
    int joins = 0;
    link->failed.connect([&](std::string r) { failures.push_back(std::move(r)); });
    link->connected.connect([&](std::string, std::string, std::string) { ++joins; });
    link->search(Record{{"name", "Zoé"}}, "king");
    ASSERT_TRUE(run_until([&] { return joins == 1 || !failures.empty(); }, 15.0));
    ASSERT_TRUE(failures.empty()) << failures[0];

    // The seat is joined again under a copy of the session that expires in five seconds.
    net::GameServerSession expiring = *svc->session;
    expiring.expires_at = clock::unix_seconds() + 5;
    ASSERT_GT(svc->session->expires_at, expiring.expires_at + 60) << "the account's own session is fresh";
    link->join_assigned(link->assignment, expiring);
    ASSERT_TRUE(run_until([&] { return joins == 2 || !failures.empty(); }, 15.0));
    ASSERT_EQ(link->session().expires_at, expiring.expires_at);

    link->renew_session = game::RealtimeMatchLink::account_renewal(*link, *svc);
    link->close_connection();
    link->reconnect();
    ASSERT_TRUE(run_until([&] { return joins == 3 || !failures.empty(); }, 15.0));
    ASSERT_TRUE(failures.empty()) << failures[0];
    const std::string account_token = svc->session->token;
    EXPECT_EQ(link->session().token, account_token) << "the link holds the account's session";
    EXPECT_EQ(link->session().expires_at, svc->session->expires_at);
    EXPECT_EQ(link->session().user_id, svc->session->user_id);

    // A link of no user (or of another one) gets no session from this account.
    auto* stranger = static_cast<game::RealtimeMatchLink*>(tree->root()->add_child(std::make_unique<game::RealtimeMatchLink>()));
    bool answered = false;
    std::optional<net::GameServerSession> given;
    game::RealtimeMatchLink::account_renewal(*stranger, *svc)([&](std::optional<net::GameServerSession> s) {
        answered = true;
        given = s;
    });
    EXPECT_TRUE(answered);
    EXPECT_FALSE(given);
}

// With the older King-only queue switched on, the link searches on "qz_global" under its own
// device login and joins the assigned match with that login's session, which the relay checks
// against the ticket; the signed-in account signing out later is not the match's business.
TEST_F(LinkSearchTest, TheOlderQueuesMatchIsJoinedWithItsOwnLogin) {
    ASSERT_TRUE(server.control(Record{{"op", "queue"}, {"fill_after", 0}}));
    os::set_feature("qz_global_recipe", true);
    auto node = std::make_unique<game::RealtimeMatchLink>();
    node->account = svc;
    node->modern = false;
    node->http_transport = loopback_transport();
    auto* link = static_cast<game::RealtimeMatchLink*>(tree->root()->add_child(std::move(node)));
    std::vector<std::string> failures;
    int joins = 0;
    link->failed.connect([&](std::string r) { failures.push_back(std::move(r)); });
    link->connected.connect([&](std::string, std::string, std::string) { ++joins; });
    link->search(Record{{"name", "Zoé"}}, "king");
    const bool done = run_until([&] { return joins == 1 || !failures.empty(); }, 15.0);
    os::set_feature("qz_global_recipe", false);
    ASSERT_TRUE(done);
    ASSERT_TRUE(failures.empty()) << failures[0];
    EXPECT_EQ(link->negotiated_build, "qz-global-v1");
    EXPECT_FALSE(link->local_id.empty());
    EXPECT_NE(link->local_id, svc->session->user_id);

    bool signed_out = false;
    svc->sign_out([&] { signed_out = true; });
    ASSERT_TRUE(run_until([&] { return signed_out; }));
    run_until([] { return false; }, 0.3);
    EXPECT_TRUE(failures.empty()) << failures[0];
    EXPECT_TRUE(link->active);
    link->close();
}

}  // namespace
}  // namespace velkstra::test_support
