/*
 * Forwards boost and slipstream effects to drawing callbacks held in one shared place; an effect
 * without a callback is skipped.
 */
#include "game/vehicles/vehicle_effects.hpp"

namespace velkstra::game {

namespace {

// Built on first use, so it is ready whichever file calls first.
BoostLooks& installed() {
    static BoostLooks looks;
    return looks;
}

}  // namespace

void set_boost_looks(const BoostLooks& looks) { installed() = looks; }

const BoostLooks& boost_looks() { return installed(); }

void boost_fx::update(Node3D& body, double seconds) {
    if (auto* draw = installed().boost) draw(body, seconds);
}

void slipstream_fx::update(Node3D& body, double seconds, double charge_ratio) {
    if (auto* draw = installed().slipstream) draw(body, seconds, charge_ratio);
}

}  // namespace velkstra::game
