// The size a window opens at on a display: the request where it fits, else the largest size of the
// request's shape within the display's usable area.
#include <gtest/gtest.h>

#include "engine/os/window.hpp"

using namespace velkstra;

TEST(WindowFit, ALargerRequestShrinksToTheUsableAreaInItsShape) {
    struct Case {
        WindowSize requested, usable, expected;
        const char* why;
    };
    const Case cases[] = {
        {{1280, 720}, {1920, 1040}, {1280, 720}, "fits: kept"},
        {{1280, 720}, {1280, 720}, {1280, 720}, "fits exactly: kept"},
        {{1280, 720}, {844, 390}, {693, 390}, "a phone-sized screen: the height binds"},
        {{1280, 720}, {1024, 768}, {1024, 576}, "a 4:3 screen: the width binds"},
        {{1280, 720}, {1366, 705}, {1253, 705}, "a task bar takes the last pixels of height"},
        {{1280, 720}, {1200, 900}, {1200, 675}, "narrower only"},
        {{1280, 720}, {640, 360}, {640, 360}, "the same shape, half the size"},
        {{720, 1280}, {1280, 720}, {405, 720}, "an upright request keeps its shape"},
        {{1280, 720}, {3, 1}, {1, 1}, "never under one point"},
        {{1280, 720}, {0, 0}, {1280, 720}, "an unknown usable area leaves the request"},
        {{1280, 720}, {-5, 600}, {1280, 720}, "a nonsense usable area leaves the request"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const WindowSize got = fit_window_size(c.requested, c.usable);
        EXPECT_EQ(got.width, c.expected.width);
        EXPECT_EQ(got.height, c.expected.height);
        if (c.usable.width > 0 && c.usable.height > 0) {
            EXPECT_LE(got.width, c.usable.width);
            EXPECT_LE(got.height, c.usable.height);
        }
    }
}

// What a frame is laid out at: SDL's sizes while the GL surface agrees (or cannot be asked), the
// surface's where they differ, its points at SDL's density. The case that matters: full screen
// asked without a window manager, the window kept its 1280 × 720 while SDL says 1920 × 1080.
TEST(WindowFit, TheFrameFollowsTheSurfaceWhereSdlsSizeIsStale) {
    struct Case {
        WindowSize sdl_pixels, sdl_points, surface;
        FrameSizes expected;
        const char* why;
    };
    const Case cases[] = {
        {{1280, 720}, {1280, 720}, {1280, 720}, {{1280, 720}, {1280, 720}}, "all agree"},
        {{1280, 720}, {1280, 720}, {0, 0}, {{1280, 720}, {1280, 720}}, "no surface to ask: SDL's"},
        {{1920, 1080}, {1920, 1080}, {1280, 720}, {{1280, 720}, {1280, 720}}, "full screen refused: the window's own size"},
        {{2560, 1440}, {1280, 720}, {2560, 1440}, {{2560, 1440}, {1280, 720}}, "a dense screen, agreeing"},
        {{3840, 2160}, {1920, 1080}, {2560, 1440}, {{2560, 1440}, {1280, 720}}, "a dense screen, stale: the density kept"},
        {{0, 0}, {0, 0}, {800, 600}, {{800, 600}, {800, 600}}, "SDL knows nothing: the surface for both"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const FrameSizes got = reconcile_frame_sizes(c.sdl_pixels, c.sdl_points, c.surface);
        EXPECT_EQ(got.pixels.width, c.expected.pixels.width);
        EXPECT_EQ(got.pixels.height, c.expected.pixels.height);
        EXPECT_EQ(got.points.width, c.expected.points.width);
        EXPECT_EQ(got.points.height, c.expected.points.height);
    }
}
