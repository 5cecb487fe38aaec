// From pedal double taps to defence requests, as pure functions so the HUD and tests share one
// rule (the touch side's: the match only ever sees the request counts of the truck's input). A double tap of the gas pedal asks for the boost, of the brake pedal for the brake
// defence; the pedal keeps acting as a pedal meanwhile. The tap rule is the pedals' own
// (PedalTaps: the second press within PedalTaps::WINDOW of the first, the first released without
// cancellation and not itself the end of a double tap). Whether a request is queued for the
// authority, or answered locally with a hint, depends on the truck's gauge.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "game/fugitif/resources.hpp"

namespace velkstra::game::defense_taps {

// One press or release of a pedal by a pointer or key `id` at `time` (monotonic seconds).
struct Tap {
    std::string_view pedal;  // "gas" or "brake"; other pads never double-tap
    int id = 0;
    double time = 0.0;
    bool press = true;
    bool canceled = false;  // a release that slid off the pad or was taken by a system gesture
};

// The defence a double tap of `pedal` asks for: "boost" for gas, "brake" for brake, else "".
std::string_view action_for(std::string_view pedal);

// The defence requests a run of taps makes, in order.
std::vector<std::string> requests(const std::vector<Tap>& taps);

enum class Hint {
    None,
    Unsupported,  // a guest whose host does not take boost requests: nothing queued
    BoostUsed,    // the round's boost is spent: nothing queued
    Waiting,      // queued, but the energy or the running defence needs `wait` more seconds
};

struct Decision {
    bool queue = false;
    Hint hint = Hint::None;
    double wait = 0.0;
};

// What a double tap asking for `action` does for a truck with this gauge; `authority` is false on
// a render-only client.
Decision decide(std::string_view action, const Resources& gauge, bool authority);

}  // namespace velkstra::game::defense_taps
