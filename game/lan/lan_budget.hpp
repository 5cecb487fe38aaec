// LAN budget: the token buckets one secure link charges for every packet it receives — packets,
// wire bytes, decoded bytes, and a fixed allowance of packets before pairing ends. A refusal
// drops the link. Buckets start full and are never reset; time is monotonic seconds.
#pragma once

#include <cstddef>

namespace velkstra::game {

class LanBudget {
public:
    static constexpr std::size_t MAX_WIRE = 32774;
    static constexpr std::size_t MAX_PAYLOAD = 32768;
    static constexpr std::size_t MAX_RATIO = 64;
    static constexpr std::size_t MAX_UNAUTHENTICATED = 1024;

    bool charge_wire(std::size_t size, double time, bool authenticated);
    bool charge_decoded(std::size_t size, std::size_t body_size, double time);

private:
    void refill(double time);

    double packets_ = 64, wire_ = 131072, decoded_ = 262144;
    int handshake_ = 8;
    double last_ = 0.0;
    bool started_ = false;
};

}  // namespace velkstra::game
