/*
 * Grants one timed boost per round and counts it down. request() starts the timer, step() drains
 * it, and snapshot(), valid_states() and accept() carry `used` and `remaining` to receivers;
 * last_request is not carried. new_round() has to run between rounds, or `used` and the old serial
 * keep refusing.
 */
#include "game/vehicles/round_boost.hpp"

#include <algorithm>
#include <cmath>

namespace velkstra::game {

void RoundBoost::new_round() {
    used = false;
    remaining = 0.0;
    last_request = 0;
}

bool RoundBoost::request(std::int64_t serial, bool allowed) {
    if (serial <= last_request) return false;
    last_request = serial;
    if (!allowed || used) return false;
    used = true;
    remaining = DURATION;
    return true;
}

void RoundBoost::step(double dt) {
    if (!std::isfinite(dt)) return;
    // A negative dt counts as zero, so time cannot be added back.
    remaining = std::max(0.0, remaining - std::max(0.0, dt));
}

Record RoundBoost::snapshot() const {
    // A full 1.1 rounds to 1.1 again and passes the upper bound in valid_states.
    return Record::array({used ? 1 : 0, std::round(remaining * 1000.0) / 1000.0});
}

bool RoundBoost::valid_states(const Record& value, int count) {
    if (!value.is_array() || count < 0 || value.size() != static_cast<std::size_t>(count)) return false;
    for (const Record& pair : value) {
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_number() || !pair[1].is_number()) return false;
        const double used_flag = pair[0].get<double>();
        const double left = pair[1].get<double>();
        if (!std::isfinite(used_flag) || !std::isfinite(left)) return false;
        if (used_flag != 0.0 && used_flag != 1.0) return false;
        if (left < 0.0 || left > DURATION) return false;
        // An unused boost cannot have time left: [0, 0.5] fails, while [1, 0] is a spent boost and
        // passes.
        if (used_flag == 0.0 && left != 0.0) return false;
    }
    return true;
}

void RoundBoost::accept(const Record& state) {
    // Lists are checked with valid_states by the receiver; a stray malformed pair reads as idle.
    const Record list = Record::array({state});
    if (!valid_states(list, 1)) {
        used = false;
        remaining = 0.0;
        return;
    }
    used = state[0].get<double>() != 0.0;
    remaining = state[1].get<double>();
}

}  // namespace velkstra::game
