/*
 * Runs once per step per car: position and tilt are judged first, then support, then the grace
 * period. During grace the step returns false, yet the acquired state and its seconds survive, so
 * regained contact continues the count.
 */
#include "game/trailer/deck_hold.hpp"

#include <cmath>

#include "game/trailer/deck_occupancy.hpp"

namespace velkstra::game {

void DeckHold::reset() { *this = DeckHold(); }

bool DeckHold::step(const DeckCar& car, const DeckScene& scene, double delta) {
    const double top = scene.deck().top;
    const Vector3 p = deck_occupancy::trailer_local(scene, car.pose.origin);
    if (deck_occupancy::up_alignment(scene, car) < 0.6 || !deck_occupancy::deck_hold_position_valid(scene, car) ||
        p.y < top + 0.1 - 1e-6) {
        reset();
        return false;
    }
    contact = deck_occupancy::has_deck_support(scene, car);
    if (contact) {
        airborne = 0.0;
        entry_time += delta;
        // The tolerance absorbs rounding in the summed deltas.
        if (entry_time + 0.00001 >= ENTRY_DELAY) acquired = true;
        if (acquired) seconds += delta;
        return acquired;
    }
    const Vector3 relative = scene.trailer_frame().pose.basis.xform_inv(car.velocity - scene.support_velocity(car.pose.origin));
    // Vertical speed is taken relative to the trailer, so a moving deck does not count as a throw.
    if (acquired && p.y <= top + 1.6 + 1e-6 && std::abs(relative.y) < 5.0) {
        airborne += delta;
        if (airborne <= AIR_GRACE + 1e-9) return false;
    }
    reset();
    return false;
}

}  // namespace velkstra::game
