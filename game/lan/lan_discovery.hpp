// LAN discovery: phones on the same Wi-Fi find each other's open rooms without an invitation.
// A host in its lobby phase sends a DiscoveryAdvert once a second to UDP port 28910; every
// listening phone validates each advert strictly, keeps at most one room per sender address,
// forgets rooms silent for TTL seconds and offers the rest to the lobby.
//
// DiscoveryAdvert: compact UTF-8 JSON of an object with exactly six keys, at most 4096 bytes:
//   {"app": "qz-local-2", "build": <LAN build tag, ≤ 80 characters>, "room": <keyless
//    invitation text>, "players": 0..6, "capacity": 2..6 (≥ players), "options": <public
//    options: mode plus track, participants, rounds, difficulty, duration, count, bots>}
// An advert never carries an invitation key; a room's entry points at the address the advert
// came from, whatever address its invitation claims.
//
// Adverts go only to the destinations `start` is given; by default the limited broadcast
// address (and the phone's own broadcast addresses when the platform can list them). Every
// sender has a quota (4 packets and 16 KiB, refilled at 2 packets and 8 KiB per second).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/record.hpp"
#include "engine/core/signal.hpp"
#include "engine/net/udp_socket.hpp"

namespace velkstra::game {

class LanDiscovery : public Node {
public:
    static constexpr std::uint16_t PORT = 28910;
    static constexpr double ADVERT_PERIOD = 1.0;
    static constexpr double TTL = 4.0;
    static constexpr std::size_t MAX_PACKET = 4096;
    static constexpr std::size_t MAX_SOURCES = 128;
    static constexpr std::size_t MAX_ROOMS = 32;
    static constexpr int MAX_DRAIN = 128;
    static constexpr int RECEIVE_BUFFER = 65536;

    struct Destination {
        std::string address;
        std::uint16_t port = PORT;
    };

    LanDiscovery();
    ~LanDiscovery() override;

    Signal<> changed;

    /// `bind_address` "0.0.0.0" listens on every IPv4 address (tests bind 127.0.0.1).
    bool start(std::uint16_t port = PORT, std::vector<Destination> destinations = {},
               std::string_view bind_address = "0.0.0.0");
    void stop();
    void refresh();
    std::string public_packet() const;
    static Record public_options(const Record& options);
    double now() const;
    /// One update: adverts, reading, expiry (the per-frame update calls it).
    void step(double delta);

    bool listening() const { return socket_.is_open(); }
    /// The port actually bound (start with port 0 lets the system choose).
    std::uint16_t local_port() const { return socket_.local_port(); }
    /// {room: keyless invitation text, players, capacity, options}, or empty.
    Record advertisement = Record::object();
    const std::string& error() const { return error_; }
    /// Forgets the last start's error, so the next wanted update may start again.
    void clear_error() { error_.clear(); }
    /// The known rooms by id, in the order first heard (each {id, address, name, invitation,
    /// players, capacity, compatible, seen, options}).
    const std::vector<Record>& peers() const { return peers_; }
    /// Drops the room of that id from the known rooms and ignores its adverts for TTL seconds
    /// (the host that closed it may have one still on the way).
    void forget_room(const std::string& id);
    /// The platform's broadcast addresses and discovery switch; unset without the plugin.
    std::function<std::vector<std::string>()> broadcast_addresses;
    std::function<void(bool)> set_discovery_enabled;

protected:
    void process(double delta) override;
    void enter_tree() override;
    void exit_tree() override;

private:
    struct Quota {
        double at = 0.0;
        double packets = 4.0;
        double bytes = 16384.0;
        std::uint64_t order = 0;
    };
    bool quota_accepts(const std::string& address, std::size_t size);
    void accept(const net::Datagram& d);
    bool access_current() const;

    net::UdpSocket socket_;
    std::uint16_t port_ = PORT;
    std::vector<Record> peers_;
    std::map<std::string, double> forgotten_;  // room id → when its adverts count again
    std::map<std::string, Quota> quotas_;
    std::uint64_t quota_serial_ = 0;
    std::vector<Destination> destinations_;
    bool default_destinations_ = false;
    std::string bind_address_ = "0.0.0.0";
    double advert_clock_ = 0.0;
    std::string error_;
    std::int64_t access_generation_ = -1;
    int observer_ = -1;
};

}  // namespace velkstra::game
