/*
 * Turns two environment variables into the discovery setting and the room port. discovery and
 * room_port read the environment and log a warning for a malformed value, while the parse
 * functions work on plain text and leave the reporting to their caller. Both variables go through
 * parse_port, so they share one rule for what a port is.
 */
#include "game/lan/lan_desktop.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "engine/core/log.hpp"
#include "engine/core/os.hpp"
#include "engine/net/udp_socket.hpp"

namespace velkstra::game::lan_desktop {

namespace {

constexpr std::size_t MAX_ITEMS = 16;
constexpr const char* DISCOVERY_VARIABLE = "VELKSTRA_LAN_DISCOVERY";
constexpr const char* ROOM_PORT_VARIABLE = "VELKSTRA_LAN_ROOM_PORT";

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The four numbers of a dotted address already known to be valid.
std::array<int, 4> octets(std::string_view address) {
    std::array<int, 4> out{};
    std::size_t at = 0;
    for (int& o : out) {
        const std::size_t end = address.find('.', at);
        const std::string_view part = address.substr(at, end == std::string_view::npos ? address.size() - at : end - at);
        std::from_chars(part.data(), part.data() + part.size(), o);
        // After the last dot the next start is the size of the text, where substr still gives an
        // empty part instead of throwing.
        at = end == std::string_view::npos ? address.size() : end + 1;
    }
    return out;
}

}  // namespace

std::optional<std::uint16_t> parse_port(std::string_view text) {
    text = trimmed(text);
    // Five digits make at most 99999, which fits an int, so the conversion below cannot overflow
    // and its result needs no check. Leading zeros pass within that length: "00080" gives 80.
    if (text.empty() || text.size() > 5) return std::nullopt;
    for (const char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    if (value < 1 || value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

bool local_address(std::string_view address) {
    if (!net::UdpSocket::valid_address(address)) return false;
    const auto o = octets(address);
    return o[0] == 127 || o[0] == 10 || (o[0] == 172 && o[1] >= 16 && o[1] <= 31) || (o[0] == 192 && o[1] == 168);
}

std::optional<DiscoverySetting> parse_discovery(std::string_view text, std::string* reason) {
    auto refuse = [reason](std::string why) -> std::optional<DiscoverySetting> {
        if (reason) *reason = std::move(why);
        return std::nullopt;
    };
    DiscoverySetting setting;
    std::optional<std::uint16_t> listen;
    std::size_t items = 0;
    std::size_t at = 0;
    // The test is <= so that the empty item after a trailing comma is seen and refused: "4000,"
    // gives "4000" and then an empty item at position 5. An empty text is refused the same way.
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find(',', at), text.size());
        const std::string_view item = trimmed(text.substr(at, end - at));
        at = end + 1;
        if (++items > MAX_ITEMS) return refuse("more than 16 items");
        if (item.empty()) return refuse("an empty item");
        const std::size_t colon = item.rfind(':');
        if (colon == std::string_view::npos) {
            const auto port = parse_port(item);
            if (!port) return refuse("\"" + std::string(item) + "\" is not a port");
            if (listen) return refuse("two listening ports");
            listen = port;
            continue;
        }
        const std::string address(trimmed(item.substr(0, colon)));
        const auto port = parse_port(item.substr(colon + 1));
        if (!port) return refuse("\"" + std::string(item) + "\" has no port");
        if (!local_address(address)) return refuse("\"" + address + "\" is not a loopback or private IPv4 address");
        setting.destinations.push_back({address, *port});
    }
    if (setting.destinations.empty()) return refuse("no destination");
    setting.port = listen ? *listen : setting.destinations.front().port;
    return setting;
}

std::optional<DiscoverySetting> discovery() {
    const auto value = os::env(DISCOVERY_VARIABLE);
    if (!value) return std::nullopt;
    std::string reason;
    auto setting = parse_discovery(*value, &reason);
    if (!setting) log::warning(std::string(DISCOVERY_VARIABLE) + " ignored: " + reason);
    return setting;
}

std::optional<std::uint16_t> room_port() {
    const auto value = os::env(ROOM_PORT_VARIABLE);
    if (!value) return std::nullopt;
    auto port = parse_port(*value);
    if (!port) log::warning(std::string(ROOM_PORT_VARIABLE) + " ignored: \"" + *value + "\" is not a port 1..65535");
    return port;
}

}  // namespace velkstra::game::lan_desktop
