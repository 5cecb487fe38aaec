/*
 * Covers the two environment variables that steer LAN play on a desktop: how the discovery text is
 * parsed, and what a RoomSession does with good and bad values. The session picks the variables up
 * while it is constructed, so the Environment guard has to exist first. The host test then runs a
 * real session over loopback sockets until one advert arrives, and reads the room port back out of
 * its invitation.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "engine/core/scene_tree.hpp"
#include "engine/net/udp_socket.hpp"
#include "game/lan/lan_access.hpp"
#include "game/lan/lan_identity.hpp"
#include "game/network/room_session.hpp"
#include "game/lan/lan_desktop.hpp"

using namespace velkstra;
using namespace velkstra::game;

TEST(LanDesktop, DiscoverySettingTakesLocalDestinationsAndOneListeningPort) {
    struct Case {
        const char* text;
        int port;                // 0: refused
        const char* targets;     // "address:port" joined by spaces
    };
    const Case cases[] = {
        {"127.0.0.1:40001", 40001, "127.0.0.1:40001"},
        {"40002,127.0.0.1:40001", 40002, "127.0.0.1:40001"},
        {" 127.0.0.1:40001 , 40002 ", 40002, "127.0.0.1:40001"},
        {"10.1.2.3:5,192.168.1.255:6,172.16.0.9:7,172.31.255.1:8", 5, "10.1.2.3:5 192.168.1.255:6 172.16.0.9:7 172.31.255.1:8"},
        // Refused whole: a public or malformed address, a bad port, no destination, two ports.
        {"8.8.8.8:40001", 0, ""},
        {"172.32.0.1:40001", 0, ""},
        {"255.255.255.255:28910", 0, ""},
        {"127.0.0.1:40001,8.8.8.8:40001", 0, ""},
        {"localhost:40001", 0, ""},
        {"127.0.0.1:0", 0, ""},
        {"127.0.0.1:65536", 0, ""},
        {"127.0.0.1:4e4", 0, ""},
        {"127.0.0.1:", 0, ""},
        {"40002", 0, ""},
        {"40002,40003,127.0.0.1:1", 0, ""},
        {"127.0.0.1:1,,127.0.0.1:2", 0, ""},
        {"", 0, ""},
        {"1,127.0.0.1:1,127.0.0.1:2,127.0.0.1:3,127.0.0.1:4,127.0.0.1:5,127.0.0.1:6,127.0.0.1:7,127.0.0.1:8,"
         "127.0.0.1:9,127.0.0.1:10,127.0.0.1:11,127.0.0.1:12,127.0.0.1:13,127.0.0.1:14,127.0.0.1:15,127.0.0.1:16",
         0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string reason;
        const auto setting = lan_desktop::parse_discovery(c.text, &reason);
        // A refused text must also leave a reason, since that is what the user gets to read.
        if (c.port == 0) {
            EXPECT_FALSE(setting);
            EXPECT_FALSE(reason.empty());
            continue;
        }
        ASSERT_TRUE(setting) << reason;
        EXPECT_EQ(setting->port, c.port);
        std::string targets;
        for (const auto& t : setting->destinations) targets += (targets.empty() ? "" : " ") + t.address + ":" + std::to_string(t.port);
        EXPECT_EQ(targets, c.targets);
    }
}

namespace {

// A UDP port free a moment ago.
std::uint16_t free_port() {
    // Port 0 lets the system choose the number. A failed bind returns 0.
    velkstra::net::UdpSocket probe;
    return probe.bind("127.0.0.1", 0) ? probe.local_port() : 0;
}

// Sets both variables for its own lifetime. The destructor removes them instead of restoring
// earlier values, so a value set outside is gone after the first test that uses this.
struct Environment {
    Environment(const std::string& discovery, const std::string& room_port) {
        setenv("VELKSTRA_LAN_DISCOVERY", discovery.c_str(), 1);
        setenv("VELKSTRA_LAN_ROOM_PORT", room_port.c_str(), 1);
    }
    ~Environment() {
        unsetenv("VELKSTRA_LAN_DISCOVERY");
        unsetenv("VELKSTRA_LAN_ROOM_PORT");
    }
};

}  // namespace

TEST(LanDesktop, AHostAdvertisesToTheSettingsDestinationFromItsRoomPort) {
    // Replaces the access checks for this test: access is granted and the second value stays
    // constant, as a change in it makes discovery stop.
    lan_access::Override access{[] { return true; }, [] { return 0u; }};
    const std::uint16_t listen = free_port(), room = free_port();
    velkstra::net::UdpSocket peer;
    ASSERT_TRUE(peer.bind("127.0.0.1", 0));
    // Gives the setting both of its parts, the listening port and the one destination, which is
    // the peer socket bound above.
    Environment env(std::to_string(listen) + ",127.0.0.1:" + std::to_string(peer.local_port()), std::to_string(room));
    SceneTree tree;
    auto* session = tree.root()->add(std::make_unique<RoomSession>());
    // The lobby's create: the usual port, the address the session picks.
    session->create_room(Record{{"name", "Hôte"}, {"vehicle", 1}}, Record{{"mode", "king"}, {"participants", 2}});
    ASSERT_EQ(session->phase_text(), "lobby") << session->status;
    std::optional<velkstra::net::Datagram> advert;
    // The deadline is real time because the packet crosses a real socket, while the tree advances
    // by fixed steps of 1/60 s. The short sleep keeps the loop from spinning.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!advert && std::chrono::steady_clock::now() < end) {
        tree.iteration(1.0 / 60.0);
        advert = peer.receive();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(advert) << "no advert reached the destination";
    // The datagram's port is the one it was sent from, so this shows that adverts leave through
    // the listening socket.
    EXPECT_EQ(advert->port, listen) << "sent from the listening port";
    const auto parsed = velkstra::records::parse_json(advert->bytes);
    ASSERT_TRUE(parsed && parsed->is_object());
    const Record invitation = lan_identity::parse((*parsed)["room"].get<std::string>());
    EXPECT_EQ(invitation["port"], room) << "the room is reachable on the setting's port";
    session->leave();
}

TEST(LanDesktop, AMalformedSettingIsIgnoredWithALineOnStderr) {
    // Both values are out of range, a public address and a port above 65535, and each falls back
    // to its default with its own message.
    Environment env("8.8.8.8:41002", "70000");
    // Capture starts before the session is built, because the constructor writes the lines.
    testing::internal::CaptureStderr();
    RoomSession session;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(session.discovery_port, LanDiscovery::PORT);
    EXPECT_TRUE(session.discovery_targets.empty());
    EXPECT_EQ(session.room_port, RoomSession::USUAL_ROOM_PORT);
    EXPECT_NE(err.find("VELKSTRA_LAN_DISCOVERY ignored: \"8.8.8.8\" is not a loopback or private IPv4 address"), std::string::npos) << err;
    EXPECT_NE(err.find("VELKSTRA_LAN_ROOM_PORT ignored"), std::string::npos) << err;
}
