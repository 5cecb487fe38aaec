/*
 * Checks the one boost a car gets per round: which requests are granted, how the time left runs
 * down, and which boost states are accepted from outside. A grant needs an unused boost,
 * permission and a serial above those already seen in the round; new_round() clears that memory.
 * Snapshots carry the state as a pair of used flag and seconds left.
 */
#include <gtest/gtest.h>

#include "game/vehicles/round_boost.hpp"

using namespace velkstra;
using namespace velkstra::game;

// In the third round serial 3 is refused but still remembered, so 3 fails again even when allowed
// and 4 is granted. The round after that takes 2, although 4 was seen before.
TEST(RoundBoost, FiresOncePerRoundOnAGrowingSerial) {
    // Each row is one request in order; the boost state carries over between rows.
    const struct {
        std::int64_t serial;
        bool allowed;
        bool granted;
        bool new_round_before;
    } script[] = {
        {1, true, true, false},  {1, true, false, false}, {2, true, false, false},  // used
        {1, true, true, true},                                                       // next round
        {3, false, false, true}, {3, true, false, false}, {4, true, true, false},    // refused serial is spent
        {2, true, true, true},   {9, true, false, false}, {5, true, false, false},
    };
    RoundBoost boost;
    for (const auto& r : script) {
        if (r.new_round_before) boost.new_round();
        EXPECT_EQ(boost.request(r.serial, r.allowed), r.granted) << r.serial;
        if (r.granted) { EXPECT_DOUBLE_EQ(boost.remaining, RoundBoost::DURATION); }
    }
}

TEST(RoundBoost, CountsDownAndInterruptKeepsItUsed) {
    RoundBoost boost;
    ASSERT_TRUE(boost.request(1, true));
    boost.step(0.5);
    EXPECT_NEAR(boost.remaining, 0.6, 1e-12);
    boost.step(-3.0);
    EXPECT_NEAR(boost.remaining, 0.6, 1e-12) << "time never runs backwards";
    EXPECT_EQ(boost.snapshot(), Record::array({1, 0.6}));
    // Seconds are rounded to three decimals in the snapshot.
    boost.remaining = 0.4567;
    EXPECT_EQ(boost.snapshot(), Record::array({1, 0.457}));
    boost.interrupt();
    EXPECT_FALSE(boost.active());
    EXPECT_TRUE(boost.used);
    EXPECT_FALSE(boost.request(2, true));
    boost.step(5.0);
    EXPECT_EQ(boost.remaining, 0.0);
}

TEST(RoundBoost, ValidStates) {
    // A list needs exactly `count` pairs of numbers, with a flag of 0 or 1 and a time from 0 to
    // 1.1. An unused boost must have no time left, so [0, 0.5] fails; true does not pass for 1.
    const struct {
        const char* json;
        int count;
        bool valid;
    } cases[] = {
        {"[[1, 1.1]]", 1, true}, {"[[0, 0]]", 1, true},       {"[[0, 0.0], [1, 0.25]]", 2, true},
        {"[[0, 0.5]]", 1, false}, {"[[2, 0]]", 1, false},     {"[[1, 1.2]]", 1, false},
        {"[[1, -0.1]]", 1, false}, {"[[1, 0.5]]", 2, false},  {"[[1, 0.5, 0]]", 1, false},
        {"[[true, 0]]", 1, false}, {"[[1, \"0.5\"]]", 1, false}, {"[1, 0.5]", 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundBoost::valid_states(Record::parse(c.json), c.count), c.valid) << c.json;
    // Non-finite numbers cannot come from JSON text; a decoder may still hand them over.
    Record nan_pair = Record::array({Record::array({1, std::numeric_limits<double>::quiet_NaN()})});
    // Ordered comparisons with NaN are false, so a check that merely looks for values out of range
    // would let it through.
    EXPECT_FALSE(RoundBoost::valid_states(nan_pair, 1));
}

TEST(RoundBoost, AcceptTakesAReceivedPair) {
    RoundBoost boost;
    boost.accept(Record::parse("[1, 0.75]"));
    EXPECT_TRUE(boost.used);
    EXPECT_DOUBLE_EQ(boost.remaining, 0.75);
    boost.accept(Record::parse("[0, 0.0]"));
    EXPECT_FALSE(boost.used);
    EXPECT_FALSE(boost.active());
    boost.accept(Record::parse("[1, 99]"));
    EXPECT_FALSE(boost.active()) << "a pair no sender may send reads as idle";
}

