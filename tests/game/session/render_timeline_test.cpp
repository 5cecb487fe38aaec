/*
 * Feeds a render timeline with received ticks and frame times, and checks where its cursor ends
 * up. receive() measures the jitter between arrivals and sets the delay from it; advance() then
 * moves the cursor toward the latest tick less that delay. Time is counted at 60 ticks a second.
 */
#include <gtest/gtest.h>

#include "game/session/render_timeline.hpp"

using velkstra::game::RenderTimeline;

TEST(RenderTimeline, FirstReceiptPlacesTheCursorBehind) {
    RenderTimeline t;
    EXPECT_EQ(t.advance(0.016, 0.0), 0.0) << "nothing received yet";
    t.receive(100, 5.0);
    EXPECT_DOUBLE_EQ(t.cursor, 97.0);
    EXPECT_DOUBLE_EQ(t.jitter, 0.0);
    EXPECT_DOUBLE_EQ(t.delay_ticks, 3.0);
    t.receive(100, 6.0);
    t.receive(99, 6.0);
    EXPECT_EQ(t.latest, 100) << "old ticks change nothing";
}

TEST(RenderTimeline, JitterWidensTheDelay) {
    RenderTimeline regular;
    for (int i = 0; i < 30; ++i) regular.receive(2 * i, i / 30.0);
    EXPECT_NEAR(regular.jitter, 0.0, 1e-9);
    EXPECT_DOUBLE_EQ(regular.delay_ticks, 3.0);

    RenderTimeline late;
    late.receive(10, 1.0);
    late.receive(12, 1.1);  // deviation 4
    // In 0.1 s six ticks were due and two came: 4 * 0.15 = 0.6, and the delay is 3 + 2 * 0.6.
    EXPECT_NEAR(late.jitter, 0.6, 1e-9);
    EXPECT_NEAR(late.delay_ticks, 4.2, 1e-9);

    RenderTimeline wild;
    wild.jitter = 0.0;
    wild.receive(10, 1.0);
    wild.receive(12, 10.0);  // deviation far above 12 counts as 12
    EXPECT_NEAR(wild.jitter, 1.8, 1e-9);
    // 3 + 2 * 1.8 would be 6.6; the delay stops at 6.
    EXPECT_DOUBLE_EQ(wild.delay_ticks, 6.0);
}

TEST(RenderTimeline, SpeedIsClampedAndTheCursorNeverPassesLatest) {
    RenderTimeline t;
    t.receive(100, 0.0);
    t.cursor = 87.0;  // 10 ticks behind the desired 97
    const double before = t.cursor;
    t.advance(1.0 / 60.0, 0.0);
    // One tick per frame, at most 15 % faster.
    EXPECT_NEAR(t.cursor - before, 1.15, 1e-9);
    t.cursor = 99.0;  // 2 ahead of the desired tick
    t.advance(1.0 / 60.0, 0.0);
    EXPECT_NEAR(t.cursor, 99.85, 1e-9);
    for (int i = 0; i < 600; ++i) t.advance(1.0 / 60.0, 0.0);
    EXPECT_DOUBLE_EQ(t.cursor, 100.0);
    t.advance(-5.0, 0.0);
    EXPECT_DOUBLE_EQ(t.cursor, 100.0) << "a negative delta leaves it";
    t.receive(200, 1.0);
    // A large jump pulls the cursor to within 12 ticks of the latest.
    EXPECT_GE(t.cursor, 188.0);
}

TEST(RenderTimeline, PausedClockHolds) {
    RenderTimeline t;
    t.receive(100, 0.0);
    const double a = t.advance(0.5, 1.0, true);
    const double b = t.advance(0.5, 2.0, true);
    EXPECT_DOUBLE_EQ(a, 97.0);
    EXPECT_DOUBLE_EQ(a, b);
    t.clear();
    EXPECT_DOUBLE_EQ(t.cursor, -1.0);
    EXPECT_EQ(t.latest, -1);
}
