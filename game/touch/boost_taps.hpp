// BoostInput: the local player's gas double taps (keys, the gas pad's touches, the mouse) as
// the round boost's request count, the `boost` of the player's SlotInput. The gesture is read
// here, beside the pads; the round sees only the count.
#pragma once

#include <cstdint>
#include <map>

#include "game/touch/pedal_taps.hpp"

namespace velkstra {
class Control;
struct InputEvent;
}  // namespace velkstra

namespace velkstra::game {

// Turns the local player's gas double taps into the boost request serial of the round.
class BoostInput {
public:
    PedalTaps taps;
    std::int64_t sequence = 0;

    // One input event: gas keys (W, Z for French keyboards, Up), touches and the left mouse
    // button on the gas pad `gas`. Not allowed (a menu open, the countdown, not racing), or the
    // pad missing or hidden: pending taps are forgotten.
    void handle(const InputEvent& event, const Control* gas, bool allowed, double now);
    // A gas key pressed or released (echoes already left out).
    void key(int key_id, bool pressed, double now);
    // A pointer (touch index, or −2 for the mouse) pressed on, released from or dragged off the pad.
    void pointer_pressed(int id, double now);
    void pointer_released(int id, bool canceled = false);
    // Not allowed, or the pad gone: pending taps are forgotten.
    void clear();
    void new_round();

private:
    std::map<int, bool> keys_held_;
};

}  // namespace velkstra::game
