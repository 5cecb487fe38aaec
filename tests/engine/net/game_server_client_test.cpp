/*
 * Runs the game server client against a local server and checks what its replies say about
 * success, refusal and lost connections. Most tests first log in with a device id and use the
 * session they get for a refresh, an account query or an RPC. Control records sent to the server
 * shorten token lifetimes, revoke a user or inject faults, and have to be sent before the request
 * they are meant to affect. A last test, which needs no server, builds sessions from malformed
 * tokens.
 */
#include "engine/net/game_server_client.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/clock.hpp"
#include "support/local_game_server.hpp"

namespace velkstra::net {
namespace {

using test_support::LocalGameServer;

// Gives each test its own server and client, so the request lists counted below start empty.
class GameServerClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, which would otherwise use a
        // null client.
        ASSERT_TRUE(server.running());
        client = test_support::loopback_client(server, 3.0);
    }

    // Turns a callback request into a plain return value: the helper hands the call a completion
    // to pass on and gives back the reply. T cannot be deduced from the call, so each use names
    // it.
    template <class T, class Call>
    T wait(Call call) {
        return test_support::wait_reply<T>(*client, call);
    }

    // With create false an unknown id is an error instead of a new account.
    SessionReply device(const std::string& id, bool create = true) {
        return wait<SessionReply>([&](auto done) { client->authenticate_device(id, create, done); });
    }

    // Declared before the client, so it is destroyed after it and outlives the client's
    // connections.
    LocalGameServer server;
    std::unique_ptr<GameServerClient> client;
};

TEST_F(GameServerClientTest, DeviceSessionCarriesItsUserMethodAndExpiry) {
    const auto first = device(std::string(64, 'a'));
    ASSERT_TRUE(first.ok);
    EXPECT_TRUE(first.value.created);
    EXPECT_EQ(first.value.var("qz_method"), "guest");
    // The default lifetime must exceed 30 seconds; the refresh test sets 10 to see the opposite.
    EXPECT_FALSE(first.value.expires_within(clock::unix_seconds(), 30));
    EXPECT_FALSE(first.value.refresh_expired(clock::unix_seconds()));

    const auto again = device(std::string(64, 'a'));
    ASSERT_TRUE(again.ok);
    EXPECT_FALSE(again.value.created);
    // The same device id leads back to the same user, now without the created mark.
    EXPECT_EQ(again.value.user_id, first.value.user_id);

    const auto unknown = device(std::string(64, 'b'), false);
    EXPECT_FALSE(unknown.ok);
    EXPECT_EQ(unknown.error.http_status, 404);
    // An unknown account is a refusal, but no reason to drop a stored session. Of the failures
    // tried here, only the 401 after a revocation is.
    EXPECT_FALSE(unknown.error.revokes());

    const auto account = wait<AccountReply>([&](auto done) { client->get_account(first.value, done); });
    ASSERT_TRUE(account.ok);
    EXPECT_EQ(account.value["id"], first.value.user_id);
}

TEST_F(GameServerClientTest, RefreshAnswersANewSessionUntilTheUserIsRevoked) {
    // Set before the login because the token takes its lifetime when it is issued. Ten seconds
    // fall inside the 30 second margin checked below, so the new session already counts as about
    // to expire.
    ASSERT_TRUE(server.control(Record{{"op", "config"}, {"token_ttl", 10}}));
    const auto login = device(std::string(64, 'c'));
    ASSERT_TRUE(login.ok);
    EXPECT_TRUE(login.value.expires_within(clock::unix_seconds(), 30));
    const auto refreshed = wait<SessionReply>([&](auto done) { client->refresh(login.value, done); });
    ASSERT_TRUE(refreshed.ok);
    EXPECT_EQ(refreshed.value.user_id, login.value.user_id);

    // A session known only by its refresh token refreshes the same way.
    const auto from_refresh = GameServerSession::from_refresh(login.value.refresh_token);
    // No request is made here: the user id is read out of the refresh token itself.
    EXPECT_EQ(from_refresh.user_id, login.value.user_id);

    ASSERT_TRUE(server.control(Record{{"op", "revoke"}, {"uid", login.value.user_id}}));
    // Uses the newest session, so the refusal comes from the revocation and not from an old token.
    const auto refused = wait<SessionReply>([&](auto done) { client->refresh(refreshed.value, done); });
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error.http_status, 401);
    EXPECT_TRUE(refused.error.revokes());
}

TEST_F(GameServerClientTest, RpcSendsThePayloadTextAndAnswersTheReplyText) {
    const auto login = device(std::string(64, 'd'));
    ASSERT_TRUE(login.ok);
    const auto reply = wait<TextReply>(
        [&](auto done) { client->rpc(login.value, "qz_online", R"({"action":"list","cursor":""})", done); });
    ASSERT_TRUE(reply.ok);
    // The client passes the reply on as text and leaves parsing to its caller.
    const auto parsed = records::parse_json(reply.value);
    ASSERT_TRUE(parsed && parsed->is_object());
    EXPECT_TRUE((*parsed)["pilots"].is_array());
    const auto seen = server.requests("/v2/rpc/qz_online");
    ASSERT_EQ(seen.size(), 1u);
    // The payload must arrive character for character, neither wrapped nor reformatted.
    EXPECT_EQ(seen[0]["body"], R"({"action":"list","cursor":""})");

    // A name that is no path segment is refused without a request.
    const auto bad = wait<TextReply>([&](auto done) { client->rpc(login.value, "../account", "{}", done); });
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.error.reason, "bad_name");
    // The login and the first RPC make two; a third would mean the bad name had gone out.
    EXPECT_EQ(server.requests("/v2/").size(), 2u);
}

TEST_F(GameServerClientTest, FailuresKeepTheirStatusAndTransportErrorsHaveNone) {
    const auto login = device(std::string(64, 'e'));
    ASSERT_TRUE(login.ok);
    // The server answers with status 500, so the failure keeps that number. A server fault says
    // nothing about the user and must not revoke the session.
    ASSERT_TRUE(server.control(Record{{"op", "fault"}, {"path", "/v2/rpc/"}, {"kind", "refuse"}, {"status", 500}}));
    const auto refused = wait<TextReply>([&](auto done) { client->rpc(login.value, "qz_online", "{}", done); });
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error.http_status, 500);
    EXPECT_FALSE(refused.error.revokes());

    // Here the connection goes without any HTTP answer, which answered() has to tell apart from a
    // refusal.
    ASSERT_TRUE(server.control(Record{{"op", "fault"}, {"path", "/v2/rpc/"}, {"kind", "down"}}));
    const auto dropped = wait<TextReply>([&](auto done) { client->rpc(login.value, "qz_online", "{}", done); });
    EXPECT_FALSE(dropped.ok);
    EXPECT_FALSE(dropped.error.answered());

    // With the server gone even the login fails as unanswered, just like a dropped connection.
    server.stop();
    const auto gone = device(std::string(64, 'e'));
    EXPECT_FALSE(gone.ok);
    EXPECT_FALSE(gone.error.answered());
}

TEST_F(GameServerClientTest, RefusedRequestsAreAnsweredFailuresNotLostConnections) {
    const auto login = device(std::string(64, 'f'));
    ASSERT_TRUE(login.ok);
    // A payload the server turns down and the HTTP status it must come back with.
    struct Case {
        const char* what;
        std::string payload;
        int status;
    };
    const Case cases[] = {
        {"a payload that is no object", "[1, 2]", 400},
        {"a payload that is no JSON", "{action", 400},
        {"a body over the server's limit", std::string(300 * 1024, 'x'), 413},
    };
    // One login serves all the cases, since none of these refusals revokes the session.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto reply = wait<TextReply>([&](auto done) { client->rpc(login.value, "qz_online", c.payload, done); });
        EXPECT_FALSE(reply.ok);
        // The oversized body, 300 * 1024 = 307200 bytes, is the delicate one: the 413 must still
        // reach the caller as an answer, not show up as a broken connection.
        EXPECT_TRUE(reply.error.answered()) << reply.error.reason;
        EXPECT_EQ(reply.error.http_status, c.status);
        EXPECT_EQ(reply.error.grpc_status, 3);
        EXPECT_EQ(reply.error.reason, "http_error");
        EXPECT_FALSE(reply.error.revokes());
    }
}

TEST(GameServerSessionTest, TokensThatDoNotDecodeGiveNoSession) {
    // Covers too few and too many parts, a middle part that is not Base64, and one that decodes
    // but names no user.
    for (const std::string token : {"", "abc", "a.b", "a.!!!.c", "a.e30.c" /* {} without uid */, "a.b.c.d"}) {
        const auto s = GameServerSession::from_tokens(token, "", false);
        EXPECT_FALSE(s.valid()) << token;
        // A session without usable tokens counts as expired even at time 0, so code that checks
        // the expiry alone will not use it.
        EXPECT_TRUE(s.expires_within(0, 30));
        EXPECT_TRUE(s.refresh_expired(0));
    }
}

}  // namespace
}  // namespace velkstra::net
