// A private online room signed in through the shared account (the program's own route): it uses
// the account's session, and ends with its sentence when that account signs out.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../account/account_fixture.hpp"
#include "game/online/private_room_transport.hpp"
#include "game/room/online_endpoint.hpp"

namespace velkstra::test_support {
namespace {

class PrivateRoomAccountTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        use_server(server);
        // The private room's own route to the same local server: it then shares the account's.
        const std::string port = std::to_string(server.port());
        os::set_user_args({"--qz-global-local=" + port, "--qz-private-local=" + port});
        svc = add_service();
        ASSERT_TRUE(svc->choose_guest());
        ASSERT_TRUE(run_until([&] { return svc->session.has_value() && !svc->busy; }));
    }

    LocalGameServer server;
    AccountService* svc = nullptr;
};

TEST_F(PrivateRoomAccountTest, ASignOutEndsTheRoom) {
    auto node = std::make_unique<game::PrivateRoomTransport>();
    node->account = svc;
    auto* room = static_cast<game::PrivateRoomTransport*>(tree->root()->add_child(std::move(node)));
    std::vector<std::string> failures;
    bool connected = false;
    room->failed.connect([&](std::string r) { failures.push_back(std::move(r)); });
    room->connected.connect([&](std::string, std::string, std::string) { connected = true; });
    room->open(game::online_endpoint::endpoint(), true);
    ASSERT_TRUE(run_until([&] { return connected || !failures.empty(); }));
    ASSERT_TRUE(failures.empty()) << failures[0];

    bool signed_out = false;
    svc->sign_out([&] { signed_out = true; });
    ASSERT_TRUE(run_until([&] { return signed_out && !failures.empty(); }));
    EXPECT_EQ(failures[0], "Le compte a changé. Relance la partie avec ce compte.");
    EXPECT_FALSE(room->active);
}

}  // namespace
}  // namespace velkstra::test_support
