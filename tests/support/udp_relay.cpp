/*
 * Passes datagrams between a client and a server through one queue ordered by due time. Each pump
 * drains both sockets, records what came, drops some by the seeded generator, and then sends
 * whatever is due, so nothing moves between calls.
 */
#include "support/udp_relay.hpp"

#include <chrono>

namespace velkstra::test_support {

namespace {
double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

UdpRelay::UdpRelay(std::uint16_t server_port, double loss, double latency_seconds, std::uint64_t seed)
    : server_port_(server_port), loss_(loss), latency_(latency_seconds), random_(seed) {
    front_.bind("127.0.0.1", 0);
    back_.bind("127.0.0.1", 0);
}

// Leaves from the same socket as relayed traffic, so the server sees the same source address; it
// skips the queue, the loss and the record.
void UdpRelay::inject_to_server(const std::string& bytes) { back_.send_to("127.0.0.1", server_port_, bytes); }

void UdpRelay::pump() {
    const double t = now();
    for (int i = 0; i < 512; ++i) {
        auto d = front_.receive();
        if (!d) break;
        client_address_ = d->address;
        client_port_ = d->port;
        to_server.push_back(d->bytes);
        if (random_.randf() < loss_) {
            ++dropped;
            continue;
        }
        queue_.push_back({t + latency_, true, std::move(d->bytes)});
    }
    for (int i = 0; i < 512; ++i) {
        auto d = back_.receive();
        if (!d) break;
        to_client.push_back(d->bytes);
        // The datagram is already counted, lost ones included: with answers = 2, the third makes
        // the size 3 and is dropped.
        if (to_client.size() > answers || random_.randf() < loss_) {
            ++dropped;
            continue;
        }
        queue_.push_back({t + latency_, false, std::move(d->bytes)});
    }
    // Latency is the same for all entries, so the front is always due first.
    while (!queue_.empty() && queue_.front().due <= t) {
        const Pending& p = queue_.front();
        if (p.to_server) back_.send_to("127.0.0.1", server_port_, p.bytes);
        else if (client_port_ != 0) front_.send_to(client_address_, client_port_, p.bytes);
        queue_.pop_front();
    }
}

}  // namespace velkstra::test_support
