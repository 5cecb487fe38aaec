// Per-car deck-hold tracker: turns the deck tests into a hold. Support must last ENTRY_DELAY
// (0.4 s) before the hold counts; once it counts, AIR_GRACE (0.65 s) of lost support (a bounce,
// a knock) is tolerated while the car stays low and is not thrown; a misplaced, tilted or
// off-deck car loses the hold at once.
#pragma once

#include "game/trailer/deck_scene.hpp"

namespace velkstra::game {

class DeckHold {
public:
    static constexpr double ENTRY_DELAY = 0.4;
    static constexpr double AIR_GRACE = 0.65;

    double seconds = 0.0;    // time in contact since acquired, the acquiring step included
    double airborne = 0.0;   // time without support since it was lost, while acquired
    bool acquired = false;   // support lasted at least ENTRY_DELAY
    bool contact = false;    // deck support at the last step
    double entry_time = 0.0; // total time with support since the last reset

    void reset();
    // Advances by `delta` for that car; true while the hold is acquired and in contact.
    bool step(const DeckCar& car, const DeckScene& scene, double delta);
};

}  // namespace velkstra::game
