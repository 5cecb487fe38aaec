// ShieldInput: turns the local player's double taps on the brake into the shield request serial of
// the round (`sequence`, sent as the seat input's shield count). Keys S and Down, touches and the
// left mouse button on the brake pad count; taps made while input is not allowed (a menu, the
// pause, the countdown, an eliminated car) are forgotten, never counted later. A finger that
// slides off the pad cancels its tap. Key ids are -(key code) - 20, apart from the boost reader's.
#pragma once

#include <cstdint>
#include <set>

#include "game/touch/pedal_taps.hpp"

namespace velkstra {
class Control;
struct InputEvent;
}  // namespace velkstra

namespace velkstra::game {

class ShieldInput {
public:
    static constexpr int MOUSE_POINTER = -2;

    PedalTaps taps;
    std::int64_t sequence = 0;
    std::set<int> brake_keys;

    void new_round() {
        sequence = 0;
        clear();
    }
    void clear() {
        taps.reset();
        brake_keys.clear();
    }
    void handle(const InputEvent& event, const Control* brake, bool allowed, double now);
    void key(int key_code, bool pressed, double now);
};

}  // namespace velkstra::game
