/*
 * Refills three token buckets from the time passed, then accepts or refuses a charge. Both charge
 * calls refill first and test the fixed size limits before the bucket levels, and a refused charge
 * draws no tokens.
 */
#include "game/lan/lan_budget.hpp"

#include <algorithm>

namespace velkstra::game {

namespace {
constexpr double PACKETS = 64, PACKETS_RATE = 160;
constexpr double WIRE = 131072, WIRE_RATE = 524288;
constexpr double DECODED = 262144, DECODED_RATE = 1048576;
// Refills are products of elapsed times and rates: a token a hair short of whole still counts.
constexpr double EPSILON = 1e-6;
}  // namespace

void LanBudget::refill(double time) {
    if (!started_) {
        started_ = true;
        last_ = time;
    }
    const double elapsed = std::max(0.0, time - last_);
    packets_ = std::min(PACKETS, packets_ + elapsed * PACKETS_RATE);
    wire_ = std::min(WIRE, wire_ + elapsed * WIRE_RATE);
    decoded_ = std::min(DECODED, decoded_ + elapsed * DECODED_RATE);
    // A time earlier than the last adds nothing and must not move last_ back, or the same span
    // would refill the buckets twice.
    last_ = std::max(last_, time);
}

bool LanBudget::charge_wire(std::size_t size, double time, bool authenticated) {
    refill(time);
    if (size < 1 || size > (authenticated ? MAX_WIRE : MAX_UNAUTHENTICATED)) return false;
    const double bytes = static_cast<double>(size);
    if (packets_ + EPSILON < 1.0 || wire_ + EPSILON < bytes) return false;
    if (!authenticated) {
        if (--handshake_ < 0) return false;
        return true;
    }
    packets_ = std::max(0.0, packets_ - 1.0);
    wire_ = std::max(0.0, wire_ - bytes);
    return true;
}

bool LanBudget::charge_decoded(std::size_t size, std::size_t body_size, double time) {
    refill(time);
    // An empty body counts as one byte, so it may decode to 64 bytes at most; a body of 100 bytes
    // may decode to 6400.
    if (size < 1 || size > MAX_PAYLOAD || size > MAX_RATIO * std::max<std::size_t>(1, body_size)) return false;
    if (static_cast<double>(size) > decoded_ + EPSILON) return false;
    decoded_ = std::max(0.0, decoded_ - static_cast<double>(size));
    return true;
}

}  // namespace velkstra::game
