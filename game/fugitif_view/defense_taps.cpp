/*
 * Maps pedals to defences, replays a list of taps through a fresh PedalTaps, and judges one
 * request against a truck's gauge; nothing is kept between calls.
 */
#include "game/fugitif_view/defense_taps.hpp"

#include "game/fugitif/fugitif_config.hpp"
#include "game/touch/pedal_taps.hpp"

namespace velkstra::game::defense_taps {

std::string_view action_for(std::string_view pedal) {
    if (pedal == "gas") return "boost";
    if (pedal == "brake") return "brake";
    return {};
}

std::vector<std::string> requests(const std::vector<Tap>& taps) {
    PedalTaps detector;
    std::vector<std::string> out;
    for (const Tap& tap : taps) {
        if (!tap.press) {
            detector.release(tap.id, tap.canceled);
            continue;
        }
        if (detector.press(tap.pedal, tap.id, tap.time)) out.emplace_back(action_for(tap.pedal));
    }
    return out;
}

Decision decide(std::string_view action, const Resources& gauge, bool authority) {
    // Below this the HUD shows no wait: the request will be taken on this step.
    constexpr double READY = 0.01;
    // An unknown or empty action, as action_for gives for other pads, ends as no request and no
    // hint.
    if (!fugitif_config::valid_defense(action)) return {};
    if (action == "boost" && !authority && !gauge.boost_supported) return {false, Hint::Unsupported, 0.0};
    if (action == "boost" && gauge.boost_used) return {false, Hint::BoostUsed, 0.0};
    const double wait = gauge.remaining(action);
    // A wait of 0.5 is still queued, with the Waiting hint; 0.005 is queued with no hint.
    if (wait > READY) return {true, Hint::Waiting, wait};
    return {true, Hint::None, 0.0};
}

}  // namespace velkstra::game::defense_taps
