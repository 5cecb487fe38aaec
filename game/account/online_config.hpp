// Online configuration: where the game server is and the constants of the older King-only
// global queue. A module of functions without state.
//
// The public host and the server key are deployment settings, read from the environment
// (VELKSTRA_PUBLIC_HOST, VELKSTRA_SERVER_KEY); the repository holds no value. A key that is not
// 64 lower-case hexadecimal characters reads as "" (the client then cannot authenticate).
// The loopback route ("--qz-global-local=<port>", plain http and ws to 127.0.0.1) and the beta
// switch ("--qz-global-beta") exist only in developer builds: a debug build, or any build but
// the shipped package, whose program sets the "developer_routes" feature at start-up (the
// shipped package is configured with VELKSTRA_SHIPPING=ON, which compiles that out).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/net/game_server_client.hpp"

namespace velkstra::game::online_config {

inline constexpr std::string_view BUILD = "qz-global-v1";
// The online modes build tag, sent as `build` in the capabilities probes.
inline constexpr std::string_view MODES_BUILD = "qz-modes-v11-g1-coliseum";
inline constexpr bool ENABLED = false;
inline constexpr bool PROGRESSION_ENABLED = false;

struct Route {
    std::string host;
    int port = 443;
    std::string http = "https";
    std::string ws = "wss";
    bool operator==(const Route&) const = default;
};

std::string public_host();
std::string server_key();
// The loopback route and the beta switch are open (see above).
bool developer_routes();
Route endpoint();
// The loopback route of the first user argument that begins with `prefix` and whose rest reads as
// a port of 1024 to 65535 (others are skipped); nothing outside developer builds or without one.
std::optional<Route> loopback_route(std::string_view prefix);
// scheme://host:port of the route.
std::string origin();
// The HTTP route of the game server on `endpoint()`, with its key and the 8 s time-out.
net::GameServerRoute http_route(const std::string& ca_file);
bool enabled();

}  // namespace velkstra::game::online_config
