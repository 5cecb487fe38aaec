// Defences fired by pedal double taps: which tap runs make a request, and what a request does with
// the truck's gauge (queued, hinted, or stopped before it leaves the device).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/fugitif_view/defense_taps.hpp"

namespace velkstra::game {
namespace {

using defense_taps::Tap;

// A press carries its pedal's name, the finger's id and its time in seconds.
Tap down(std::string_view pedal, int id, double t) { return Tap{pedal, id, t, true, false}; }
// A release has no pedal name, so only the id can tie it to its press. `canceled` marks a touch
// that was taken away, which must not count as a first tap.
Tap up(int id, double t, bool canceled = false) { return Tap{"", id, t, false, canceled}; }

// Gaps run from press to press: 2.0 to 2.28 still pairs, 1.0 to 1.30 does not, so the limit lies
// between 0.28 and 0.30 s. A pair uses up both its taps: with presses at 1.0, 1.1, 1.2 and 1.3,
// the first two make one boost and the last two another.
TEST(FugitifDefenseTaps, DoubleTapsBecomeRequests) {
    using Taps = std::vector<Tap>;
    using Requests = std::vector<std::string>;
    struct Case {
        const char* name;
        Taps taps;
        Requests expected;
    };
    const Case cases[] = {
        {"gas taps 0.25 s apart: boost", {down("gas", 0, 1.0), up(0, 1.1), down("gas", 0, 1.25)}, {"boost"}},
        {"brake taps 0.25 s apart: brake", {down("brake", 3, 1.0), up(3, 1.1), down("brake", 3, 1.25)}, {"brake"}},
        {"0.28 s is still a double tap", {down("gas", 0, 2.0), up(0, 2.1), down("gas", 0, 2.28)}, {"boost"}},
        {"0.30 s apart: nothing", {down("gas", 0, 1.0), up(0, 1.1), down("gas", 0, 1.30)}, {}},
        {"three quick taps: one request",
         {down("gas", 0, 1.0), up(0, 1.05), down("gas", 0, 1.1), up(0, 1.15), down("gas", 0, 1.2)},
         {"boost"}},
        {"the third tap starts a new pair",
         {down("gas", 0, 1.0), up(0, 1.05), down("gas", 0, 1.1), up(0, 1.15), down("gas", 0, 1.2), up(0, 1.25),
          down("gas", 0, 1.3)},
         {"boost", "boost"}},
        {"a cancelled first tap never counts",
         {down("brake", 0, 1.0), up(0, 1.05, true), down("brake", 0, 1.1)},
         {}},
        {"the first tap must be released",
         {down("brake", 0, 1.0), down("brake", 1, 1.1)},
         {}},
        {"gas then brake: different pedals",
         {down("gas", 0, 1.0), up(0, 1.05), down("brake", 1, 1.1)},
         {}},
        {"two fingers, same pedal, one after the other",
         {down("brake", 0, 1.0), up(0, 1.05), down("brake", 1, 1.2)},
         {"brake"}},
        {"steering pads never double-tap", {down("left", 0, 1.0), up(0, 1.05), down("left", 0, 1.1)}, {}},
        {"a clock going back is not a double tap", {down("gas", 0, 2.0), up(0, 2.05), down("gas", 0, 1.9)}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole list is compared, so an extra request fails the case as much as a missing one.
        EXPECT_EQ(defense_taps::requests(c.taps), c.expected);
    }
}

TEST(FugitifDefenseTaps, TheGaugeDecidesWhetherARequestIsQueued) {
    using defense_taps::Hint;
    struct Case {
        const char* name;
        const char* action;
        // `boost_supported` matters only without authority: the row with authority leaves it false
        // and still gets BoostUsed, not Unsupported.
        bool authority, boost_supported, boost_used;
        double energy;
        // Queueing and hinting are separate answers: a brake short of energy is queued with a
        // hint, while an unknown action is refused without one.
        bool queue;
        Hint hint;
        // Seconds until the gauge can pay. A brake costs 40, so at 30 it lacks 10, and a wait of
        // 1.0 means 10 units refill per second.
        double wait;
    };
    const Case cases[] = {
        {"ready brake", "brake", true, false, false, 100.0, true, Hint::None, 0.0},
        {"brake short of energy: queued with its wait", "brake", true, false, false, 30.0, true, Hint::Waiting, 1.0},
        {"boost already used", "boost", true, false, true, 100.0, false, Hint::BoostUsed, 0.0},
        {"guest whose host takes no boost", "boost", false, false, false, 100.0, false, Hint::Unsupported, 0.0},
        {"guest whose host takes boosts", "boost", false, true, false, 100.0, true, Hint::None, 0.0},
        {"guest brake needs no boost support", "brake", false, false, false, 100.0, true, Hint::None, 0.0},
        {"unknown action", "shield", true, false, false, 100.0, false, Hint::None, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new gauge for each row, so no spent boost or energy carries over; fields not set below
        // keep their defaults.
        Resources gauge;
        gauge.energy = c.energy;
        gauge.boost_supported = c.boost_supported;
        gauge.boost_used = c.boost_used;
        const auto d = defense_taps::decide(c.action, gauge, c.authority);
        EXPECT_EQ(d.queue, c.queue);
        EXPECT_EQ(d.hint, c.hint);
        EXPECT_NEAR(d.wait, c.wait, 1e-9);
    }
}

}  // namespace
}  // namespace velkstra::game
