// What the social tests share: a signed-in guest with one pilot against the local game server,
// the other players seeded on the double as accounts no client signs in as ("social_as" plays
// their side), and the payloads the double saw on an RPC.
#pragma once

#include <string>

#include "../account/account_fixture.hpp"
#include "engine/core/hash.hpp"

namespace velkstra::test_support {

inline std::string cloud_pilot(const std::string& seed) { return "p_" + hash::sha256_hex(seed).substr(0, 32); }

inline std::string code_of(const std::string& pilot) {
    std::string hex = hash::sha256_hex(pilot).substr(0, 20);
    for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return "QZ-" + hex;
}

class SocialTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        use_server(server);
        // These tests count and script the friends' requests alone.
        quiet_statistics_backup();
        local = profiles::create("Alice");
        ASSERT_FALSE(local.empty());
        ASSERT_TRUE(ok(profiles::select(local)));
        svc = add_service();
        ASSERT_TRUE(svc->choose_guest());
        ASSERT_TRUE(run_until([&] { return svc->session.has_value() && !svc->busy; }));
        seed("u_bruno", bruno, "Bruno");
        seed("u_carla", carla, "Carla");
    }

    void TearDown() override {
        AccountService::set_statistics_backup(nullptr);
        AccountTest::TearDown();
    }

    void seed(const std::string& uid, const std::string& pilot, const std::string& name) {
        ASSERT_TRUE(server.control(Record{{"op", "online_seed"}, {"uid", uid},
                                          {"pilots", Record::array({Record{{"id", pilot}, {"name", name}}})}}));
    }
    // A call made by another player on the double.
    void as(const std::string& uid, const std::string& rpc, Record payload) {
        ASSERT_TRUE(server.control(Record{{"op", "social_as"}, {"uid", uid}, {"rpc", rpc}, {"payload", payload}}));
    }
    // The payloads of the RPC `name` that the double saw, oldest first.
    Record payloads(const std::string& name) {
        Record out = Record::array();
        for (const Record& row : server.requests("/v2/rpc/" + name)) {
            Record body = row.value("body", Record());
            if (body.is_string()) body = Record::parse(body.get<std::string>(), nullptr, false);
            if (body.is_string()) body = Record::parse(body.get<std::string>(), nullptr, false);
            out.push_back(body);
        }
        return out;
    }

    LocalGameServer server;
    AccountService* svc = nullptr;
    std::string local;
    const std::string bruno = cloud_pilot("bruno");
    const std::string carla = cloud_pilot("carla");
};

}  // namespace velkstra::test_support
