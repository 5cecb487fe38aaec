// Shield: one car's shield for one Coliseum round. Raised once by a request serial, it protects
// for DURATION seconds of combat time and cuts the damage the car takes to DAMAGE_FACTOR.
//
// A request acts only when its serial is above every serial seen (so an input repeated every step
// acts once); a refused request still spends its serial. A spent shield never comes back: the
// next round gets a new one.
//
// Snapshot form: [used as 1 or 0, remaining rounded to 0.001 s]; a round's shields travel as a
// list of these in slot order. `valid_states` checks a received list before any `accept`.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/record.hpp"

namespace velkstra::game {

class Shield {
public:
    static constexpr double DURATION = 2.5;
    static constexpr double DAMAGE_FACTOR = 0.4;
    static constexpr std::int64_t MAX_SERIAL = 2147483646;

    bool used = false;
    double remaining = 0.0;
    std::int64_t last_request = 0;

    bool request(std::int64_t serial, bool allowed);
    bool active() const { return used && remaining > 0.0; }
    void step(double dt);
    void interrupt() { remaining = 0.0; }
    double factor() const { return active() ? DAMAGE_FACTOR : 1.0; }

    Record snapshot() const;
    static bool valid_states(const Record& value, int count);
    // Takes one entry of a list that passed valid_states; last_request stays.
    void accept(const Record& value);
};

}  // namespace velkstra::game
