// Invitation endpoints of a private online room: the public endpoint's match path, then a match id
// (up to 128 characters) and the host's session id (up to 64), read back as the two ids.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/os.hpp"
#include "game/room/online_endpoint.hpp"

namespace velkstra::game {
namespace {

// Fixes the public host through the environment so that the expected addresses are known, and
// removes the variable after each test because it belongs to the whole process. Endpoints must be
// built inside the tests, once SetUp has run.
class OnlineEndpoint : public ::testing::Test {
protected:
    void SetUp() override { setenv("VELKSTRA_PUBLIC_HOST", "play.example.test", 1); }
    void TearDown() override { unsetenv("VELKSTRA_PUBLIC_HOST"); }
};

TEST_F(OnlineEndpoint, TheMatchPathNamesThePublicEndpoint) {
    EXPECT_EQ(online_endpoint::endpoint(), "wss://play.example.test");
    EXPECT_EQ(online_endpoint::match_path(), "wss://play.example.test/qz-match/");
    EXPECT_EQ(online_endpoint::invitation_endpoint("m1", "s1"), "wss://play.example.test/qz-match/m1/s1");
}

TEST_F(OnlineEndpoint, ParseGivesTheTwoIdsOrNothing) {
    const std::string path = online_endpoint::match_path();
    // Both sit exactly at their limits, and the refused cases add one character. match128 must
    // outlive the table below, which keeps a pointer into it.
    const std::string session64(64, 's'), match128(128, 'm');
    struct Case {
        const char* label;
        std::string text;
        const char* match;  // null: not an endpoint
        std::string session;
    };
    // The accepted cases come first; each refused text then breaks a single rule of an otherwise
    // valid endpoint, so a failing label names the rule.
    const Case cases[] = {
        {"two ids", path + "eu-1.a_B/salon-7", "eu-1.a_B", "salon-7"},
        {"a 64-character session", path + "m/" + session64, "m", session64},
        {"a 128-character match id", path + match128 + "/s", match128.c_str(), "s"},
        {"a 65-character session", path + "m/" + session64 + "s", nullptr, ""},
        {"a 129-character match id", path + match128 + "m/s", nullptr, ""},
        {"a trailing slash", path + "m1/s1/", nullptr, ""},
        {"three pieces", path + "m1/s1/x", nullptr, ""},
        {"one piece", path + "m1", nullptr, ""},
        {"an empty session", path + "m1/", nullptr, ""},
        {"an empty match id", path + "/s1", nullptr, ""},
        {"a space", path + "m 1/s1", nullptr, ""},
        {"a number sign", path + "m1/s#1", nullptr, ""},
        {"the path without its endpoint", "/qz-match/m1/s1", nullptr, ""},
        {"another host", "wss://evil.test/qz-match/m1/s1", nullptr, ""},
        {"another scheme", "ws://play.example.test/qz-match/m1/s1", nullptr, ""},
        {"empty", "", nullptr, ""},
    };
    for (const Case& c : cases) {
        const Record parsed = online_endpoint::parse_endpoint(c.text);
        if (!c.match) {
            EXPECT_TRUE(parsed.empty()) << c.label;
            continue;
        }
        // Compares whole records, so an unexpected extra field fails too.
        EXPECT_EQ(parsed, (Record{{"match_id", c.match}, {"host_session", c.session}})) << c.label;
    }
    const Record back = online_endpoint::parse_endpoint(online_endpoint::invitation_endpoint("m9", "h9"));
    EXPECT_EQ(back["match_id"], "m9");
    EXPECT_EQ(back["host_session"], "h9");
}

// The private room's connection takes its own loopback argument, only in a developer build; its
// invitations keep naming the public endpoint, and the account's loopback argument is not its.
TEST_F(OnlineEndpoint, ThePrivateRouteTakesItsOwnLoopbackArgumentInDeveloperBuildsOnly) {
    // These features are global to the process; their values are saved here and put back at the
    // end for the tests that follow.
    const bool debug = os::is_debug_build(), developer = os::has_feature("developer_routes");
    const online_config::Route pub{"play.example.test", 443, "https", "wss"};
    struct Case {
        bool debug;
        std::vector<std::string> args;
        online_config::Route route;
    };
    // An unusable value is passed over, not fatal: 80 is refused and the later 5000 is taken,
    // while 70000, above the highest port 65535, and "5x" leave the public route. The last case
    // repeats a valid argument with debug off.
    const Case cases[] = {
        {true, {"--qz-private-local=80", "--qz-private-local=5000"}, {"127.0.0.1", 5000, "http", "ws"}},
        {true, {"--qz-global-local=6000"}, pub},
        {true, {"--qz-private-local=70000", "--qz-private-local=5x"}, pub},
        {false, {"--qz-private-local=5000"}, pub},
    };
    for (const Case& c : cases) {
        os::set_feature("debug", c.debug);
        // Kept off in each case, so that the debug feature alone decides whether the argument
        // counts.
        os::set_feature("developer_routes", false);
        os::set_user_args(c.args);
        EXPECT_EQ(online_endpoint::route(), c.route) << c.args.front() << " debug " << c.debug;
        // Checked even when the route is the loopback one: an invitation must name an address its
        // guest can reach.
        EXPECT_EQ(online_endpoint::match_path(), "wss://play.example.test/qz-match/");
    }
    os::set_user_args({});
    os::set_feature("debug", debug);
    os::set_feature("developer_routes", developer);
}

}  // namespace
}  // namespace velkstra::game
