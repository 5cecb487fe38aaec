// A non-blocking IPv4 UDP socket: bound to an address and port (port 0 picks one), optional
// broadcast, sending to a set destination and reading datagrams with their sender's address.
// Used by LAN discovery and by the secure link's relay. Nothing throws; a failed call answers
// false or nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velkstra::net {

// The dotted IPv4 addresses of this machine's interfaces that are up, in the system's order.
std::vector<std::string> local_ipv4_addresses();

struct Datagram {
    std::string address;  ///< dotted IPv4 text of the sender
    std::uint16_t port = 0;
    std::string bytes;
};

class UdpSocket {
public:
    static constexpr std::size_t MAX_DATAGRAM = 65507;

    UdpSocket() = default;
    ~UdpSocket();
    UdpSocket(UdpSocket&& other) noexcept;
    UdpSocket& operator=(UdpSocket&& other) noexcept;
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    /// `address` "0.0.0.0" for all IPv4 addresses; `receive_buffer` 0 keeps the system's size.
    bool bind(std::string_view address, std::uint16_t port, int receive_buffer = 0);
    bool set_broadcast(bool enabled);
    void close();
    bool is_open() const { return fd_ >= 0; }
    std::uint16_t local_port() const;

    bool send_to(std::string_view address, std::uint16_t port, std::string_view bytes);
    /// The next waiting datagram, or nothing when none waits.
    std::optional<Datagram> receive();

    /// True for a dotted IPv4 address (four numbers 0..255).
    static bool valid_address(std::string_view address);

private:
    int fd_ = -1;
};

}  // namespace velkstra::net
