// A UDP relay for network tests on loopback: one client-facing socket and one server-facing
// socket, with seeded loss, a fixed latency, a server that may go silent after some answers, a
// record of what passed and a way to inject datagrams (forged or replayed) towards the server.
// Pump it from the test's loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/core/random.hpp"
#include "engine/net/udp_socket.hpp"

namespace velkstra::test_support {

class UdpRelay {
public:
    UdpRelay(std::uint16_t server_port, double loss = 0.0, double latency_seconds = 0.0, std::uint64_t seed = 7);
    std::uint16_t port() const { return front_.local_port(); }
    void pump();
    /// Sends `bytes` to the server as if the client had sent them.
    void inject_to_server(const std::string& bytes);
    std::vector<std::string> to_server;  ///< every datagram the client sent, in order
    std::vector<std::string> to_client;  ///< every datagram the server sent, in order
    int dropped = 0;
    /// How many of the server's datagrams reach the client: past it the server goes silent.
    std::size_t answers = SIZE_MAX;

private:
    struct Pending {
        double due;
        bool to_server;
        std::string bytes;
    };
    net::UdpSocket front_, back_;
    std::uint16_t server_port_;
    std::string client_address_;
    std::uint16_t client_port_ = 0;
    double loss_, latency_;
    RandomGenerator random_;
    std::deque<Pending> queue_;
};

}  // namespace velkstra::test_support
