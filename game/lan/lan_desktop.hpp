// What a desktop says about LAN play where a phone would ask its platform: where discovery
// adverts go and which port a hosted room binds. Two programs on one machine (tests on
// loopback, run side by side) need their own ports, since a port is bound by one program only
// and loopback carries no broadcast.
//
//   VELKSTRA_LAN_DISCOVERY  comma-separated items, at most 16:
//                             "<port>"           the port this program listens on (at most one)
//                             "<address>:<port>" a destination of the adverts (at least one)
//                           An address is a loopback or private IPv4 address (127/8, 10/8,
//                           172.16/12, 192.168/16); a port is 1..65535. Without a listening port
//                           the program listens on the first destination's port.
//   VELKSTRA_LAN_ROOM_PORT  the port a hosted room's link binds, 1..65535.
// A malformed value is ignored whole, with one line on stderr, and the phone's defaults apply.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velkstra::game::lan_desktop {

struct AdvertTarget {
    std::string address;
    std::uint16_t port = 0;
};

struct DiscoverySetting {
    std::uint16_t port = 0;
    std::vector<AdvertTarget> destinations;
};

// The setting of that text, or nothing with `reason` (when given) saying what is wrong.
std::optional<DiscoverySetting> parse_discovery(std::string_view text, std::string* reason = nullptr);
std::optional<std::uint16_t> parse_port(std::string_view text);
// True for a loopback or private IPv4 address.
bool local_address(std::string_view address);

// From the environment: nothing when the variable is unset or malformed (then said on stderr).
std::optional<DiscoverySetting> discovery();
std::optional<std::uint16_t> room_port();

}  // namespace velkstra::game::lan_desktop
