// The game server as a match link reaches it: a socket on `scheme` ("wss", or "ws" on the debug
// loopback route) at host:port, and beside it the HTTP calls on the matching scheme.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "engine/net/game_server_client.hpp"
#include "engine/net/websocket_client.hpp"

namespace velkstra::game::server_route {

struct Endpoint {
    std::string scheme;
    std::string host;
    int port = 0;
    std::string ca_file;
    double timeout_s = 8.0;
};

// The HTTP client of the game server (sign-in, renewals); `transport` null: the system's.
std::unique_ptr<net::GameServerClient> http_client(const Endpoint& endpoint, std::shared_ptr<net::HttpTransport> transport);

// The realtime socket of a signed-in session: JSON envelopes, no status events.
net::WebSocketRoute realtime_socket(const Endpoint& endpoint, const std::string& token, std::size_t max_message_bytes);

}  // namespace velkstra::game::server_route
