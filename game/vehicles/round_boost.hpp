// The round boost of one car: one per round, asked for by a serial that only grows within the
// round, so a request repeated in every input message fires exactly once. While it runs (1.1 s)
// the engine pulls 2.8 times harder and the top speed rises by 55 %.
//
// Replicated form (`acceleration_boosts`): one [used, remaining] pair per car, used 1 or 0,
// remaining rounded to 0.001 s. Receivers check the whole list with valid_states first.
#pragma once

#include <cstdint>

#include "engine/core/record.hpp"

namespace velkstra::game {

class RoundBoost {
public:
    static constexpr double DURATION = 1.1;
    static constexpr double ENGINE_MULTIPLIER = 2.8;
    static constexpr double SPEED_MULTIPLIER = 1.55;

    bool used = false;
    double remaining = 0.0;
    std::int64_t last_request = 0;

    void new_round();
    // A serial not above the last one seen is ignored; a refused request still consumes its serial.
    bool request(std::int64_t serial, bool allowed);
    void step(double dt);
    void interrupt() { remaining = 0.0; }
    bool active() const { return remaining > 0.0; }
    Record snapshot() const;
    static bool valid_states(const Record& value, int count);
    void accept(const Record& state);
};

}  // namespace velkstra::game
