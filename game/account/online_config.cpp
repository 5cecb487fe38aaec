/*
 * Works out where the game server is and whether online play is on, from environment variables,
 * program arguments and build features. Nothing is cached: origin and http_route each ask endpoint
 * again, which prefers a local developer route to the public host.
 */
#include "game/account/online_config.hpp"

#include <charconv>

#include "engine/core/os.hpp"

namespace velkstra::game::online_config {

namespace {

bool lower_hex(std::string_view v, std::size_t length) {
    if (v.size() != length) return false;
    for (const char c : v)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Refusing colons and slashes keeps a port, scheme or path out of the host, as origin adds those
// itself.
bool host_name(std::string_view v) {
    if (v.empty() || v.size() > 253) return false;
    for (const char c : v)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'))
            return false;
    return true;
}

}  // namespace

std::string public_host() {
    const auto v = os::env("VELKSTRA_PUBLIC_HOST");
    return v && host_name(*v) ? *v : std::string();
}

bool developer_routes() { return os::is_debug_build() || os::has_feature("developer_routes"); }

// A missing key and one that is not 64 lower-case hex digits both read as an empty string.
std::string server_key() {
    const auto v = os::env("VELKSTRA_SERVER_KEY");
    return v && lower_hex(*v, 64) ? *v : std::string();
}

std::optional<Route> loopback_route(std::string_view prefix) {
    if (!developer_routes()) return std::nullopt;
    for (const auto& arg : os::user_args()) {
        if (arg.rfind(prefix, 0) != 0) continue;
        const std::string_view rest = std::string_view(arg).substr(prefix.size());
        int port = 0;
        const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), port);
        if (ec != std::errc() || end != rest.data() + rest.size()) continue;
        if (port >= 1024 && port <= 65535) return Route{"127.0.0.1", port, "http", "ws"};
    }
    return std::nullopt;
}

// Without a valid public host this still returns a route, with an empty host.
Route endpoint() { return loopback_route("--qz-global-local=").value_or(Route{public_host(), 443, "https", "wss"}); }

std::string origin() {
    const auto r = endpoint();
    return r.http + "://" + r.host + ":" + std::to_string(r.port);
}

net::GameServerRoute http_route(const std::string& ca_file) {
    const auto route = endpoint();
    net::GameServerRoute r;
    r.scheme = route.http;
    r.host = route.host;
    r.port = route.port;
    r.server_key = server_key();
    r.timeout_s = 8.0;
    r.ca_file = ca_file;
    return r;
}

bool enabled() {
    return ENABLED || os::has_feature("qz_global_recipe") ||
           (developer_routes() && os::has_user_arg("--qz-global-beta"));
}

}  // namespace velkstra::game::online_config
