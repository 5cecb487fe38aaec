/*
 * Turns one Endpoint into an HTTP client and a WebSocket route, so that both reach the same host
 * and port with the same CA file and timeout.
 */
#include "game/online/server_route.hpp"

#include "game/account/online_config.hpp"

namespace velkstra::game::server_route {

std::unique_ptr<net::GameServerClient> http_client(const Endpoint& endpoint, std::shared_ptr<net::HttpTransport> transport) {
    net::GameServerRoute route;
    // Only "ws" leads to plain http; any other scheme, even an empty one, gets https.
    route.scheme = endpoint.scheme == "ws" ? "http" : "https";
    route.host = endpoint.host;
    route.port = endpoint.port;
    route.server_key = online_config::server_key();
    route.timeout_s = endpoint.timeout_s;
    route.ca_file = endpoint.ca_file;
    return std::make_unique<net::GameServerClient>(route, transport ? std::move(transport) : net::curl_transport());
}

net::WebSocketRoute realtime_socket(const Endpoint& endpoint, const std::string& token, std::size_t max_message_bytes) {
    net::WebSocketRoute route;
    route.scheme = endpoint.scheme;
    route.host = endpoint.host;
    route.port = endpoint.port;
    route.ca_file = endpoint.ca_file;
    route.connect_timeout_s = endpoint.timeout_s;
    // The size limit comes from the caller, as Endpoint holds none.
    route.max_message_bytes = max_message_bytes;
    route.target = "/ws?token=" + token + "&format=json&status=false";
    return route;
}

}  // namespace velkstra::game::server_route
