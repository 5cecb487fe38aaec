/*
 * Charges LanBudget objects at made-up times and counts what they let through. Time is an argument
 * in seconds, so no test waits.
 */
#include <gtest/gtest.h>

#include "game/lan/lan_budget.hpp"

using namespace velkstra::game;

namespace {
// Each accepted charge adds 1, as bool converts to int.
int accepted_wire(LanBudget& b, int count, std::size_t size, double time, bool authenticated = true) {
    int n = 0;
    for (int i = 0; i < count; ++i) n += b.charge_wire(size, time, authenticated);
    return n;
}
}  // namespace

TEST(LanBudget, PacketBucketRefillsAtItsRate) {
    LanBudget b;
    // The bucket holds 64 packets; 0.1 s after it ran dry, 16 more pass, so it refills at 160 a
    // second.
    EXPECT_EQ(accepted_wire(b, 65, 10, 5.0), 64);
    EXPECT_EQ(accepted_wire(b, 20, 10, 5.1), 16);
}

TEST(LanBudget, WireBytesHoldThreeLargestFrames) {
    LanBudget b;
    EXPECT_EQ(accepted_wire(b, 4, 32774, 1.0), 3);
    EXPECT_FALSE(LanBudget().charge_wire(32775, 0.0, true));
    EXPECT_FALSE(LanBudget().charge_wire(0, 0.0, true));
}

TEST(LanBudget, EightPacketsBeforePairingWhateverTheTime) {
    LanBudget b;
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(b.charge_wire(100, i * 100.0, false));
    EXPECT_FALSE(b.charge_wire(100, 10000.0, false));
    EXPECT_FALSE(LanBudget().charge_wire(1025, 0.0, false));
    EXPECT_TRUE(LanBudget().charge_wire(1024, 0.0, false));
}

// Data may unpack to 64 times its wire size, 100 to 6400, and the bucket holds 8 x 32768 = 262144
// bytes at one instant.
TEST(LanBudget, DecodedSizeIsBoundedByRatioAndBucket) {
    EXPECT_TRUE(LanBudget().charge_decoded(6400, 100, 0.0));
    EXPECT_FALSE(LanBudget().charge_decoded(6401, 100, 0.0));
    EXPECT_TRUE(LanBudget().charge_decoded(64, 1, 0.0));
    EXPECT_FALSE(LanBudget().charge_decoded(65, 0, 0.0));
    EXPECT_FALSE(LanBudget().charge_decoded(32769, 32769, 0.0));
    LanBudget b;
    int n = 0;
    for (int i = 0; i < 9; ++i) n += b.charge_decoded(32768, 32768, 2.0);
    EXPECT_EQ(n, 8);
}
