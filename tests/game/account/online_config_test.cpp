/*
 * Checks how the online configuration picks its endpoint, key and host name from environment
 * variables, user arguments and the debug feature. All three inputs are process-wide, so the
 * fixture clears the variables before a test and puts the rest back after it. The tests set their
 * inputs first and then call online_config, whose answers follow the values in force at that call,
 * so one process can go through many combinations.
 */
#include "game/account/online_config.hpp"

#include <gtest/gtest.h>

#include "engine/core/os.hpp"

namespace velkstra::game {
namespace {

class OnlineConfigTest : public ::testing::Test {
protected:
    // Tests of the online services that ran before in this process may have set both.
    void SetUp() override {
        unsetenv("VELKSTRA_PUBLIC_HOST");
        unsetenv("VELKSTRA_SERVER_KEY");
    }
    void TearDown() override {
        os::set_user_args({});
        os::set_feature("debug", debug);
        unsetenv("VELKSTRA_PUBLIC_HOST");
        unsetenv("VELKSTRA_SERVER_KEY");
    }
    // Taken while the fixture is built, before a test body can switch the feature, so TearDown can
    // put the starting value back.
    bool debug = os::is_debug_build();
};

TEST_F(OnlineConfigTest, LoopbackRouteOnlyInDebugBuildsAndForAnUnprivilegedPort) {
    setenv("VELKSTRA_PUBLIC_HOST", "play.example.test", 1);
    const online_config::Route pub{"play.example.test", 443, "https", "wss"};
    struct Case {
        bool debug;
        std::vector<std::string> args;
        online_config::Route route;
    };
    // Port 80 is refused, yet 5000 beside it is taken, and 65535 still fits. 65536 is one too high
    // and 12ab is no number, so with both refused the public route stays.
    const Case cases[] = {
        {true, {"--qz-global-local=80", "--qz-global-local=5000"}, {"127.0.0.1", 5000, "http", "ws"}},
        {true, {"--qz-global-local=65535"}, {"127.0.0.1", 65535, "http", "ws"}},
        {true, {"--qz-global-local=65536", "--qz-global-local=12ab"}, pub},
        {false, {"--qz-global-local=5000"}, pub},
        {true, {}, pub},
    };
    for (const auto& c : cases) {
        os::set_feature("debug", c.debug);
        os::set_user_args(c.args);
        EXPECT_EQ(online_config::endpoint(), c.route) << (c.args.empty() ? "" : c.args[0]) << " debug " << c.debug;
    }
    os::set_feature("debug", false);
    EXPECT_EQ(online_config::origin(), "https://play.example.test:443");
}

TEST_F(OnlineConfigTest, SettingsComeFromTheEnvironmentAndAreChecked) {
    EXPECT_EQ(online_config::server_key(), "") << "the repository holds no key";
    setenv("VELKSTRA_SERVER_KEY", std::string(64, 'A').c_str(), 1);
    EXPECT_EQ(online_config::server_key(), "") << "upper-case is not the key's form";
    setenv("VELKSTRA_SERVER_KEY", std::string(64, 'a').c_str(), 1);
    EXPECT_EQ(online_config::server_key(), std::string(64, 'a'));
    setenv("VELKSTRA_PUBLIC_HOST", "evil.test/path?x", 1);
    EXPECT_EQ(online_config::public_host(), "") << "a host name cannot change the path of a request";
}

TEST_F(OnlineConfigTest, BetaQueueSwitchWorksOnlyInDebugBuilds) {
    os::set_user_args({"--qz-global-beta"});
    os::set_feature("debug", true);
    EXPECT_TRUE(online_config::enabled());
    os::set_feature("debug", false);
    EXPECT_FALSE(online_config::enabled());
}

}  // namespace
}  // namespace velkstra::game
