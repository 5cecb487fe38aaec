// Double taps on the gas and brake pedals, read beside the pads.
#include "game/touch/pedal_taps.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace velkstra::game;

TEST(PedalTaps, DoubleTapTimings) {
    // Events in order: press (p) or release (r) with a pointer id, a time, and whether a press
    // completes a double tap.
    struct Event {
        char what;
        int id;
        double t;
        bool doubled;
        bool canceled;
    };
    const struct {
        const char* name;
        std::vector<Event> events;
    } cases[] = {
        {"quick pair", {{'p', 0, 0.0, false, false}, {'r', 0, 0.10, false, false}, {'p', 0, 0.25, true, false}}},
        {"too slow, then a pair",
         {{'p', 0, 0.0, false, false}, {'r', 0, 0.10, false, false}, {'p', 0, 0.30, false, false},
          {'r', 0, 0.35, false, false}, {'p', 0, 0.50, true, false}}},
        {"cancelled first tap",
         {{'p', 0, 0.0, false, false}, {'r', 0, 0.05, false, true}, {'p', 0, 0.15, false, false}}},
        {"second finger while held", {{'p', 0, 0.0, false, false}, {'p', 1, 0.1, false, false}}},
        {"a third tap starts a new pair",
         {{'p', 0, 0.0, false, false}, {'r', 0, 0.05, false, false}, {'p', 0, 0.1, true, false},
          {'r', 0, 0.15, false, false}, {'p', 0, 0.2, false, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PedalTaps taps;
        for (const Event& e : c.events) {
            if (e.what == 'p') EXPECT_EQ(taps.press("gas", e.id, e.t), e.doubled) << e.t;
            else taps.release(e.id, e.canceled);
        }
    }
    PedalTaps taps;
    EXPECT_FALSE(taps.press("horn", 0, 0.0));
    EXPECT_FALSE(taps.held("horn"));
}
