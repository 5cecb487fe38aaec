/*
 * Pairs presses per pedal: down_ holds the current press, previous_ the press time of the last
 * single tap released normally. press uses up previous_, and release fills it.
 */
#include "game/touch/pedal_taps.hpp"


namespace velkstra::game {

namespace {
constexpr double NO_TAP = -100.0;
bool pedal_kind(std::string_view kind) { return kind == "gas" || kind == "brake"; }
}  // namespace

bool PedalTaps::press(std::string_view kind, int id, double now) {
    // A second pointer on a held pedal is not recorded, so its release changes nothing.
    if (!pedal_kind(kind) || down_.count(kind)) return false;
    double previous = NO_TAP;
    if (auto it = previous_.find(kind); it != previous_.end()) {
        previous = it->second;
        previous_.erase(it);
    }
    const double gap = now - previous;
    const bool doubled = gap >= 0.0 && gap <= WINDOW;
    down_[std::string(kind)] = Down{id, doubled, now};
    return doubled;
}

void PedalTaps::release(int id, bool canceled) {
    for (auto it = down_.begin(); it != down_.end();) {
        if (it->second.id != id) {
            ++it;
            continue;
        }
        // Presses at 1.00 and 1.25 pair up; the second is not stored, so one at 1.40 starts
        // afresh.
        if (!canceled && !it->second.doubled) previous_[it->first] = it->second.time;
        else previous_.erase(it->first);
        it = down_.erase(it);
    }
}

void PedalTaps::reset() {
    previous_.clear();
    down_.clear();
}

bool PedalTaps::held(std::string_view kind) const { return down_.count(kind) > 0; }

}  // namespace velkstra::game
