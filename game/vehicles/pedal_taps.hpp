// Double taps on the gas and brake pedals: two presses of the same pedal whose press times lie at
// most WINDOW apart, the first released normally in between. The second press fires at once; a
// third tap starts a new pair. Pointers are touch indices (0 and up), −2 for the mouse and
// negative ids derived from key codes, so they never collide.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace velkstra {
class Control;
struct InputEvent;
}  // namespace velkstra

namespace velkstra::game {

class PedalTaps {
public:
    static constexpr double WINDOW = 0.28;

    // True when this press completes a double tap.
    bool press(std::string_view kind, int id, double now);
    void release(int id, bool canceled = false);
    void reset();
    bool held(std::string_view kind) const;

private:
    struct Down {
        int id = 0;
        bool doubled = false;
        double time = 0.0;
    };
    std::map<std::string, double, std::less<>> previous_;
    std::map<std::string, Down, std::less<>> down_;
};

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
