// Double taps on the gas and brake pedals: two presses of the same pedal whose press times lie at
// most WINDOW apart, the first released normally in between. The second press fires at once; a
// third tap starts a new pair. Pointers are touch indices (0 and up), −2 for the mouse and
// negative ids derived from key codes, so they never collide.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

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

}  // namespace velkstra::game
