// The local game server (tools/game_server/server.py) for tests: started on a free loopback port
// when constructed, stopped when destroyed; its control endpoint scripts failures and reports
// the requests it saw. `transport()` is an HTTP transport for loopback calls.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "engine/core/record.hpp"
#include "engine/net/game_server_client.hpp"
#include "engine/net/http.hpp"

namespace velkstra::test_support {

class LocalGameServer {
public:
    // A 64-hex key the server expects (a test value, not a real key).
    static constexpr const char* SERVER_KEY = "5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e";

    LocalGameServer();
    ~LocalGameServer();
    LocalGameServer(const LocalGameServer&) = delete;
    LocalGameServer& operator=(const LocalGameServer&) = delete;

    bool running() const { return port_ > 0; }
    int port() const { return port_; }
    // POST /__control with `body`; true on 200.
    bool control(const Record& body);
    // The same, answering the control op's reply (an empty record when it failed).
    Record control_reply(const Record& body);
    // The requests the server saw (a list of {method, path, query, body}); tokens, keys and device
    // ids in them read "[redacted]".
    Record log();
    Record state();
    // Requests whose path starts with `prefix`.
    Record requests(const std::string& prefix);
    void stop();

private:
    int pid_ = -1;
    int lifeline_ = -1;
    int port_ = 0;
};

// The transport the tests send through (plain HTTP to 127.0.0.1).
std::shared_ptr<net::HttpTransport> loopback_transport();

// A game server client on the local server's plain-HTTP route, with the test key.
inline std::unique_ptr<net::GameServerClient> loopback_client(const LocalGameServer& server, double timeout_s = 8.0) {
    net::GameServerRoute route;
    route.scheme = "http";
    route.host = "127.0.0.1";
    route.port = server.port();
    route.server_key = LocalGameServer::SERVER_KEY;
    route.timeout_s = timeout_s;
    return std::make_unique<net::GameServerClient>(route, loopback_transport());
}

// Starts `call` with a completion and polls `client` until it ran (10 s at most, else a failure
// and a default reply).
template <class T, class Call>
T wait_reply(net::GameServerClient& client, Call call) {
    std::optional<T> out;
    call([&](T reply) { out = std::move(reply); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!out && std::chrono::steady_clock::now() < deadline) {
        client.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(out.has_value());
    return out.value_or(T{});
}

}  // namespace velkstra::test_support
