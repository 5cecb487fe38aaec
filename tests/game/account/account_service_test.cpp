/*
 * Drives AccountService nodes frame by frame against a local game server and checks three sides of
 * each outcome: the node's own state, the requests the server logged, and what the device
 * remembers of the login. The service answers through callbacks, so a test parks the answer in an
 * optional and runs frames until it is filled. Server behaviour such as short tokens, slow
 * replies, refusals and revocations is scripted through control records. Where requests are
 * counted after an earlier step, the log is emptied first so that the count covers just the step
 * under test.
 */
#include "game/account/account_service.hpp"

#include <gtest/gtest.h>

#include "account_fixture.hpp"
#include "engine/core/hash.hpp"
#include "engine/crypto/crypto.hpp"
#include "game/account/account_activity.hpp"
#include "game/account/device_identity.hpp"
#include "game/account/login_choice.hpp"
#include "game/account/account_rosters.hpp"

namespace velkstra::test_support {
namespace {

// The server belongs to the derived fixture, so it outlives TearDown: the tree and its nodes are
// gone before the server is destroyed.
class AccountServiceTest : public AccountTest {
protected:
    void SetUp() override {
        // The base TearDown clears the user arguments, so the route to this server's port has to
        // be set again for every test.
        AccountTest::SetUp();
        use_server(server);
    }

    // A guest signed in on `svc` (the guest choice, then its deferred login).
    void sign_in_guest(AccountService* svc) {
        ASSERT_TRUE(svc->choose_guest());
        // The session can be present while the node is still busy. Waiting for both keeps the next
        // step of a test from colliding with the end of the login.
        ASSERT_TRUE(run_until([&] { return svc->session.has_value() && !svc->busy; }));
    }

    LocalGameServer server;
};

TEST_F(AccountServiceTest, GuestChoiceMakesOneDeviceLoginAndRemembersIt) {
    auto* svc = add_service();
    // These frames give a node that would log in by itself the chance to do so before the log is
    // checked.
    run_frames(3);
    EXPECT_TRUE(server.requests("/v2/").empty()) << "a fresh start with no login choice sends nothing";
    sign_in_guest(svc);

    const auto logins = server.requests("/v2/account/authenticate/device");
    ASSERT_EQ(logins.size(), 1u);
    // The id is read from the file rather than from the service, which proves that it was
    // persisted. The server's device table then ties that same id to the signed-in user.
    const auto id = files::read_file(user("nakama_guest_v2_device_id.txt")).bytes;
    ASSERT_TRUE(device_identity::valid_id(id));
    const auto uid = svc->session->user_id;
    // The server's log keeps no device id: its accounts show which id the login sent.
    EXPECT_EQ(server.state()["devices"].value(id, ""), uid);

    EXPECT_EQ(svc->message, "Tu joues en invité.");
    EXPECT_FALSE(svc->google_linked);
    const auto choice = login_choice::read();
    EXPECT_EQ(choice.get_text("login", "mode"), "guest");
    EXPECT_EQ(choice.get_text("login", "uid"), uid);
    // The choice also maps the device id to the guest's user id; a successful Google link later
    // removes this entry.
    EXPECT_EQ(login_choice::guest_uid(id), uid);
    EXPECT_EQ(profiles::owner(), uid);
    const auto activity = account_activity::entries(uid);
    ASSERT_EQ(activity.size(), 1u);
    EXPECT_EQ(activity[0]["action"], "guest_connected");

    // A valid session is reused without any request.
    const auto before = server.log().size();
    // The whole log is compared, not just the /v2/ paths, so a request of any kind made by this
    // second call would fail the test.
    std::optional<bool> answer;
    svc->authenticate([&](bool v) { answer = v; });
    ASSERT_TRUE(run_until([&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);
    EXPECT_EQ(server.log().size(), before);
}

TEST_F(AccountServiceTest, RememberedGoogleLoginWithoutSavedSessionSendsNothing) {
    // Recreates a device that had used Google: the profiles belong to u-google and the choice
    // names it, but no session was ever obtained. With nothing to refresh, the service has to ask
    // for a new sign-in instead of calling the server.
    ASSERT_TRUE(ok(profiles::switch_account("u-google", false, true)));
    ASSERT_TRUE(ok(login_choice::choose("google", "u-google", "ab***@mail.test")));
    auto* svc = add_service();
    EXPECT_TRUE(svc->has_google_account());
    EXPECT_TRUE(svc->google_needs_login());
    std::optional<bool> answer;
    svc->authenticate([&](bool v) { answer = v; });
    ASSERT_TRUE(run_until([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
    EXPECT_EQ(svc->message, "Reconnecte-toi avec Google.");
    // The same text is expected in both fields: message is the current status, and auth_notice is
    // checked elsewhere to stay empty when a refusal is not the player's concern.
    EXPECT_EQ(svc->auth_notice, "Reconnecte-toi avec Google.");
    EXPECT_TRUE(server.requests("/v2/").empty());
    EXPECT_FALSE(svc->choose_guest()) << "a remembered Google account is not turned into a guest";
}

TEST_F(AccountServiceTest, GatewayStampsCopiesOfThePayloadItSends) {
    auto* svc = add_service();
    sign_in_guest(svc);
    struct Case {
        const char* rpc;
        Record payload;
        Record stamps;  // the fields the sent payload gains
    };
    // The stamps depend on the action as well as the RPC: qz_online gains two fields for
    // capabilities and none for history. The 94 is what the test gate's version_code returns, so
    // the two must change together.
    const Case cases[] = {
        {"qz_online", {{"action", "capabilities"}}, {{"app_version", 94}, {"remote_config_version", 1}}},
        {"qz_party", {{"action", "state"}}, {{"app_version", 94}}},
        {"qz_online", {{"action", "history"}, {"pilot", "p_1"}}, Record::object()},
        {"qz_safety", {{"action", "report"}}, Record::object()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.rpc) + " " + c.payload["action"].get<std::string>());
        // Two rows call qz_online, so without this reset the second of them would find two logged
        // requests where one is expected.
        ASSERT_TRUE(server.control(Record{{"op", "reset_log"}}));
        const Record caller = c.payload;
        std::optional<Record> reply;
        svc->call_rpc(c.rpc, caller, [&](Record r) { reply = std::move(r); });
        ASSERT_TRUE(run_until([&] { return reply.has_value(); }));
        EXPECT_EQ(caller, c.payload) << "the caller's record is never changed";
        const auto sent = server.requests(std::string("/v2/rpc/") + c.rpc);
        ASSERT_EQ(sent.size(), 1u);
        // For the first row this gives action, app_version 94 and remote_config_version 1. The
        // comparison is exact, so a stamp too many fails just as a missing one does.
        Record expected = c.payload;
        expected.update(c.stamps);
        // The body is compared as a parsed record, not as text. A body that does not parse becomes
        // an empty record, which cannot equal the expected one.
        EXPECT_EQ(records::parse_json(sent[0]["body"].get<std::string>()).value_or(Record()), expected);
    }

    // The gate appends every envelope it is shown. One entry after four calls means that the other
    // three replies were not taken for a configuration.
    ASSERT_EQ(gate->remote_configs.size(), 1u) << "the capabilities answer fed the remote configuration";
    EXPECT_EQ(gate->remote_configs[0], (Record{{"schema", 1}, {"enabled", false}}));

    // A server reply is handed back whole; an RPC the server lacks is a service failure.
    std::optional<Record> listed, missing;
    // Both calls are started before any frame runs, so each reply also has to find its own
    // callback.
    svc->call_rpc("qz_online", Record{{"action", "list"}, {"cursor", ""}}, [&](Record r) { listed = std::move(r); });
    svc->call_rpc("qz_unknown", Record{{"action", "state"}}, [&](Record r) { missing = std::move(r); });
    ASSERT_TRUE(run_until([&] { return listed && missing; }));
    EXPECT_EQ((*listed)["ok"], true);
    EXPECT_TRUE((*listed)["value"]["pilots"].is_array());
    EXPECT_EQ(*missing, (Record{{"ok", false}, {"reason", "service"}}));
}

TEST_F(AccountServiceTest, GatewayRefusesWithoutNetworkAccessAndDropsAnswersAfterASignOut) {
    auto* svc = add_service();
    sign_in_guest(svc);
    // Clears what the sign-in sent, because the test ends by counting RPC requests.
    ASSERT_TRUE(server.control(Record{{"op", "reset_log"}}));

    // The sign-out lands while the request waits on a slow server.
    ASSERT_TRUE(server.control(Record{{"op", "fault"}, {"path", "/v2/rpc/qz_online"}, {"kind", "slow"}, {"delay", 0.6}}));
    std::optional<Record> late;
    svc->call_rpc("qz_online", Record{{"action", "list"}}, [&](Record r) { late = std::move(r); });
    // The session may be dropped only once the server has logged the request. Dropped earlier, the
    // call could be refused before sending, and the late answer would never be exercised.
    ASSERT_TRUE(run_until([&] { return !server.requests("/v2/rpc/").empty(); }));
    // Tells this node directly that the shared session is gone, without going through a real
    // sign-out request.
    svc->shared_session_changed(std::nullopt, "");
    ASSERT_TRUE(run_until([&] { return late.has_value(); }));
    EXPECT_EQ(*late, (Record{{"ok", false}, {"reason", "account_changed"}}));

    // The band is written directly instead of through set_band, so no revision grows and no
    // observer runs. The gateway therefore has to ask the gate at the time of the call; "network"
    // is refused for any band but "older".
    gate->band_value = "under12";
    std::optional<Record> refused;
    svc->call_rpc("qz_safety", Record{{"action", "report"}}, [&](Record r) { refused = std::move(r); });
    ASSERT_TRUE(run_until([&] { return refused.has_value(); }));
    EXPECT_EQ(*refused, (Record{{"ok", false}, {"reason", "age_restricted"}}));
    EXPECT_EQ(server.requests("/v2/rpc/").size(), 1u) << "only the slow request was sent";
}

TEST_F(AccountServiceTest, ExpiringSessionIsRefreshedAndARevokedOneExpiresTheLogin) {
    auto plugin = std::make_shared<MemoryPlugin>();
    account_plugin::install(plugin);
    // A lifetime of 10 s lies inside the 30 s margin, so a session is due for refresh from the
    // moment it is issued and no test has to wait for it to age.
    ASSERT_TRUE(server.control(Record{{"op", "config"}, {"token_ttl", 10}}));
    auto* svc = add_service();
    sign_in_guest(svc);
    ASSERT_FALSE(plugin->kept.empty()) << "the refresh session was saved";
    const auto uid = svc->session->user_id;

    // Returns false on a timeout too, but the EXPECT inside then marks the test as failed, so a
    // timeout cannot pass for a refusal.
    auto authenticate = [&] {
        std::optional<bool> answer;
        svc->authenticate([&](bool v) { answer = v; });
        EXPECT_TRUE(run_until([&] { return answer.has_value(); }));
        return answer.value_or(false);
    };

    // Within 30 s of its expiry the session is refreshed first.
    EXPECT_TRUE(authenticate());
    EXPECT_EQ(server.requests("/v2/account/session/refresh").size(), 1u);
    EXPECT_EQ(svc->session->user_id, uid);

    // A failure that does not revoke keeps the session and the saved session.
    ASSERT_TRUE(server.control(Record{{"op", "fault"}, {"path", "/v2/account/session/refresh"}, {"kind", "refuse"}, {"status", 500}}));
    EXPECT_FALSE(authenticate());
    EXPECT_EQ(svc->message, "Connexion réseau indisponible. Tes pilotes et ta connexion sont conservés.");
    // A status of 500 says nothing about whether the session is still good, so both the live
    // session and the saved one must survive for a later retry.
    EXPECT_TRUE(svc->session.has_value());
    EXPECT_FALSE(plugin->kept.empty());

    // A revoked session expires the login: no session, nothing saved, the choice kept.
    ASSERT_TRUE(server.control(Record{{"op", "revoke"}, {"uid", uid}}));
    EXPECT_FALSE(authenticate());
    EXPECT_FALSE(svc->session.has_value());
    EXPECT_TRUE(plugin->kept.empty());
    // Keeping the mode is what lets the message offer the guest login again instead of asking the
    // player to choose from scratch.
    EXPECT_EQ(login_choice::mode(), "guest");
    EXPECT_EQ(svc->message, "Ta connexion a expiré. Réessaie la connexion invité.");
}

TEST_F(AccountServiceTest, SavedSessionOfAnotherServerIsNotRefreshed) {
    auto plugin = std::make_shared<MemoryPlugin>();
    account_plugin::install(plugin);
    // The saved text names the origin that issued it. It is planted before the node exists, so the
    // service meets it as it would a session left by an earlier run.
    plugin->kept = R"({"schema":1,"origin":"https://elsewhere:443","refresh":"a.b.c","uid":"u9"})";
    auto* svc = add_service();
    std::optional<bool> answer;
    svc->authenticate([&](bool v) { answer = v; });
    ASSERT_TRUE(run_until([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
    EXPECT_EQ(svc->message, "Choisis Google ou joue en invité.");
    // The foreign session is discarded, not merely skipped, and its refresh token is never sent to
    // this server. No login choice exists either, hence the message asking for one.
    EXPECT_TRUE(plugin->kept.empty());
    EXPECT_TRUE(server.requests("/v2/").empty());
}

TEST_F(AccountServiceTest, NodesShareOneSessionAndOneAuthenticationAtATime) {
    auto* first = add_service();
    sign_in_guest(first);
    auto* second = add_service();
    run_frames(1);
    ASSERT_TRUE(second->session.has_value()) << "a new node receives the shared session at once";
    EXPECT_EQ(second->session->user_id, first->session->user_id);
    EXPECT_EQ(second->message, "Tu joues en invité.");

    // While the first node refreshes on a slow server, the second one is refused.
    ASSERT_TRUE(server.control(Record{{"op", "config"}, {"token_ttl", 10}}));
    // Drops the session from this node so that it has to log in again; the delay set below then
    // holds that login open.
    first->shared_session_changed(std::nullopt, "");
    ASSERT_TRUE(server.control(Record{{"op", "fault"}, {"path", "/v2/account/authenticate"}, {"kind", "slow"}, {"delay", 0.5}}));
    std::optional<bool> a, b;
    first->authenticate([&](bool v) { a = v; });
    // Without this the second node would still hold a valid session and could answer true at once
    // without needing the login. Its call has to come while the first one is under way.
    second->shared_session_changed(std::nullopt, "");
    second->authenticate([&](bool v) { b = v; });
    ASSERT_TRUE(run_until([&] { return a && b; }));
    EXPECT_TRUE(*a);
    EXPECT_FALSE(*b);
    // Being turned away because another node is already logging in is not a failure to show the
    // player, so no notice may appear.
    EXPECT_EQ(second->auth_notice, "");
    ASSERT_TRUE(second->session.has_value()) << "the first node's login reached the second";
    EXPECT_EQ(second->session->user_id, first->session->user_id);
}

TEST_F(AccountServiceTest, AGatewayCallWaitsForTheLoginAnotherNodeHasUnderWay) {
    // On a slow network the first login is still on its way when a page opens and calls the
    // service through its own node: the call goes out with the shared session once it lands.
    auto* first = add_service();
    auto* page = add_service();
    run_frames(2);
    // Writes the choice alone, whereas the service's choose_guest also starts a login. The test
    // can then start the login itself, after the delay is in place.
    ASSERT_TRUE(ok(login_choice::choose("guest")));
    ASSERT_TRUE(server.control(Record{{"op", "fault"}, {"path", "/v2/account/authenticate/device"}, {"kind", "slow"}, {"delay", 0.6}}));
    std::optional<bool> login;
    first->authenticate([&](bool v) { login = v; });
    // No frame has run since authenticate, so the shared busy mark must be set inside that call.
    // This also guarantees that the page's call below really meets a login in progress.
    ASSERT_TRUE(account_session::auth_busy());
    std::optional<Record> reply;
    page->call_rpc("qz_online", Record{{"action", "capabilities"}}, [&](Record r) { reply = std::move(r); });
    ASSERT_TRUE(run_until([&] { return login && reply; }));
    EXPECT_TRUE(*login);
    EXPECT_EQ((*reply)["ok"], true) << (*reply).dump();
    EXPECT_EQ(server.requests("/v2/account/authenticate/device").size(), 1u) << "the page made no login of its own";
    EXPECT_EQ(server.requests("/v2/rpc/qz_online").size(), 1u);
}

TEST_F(AccountServiceTest, ASlowContinuationOvertakenBySuspensionIsDropped) {
    auto* svc = add_service();
    run_frames(2);
    ASSERT_TRUE(ok(login_choice::choose("guest")));
    ASSERT_TRUE(server.control(Record{{"op", "fault"}, {"path", "/v2/account/authenticate/device"}, {"kind", "slow"}, {"delay", 0.5}}));
    std::optional<bool> answer;
    svc->authenticate([&](bool v) { answer = v; });
    ASSERT_TRUE(svc->busy);
    // Suspends while the server is still holding its reply. The callback must nevertheless run,
    // with false, or a caller waiting on it would hang.
    account_session::suspend();
    ASSERT_TRUE(run_until([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
    EXPECT_FALSE(svc->session.has_value());
    // The choice was made without a user id, so finding one here would mean that the overtaken
    // login had still written its result.
    EXPECT_EQ(login_choice::read().get_text("login", "uid"), "") << "the stale login was not saved";
}

TEST_F(AccountServiceTest, AnUnreachableServerRefusesTheGuestLoginAndKeepsTheChoice) {
    // The user argument still names this server's port, so the login goes to an address where
    // nothing answers any more.
    server.stop();
    auto* svc = add_service();
    ASSERT_TRUE(svc->choose_guest());
    // The guest login is deferred, so busy may still be false on the first check. Waiting for the
    // notice as well keeps the loop from ending before the login has been tried.
    ASSERT_TRUE(run_until([&] { return !svc->busy && !svc->auth_notice.empty(); }));
    EXPECT_EQ(svc->message, "Connexion refusée. Réessaie.");
    EXPECT_FALSE(svc->session.has_value());
    EXPECT_EQ(login_choice::mode(), "guest");
    EXPECT_TRUE(device_identity::valid_id(device_identity::get_id()));
}

TEST_F(AccountServiceTest, GoogleIsUnavailableWithoutTheNativePlugin) {
    auto* svc = add_service();
    std::optional<bool> checked;
    svc->retry_capabilities([&] { checked = true; });
    ASSERT_TRUE(run_until([&] { return checked.has_value(); }));
    EXPECT_EQ(svc->google_state, "native_unavailable");
    EXPECT_FALSE(svc->google_available());
    EXPECT_EQ(svc->google_status_text(), "Cette version ne peut pas ouvrir la connexion Google. Mets le jeu à jour.");
    std::optional<bool> connected;
    // The refusal still has to arrive through the callback, so a screen waiting on connect_google
    // is released even when no picker can open.
    svc->connect_google("login", [&](bool v) { connected = v; });
    ASSERT_TRUE(run_until([&] { return connected.has_value(); }));
    EXPECT_FALSE(*connected);
    EXPECT_EQ(svc->message, "La connexion Google est indisponible.");
    EXPECT_TRUE(server.requests("/v2/").empty());
}

// These helpers are static functions of their arguments, so a plain test without tree, gate or
// server is enough.
TEST(AccountServiceNames, InitialPilotIdAndMaskedAddress) {
    // The id is "p_" and the first 32 hex digits of a hash over a fixed prefix and the user id.
    // The same account thus gets the same first pilot id wherever it is computed, and changing the
    // prefix would change every such id.
    EXPECT_EQ(AccountService::initial_pilot_id("u1"), "p_" + hash::sha256_hex("initial-pilot-v1:u1").substr(0, 32));
    // Builds the middle part as a JWT does, in the URL-safe Base64 alphabet without padding. The
    // header and signature are dummies, so the display must depend on the claims alone.
    auto token = [](const std::string& claims) {
        auto b = crypto::base64_encode(claims);
        for (char& c : b) c = c == '+' ? '-' : c == '/' ? '_' : c;
        while (!b.empty() && b.back() == '=') b.pop_back();
        return "h." + b + ".s";
    };
    struct Case {
        std::string token, address;
    };
    // At most two characters of the local part stay visible: "lea.martin" gives "le***" and "a"
    // gives "a***". A second @, a space, a missing email or a text that is no token gives an empty
    // string, not a partial address.
    for (const auto& c : {Case{token(R"({"email":"lea.martin@mail.test"})"), "le***@mail.test"},
                          Case{token(R"({"email":"a@mail.test"})"), "a***@mail.test"},
                          Case{token(R"({"email":"a@b@c"})"), ""}, Case{token(R"({"sub":"1"})"), ""},
                          Case{"not-a-token", ""}, Case{token(R"({"email":"x y@mail.test"})"), ""}})
        EXPECT_EQ(AccountService::google_display(c.token), c.address) << c.token;
}

}  // namespace
}  // namespace velkstra::test_support

namespace velkstra::test_support {
namespace {

// Leaves the sign-in to each test, since some start with two nodes and others need a device on
// which no login was ever chosen.
class AccountSharingTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        use_server(server);
    }
    LocalGameServer server;
};

TEST_F(AccountSharingTest, BackgroundDropsEveryNodesSessionAndOneRefreshRestoresIt) {
    auto plugin = std::make_shared<MemoryPlugin>();
    account_plugin::install(plugin);
    auto* first = add_service();
    auto* second = add_service();
    run_frames(2);
    ASSERT_TRUE(first->choose_guest());
    ASSERT_TRUE(run_until([&] { return first->session && second->session && !first->busy; }));
    const auto uid = first->session->user_id;
    // Kept to show below that the node's generation moves on even though the same user comes back.
    const auto generation = second->generation;
    ASSERT_TRUE(server.control(Record{{"op", "reset_log"}}));

    // The band stays the same; publish raises the revisions and calls the observers before it
    // returns. The sessions must therefore be gone on the very next line, with no frame run in
    // between.
    gate->publish();  // the game went to the background and came back
    EXPECT_FALSE(first->session);
    EXPECT_FALSE(second->session);
    EXPECT_GT(second->generation, generation);
    ASSERT_TRUE(run_until([&] { return first->session && second->session && !account_session::auth_busy(); }));
    EXPECT_EQ(first->session->user_id, uid);
    EXPECT_EQ(second->session->user_id, uid);
    // Two nodes lost their session, yet one refresh must serve both. A second would mean that each
    // node had recovered on its own.
    EXPECT_EQ(server.requests("/v2/account/session/refresh").size(), 1u);
    EXPECT_TRUE(server.requests("/v2/account/authenticate").empty()) << "the saved session was enough";
}

TEST_F(AccountSharingTest, GoogleLoginOfANewAccountOnAFreshDeviceGivesItTheFirstPilot) {
    auto plugin = std::make_shared<GooglePlugin>();
    // The result has to be ready before connect_google, because the plugin hands it over the first
    // time it is asked after the picker opens.
    plugin->result = Record{{"status", "ok"}, {"token", google_id_token("g-1", "lea.martin@mail.test")}}.dump();
    account_plugin::install(plugin);
    auto* svc = add_service();
    run_frames(2);
    std::optional<bool> checked, connected;
    svc->retry_capabilities([&] { checked = true; });
    ASSERT_TRUE(run_until([&] { return checked.has_value(); }));
    ASSERT_EQ(svc->google_state, "ready");
    ASSERT_TRUE(svc->google_available());
    svc->connect_google("login", [&](bool v) { connected = v; });
    // The callback alone is not enough to wait for: the roster sync may still be running, and the
    // pilot checks below depend on its result.
    ASSERT_TRUE(run_until([&] { return connected.has_value() && !svc->syncing_pilots; }));
    ASSERT_TRUE(*connected) << svc->message;
    ASSERT_TRUE(svc->session);
    EXPECT_TRUE(svc->google_linked);
    // The plugin records the nonce it was given, so a non-empty value shows that the picker was
    // opened with one.
    EXPECT_FALSE(plugin->nonce.empty());
    const auto uid = svc->session->user_id;
    EXPECT_EQ(login_choice::mode(), "google");
    EXPECT_EQ(login_choice::address(uid), "le***@mail.test");
    EXPECT_EQ(svc->email, "le***@mail.test");
    EXPECT_EQ(account_activity::entries(uid)[0]["action"], "google_sign_in");
    EXPECT_EQ(profiles::owner(), uid);
    EXPECT_EQ(svc->pilot_roster_ready, uid);
    ASSERT_EQ(profiles::ids().size(), 1u) << "the roster sync gave the new account its first pilot";
    EXPECT_EQ(profiles::active(), profiles::ids()[0]);
}

TEST_F(AccountSharingTest, CancelledGooglePickerIsNoFailureOfTheAccount) {
    auto plugin = std::make_shared<GooglePlugin>();
    plugin->result = R"({"status":"cancelled"})";
    account_plugin::install(plugin);
    auto* svc = add_service();
    run_frames(2);
    std::optional<bool> checked, connected;
    svc->retry_capabilities([&] { checked = true; });
    ASSERT_TRUE(run_until([&] { return checked.has_value(); }));
    svc->connect_google("login", [&](bool v) { connected = v; });
    ASSERT_TRUE(run_until([&] { return connected.has_value(); }));
    EXPECT_FALSE(*connected);
    EXPECT_TRUE(svc->google_cancelled);
    EXPECT_EQ(svc->message, "Connexion Google annulée ou indisponible.");
    EXPECT_FALSE(account_session::auth_busy()) << "the ticket and the operation were released";
    // The choice is still "none", so a cancelled picker leaves the device as it was and no
    // half-made Google login is remembered.
    EXPECT_EQ(login_choice::mode(), "none");
}

TEST_F(AccountSharingTest, CapabilityAnswersDecideWhetherGoogleIsOffered) {
    account_plugin::install(std::make_shared<GooglePlugin>());
    struct Case {
        Record config;
        const char* state;
    };
    // Having google set to true is not sufficient. An empty client id or another auth policy gives
    // "server_update", while an explicit false gives "server_disabled", so the player can be told
    // which one applies.
    const Case cases[] = {
        {{{"google", true}, {"google_client_id", ""}}, "server_update"},
        {{{"google", false}}, "server_disabled"},
        {{{"google", true}, {"google_client_id", "id.apps.test"}, {"auth_policy", "guest-only"}}, "server_update"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        Record config = c.config;
        config["op"] = "config";
        // Fills in the accepted policy unless the row brings its own, so the first two rows fail
        // for their Google settings and the third for its policy alone.
        if (!config.contains("auth_policy")) config["auth_policy"] = "guest-google-v2";
        ASSERT_TRUE(server.control(config));
        auto* svc = add_service();
        std::optional<bool> checked;
        svc->retry_capabilities([&] { checked = true; });
        ASSERT_TRUE(run_until([&] { return checked.has_value(); }));
        EXPECT_EQ(svc->google_state, c.state);
        EXPECT_FALSE(svc->google_available());
        // Each row gets a new node, so no state carries over from the last one. The frame that
        // follows lets the queued removal take place before the next node is added.
        svc->queue_free();
        run_frames(1);
    }
}

}  // namespace
}  // namespace velkstra::test_support

namespace velkstra::test_support {
namespace {

// Every test here starts from a signed-in guest with Google on offer, which is the state in which
// an account can be linked.
class AccountLinkTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        use_server(server);
        plugin = std::make_shared<GooglePlugin>();
        account_plugin::install(plugin);
        svc = add_service();
        run_frames(2);
        ASSERT_TRUE(svc->choose_guest());
        ASSERT_TRUE(run_until([&] { return svc->session && !svc->busy; }));
        // The user id and device id are noted before any linking, so that tests can tell a kept
        // account from a replaced one.
        guest_uid = svc->session->user_id;
        guest_device = device_identity::get_id();
        std::optional<bool> checked;
        svc->retry_capabilities([&] { checked = true; });
        ASSERT_TRUE(run_until([&] { return checked.has_value(); }));
        ASSERT_TRUE(svc->google_available());
    }
    // Waits for the roster sync as well as the answer, so a second connect or a check of the
    // pilots does not run into it.
    bool connect(const char* intent) {
        std::optional<bool> done;
        svc->connect_google(intent, [&](bool v) { done = v; });
        EXPECT_TRUE(run_until([&] { return done.has_value() && !svc->syncing_pilots; }));
        return done.value_or(false);
    }

    LocalGameServer server;
    std::shared_ptr<GooglePlugin> plugin;
    AccountService* svc = nullptr;
    std::string guest_uid, guest_device;
};

TEST_F(AccountLinkTest, LinkingKeepsTheGuestAccountAndRetiresTheGuestDeviceId) {
    plugin->result = Record{{"status", "ok"}, {"token", google_id_token("g-7", "zo@mail.test")}}.dump();
    // With a guest session present, "continue" links Google to that account instead of opening a
    // separate one, as the unchanged user id shows.
    ASSERT_TRUE(connect("continue")) << svc->message;
    ASSERT_TRUE(svc->session);
    EXPECT_EQ(svc->session->user_id, guest_uid) << "the same account, now linked";
    EXPECT_TRUE(svc->google_linked);
    EXPECT_EQ(login_choice::mode(), "google");
    // The old device id belongs to the account that is now linked. Keeping it would lead the next
    // guest login back to that account.
    EXPECT_NE(device_identity::get_id(), guest_device) << "the next guest play makes a new guest account";
    EXPECT_EQ(login_choice::guest_uid(guest_device), "");
    const auto activity = account_activity::entries(guest_uid);
    // The last entry is read because the guest connection was recorded earlier for the same user
    // id.
    EXPECT_EQ(activity.back()["action"], "google_linked");
    EXPECT_FALSE(connect("link")) << "an already linked session";
}

TEST_F(AccountLinkTest, ARefusedLinkLeavesThePlayerSignedInAsTheGuest) {
    ASSERT_TRUE(server.control(Record{{"op", "fault"}, {"path", "/v2/rpc/qz_account"}, {"kind", "conflict"}, {"count", 5}}));
    plugin->result = Record{{"status", "ok"}, {"token", google_id_token("g-8", "zo@mail.test")}}.dump();
    EXPECT_FALSE(connect("link"));
    // The refusal raises its own flag, apart from the false answer, so it can be told from a
    // cancelled picker and the player offered the existing account.
    EXPECT_TRUE(svc->google_conflict);
    EXPECT_EQ(svc->message, "Association Google impossible. Tes pilotes sont conservés. Si ce compte Google est déjà "
                            "utilisé, tu peux retrouver ce compte.");
    EXPECT_EQ(login_choice::mode(), "guest");
    // The mirror of a successful link: the device id must not be replaced when the server refuses,
    // or the guest account would lose the id that leads back to it.
    EXPECT_EQ(device_identity::get_id(), guest_device);
}

}  // namespace
}  // namespace velkstra::test_support
