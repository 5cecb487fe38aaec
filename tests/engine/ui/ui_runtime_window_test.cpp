// The UI runtime on a real window (run under a virtual X server by ctest; skipped without a
// display, where the virtual X run is the one that counts): the window's own event queue reaches
// the controls, and resizing the window moves the layout and the frame to the new drawable size.
#include <gtest/gtest.h>

#include <algorithm>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/loop_wake.hpp"
#include "engine/os/window.hpp"
#include "engine/render/renderer_factory.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/ui_root.hpp"
#include "engine/ui/ui_runtime.hpp"
#include "sdl_mouse_event.hpp"
#include "support/gl_test.hpp"

using namespace velkstra;

namespace {

bool has_display() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

void push_mouse(Uint32 type, int x, int y) {
    SDL_Event e = velkstra::test_support::sdl_mouse_event(type, x, y);
    SDL_PushEvent(&e);
}

// A 640 × 360 window without vsync; `made.ok()` and a window, or the reason there is none.
RendererResult open_window() {
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    RendererOptions options;
    options.mode = RenderMode::Window;
    options.width = 640;
    options.height = 360;
    options.vsync = false;
    return create_renderer(options);
}

}  // namespace

TEST(UiRuntimeWindow, WindowEventsPressAButtonAndAResizeRelaysTheScreen) {
    if (!has_display()) GTEST_SKIP() << "no display";
    RendererResult made = open_window();
    if (!made.ok() || !made.renderer->window()) VELKSTRA_GL_UNAVAILABLE("no window on display: " + made.reason);
    Renderer& renderer = *made.renderer;
    Window* window = renderer.window();

    SceneTree tree;
    UiRuntime& runtime = attach_ui(tree, renderer);
    tree.set_input_poller([window] { window->poll_events(); });
    Node* scene = tree.set_current_scene_now(std::make_unique<Node>("Scene"));
    auto* go = scene->emplace_child<Button>("Go", "Go");
    go->set_anchors(0.5f, 0.5f, 0.5f, 0.5f);
    go->set_offsets(-60, -30, 60, 30);
    int presses = 0;
    go->pressed.connect(go, [&] { ++presses; });
    tree.iteration(1.0 / 60.0);
    const Vector2 pixels(window->drawable_width(), window->drawable_height());
    EXPECT_EQ(runtime.viewport_size(), pixels);
    EXPECT_EQ(runtime.pointer_scale(), Vector2(pixels.x / window->point_width(), pixels.y / window->point_height()));

    // Mouse positions are in points; the runtime turns them into the pixels the layout uses.
    const int cx = window->point_width() / 2, cy = window->point_height() / 2;
    push_mouse(SDL_MOUSEMOTION, cx, cy);
    push_mouse(SDL_MOUSEBUTTONDOWN, cx, cy);
    push_mouse(SDL_MOUSEBUTTONUP, cx, cy);
    tree.iteration(1.0 / 60.0);
    EXPECT_EQ(presses, 1);

    SDL_Window* sdl_window = SDL_GL_GetCurrentWindow();
    ASSERT_NE(sdl_window, nullptr);
    SDL_SetWindowSize(sdl_window, 800, 450);
    // The X server answers in its own time: a bounded wait for the new size to arrive.
    const std::uint64_t deadline = clock::monotonic_usec() + 3'000'000;
    while (window->drawable_width() != 800 * runtime.pointer_scale().x && clock::monotonic_usec() < deadline)
        tree.iteration(1.0 / 60.0);
    tree.iteration(1.0 / 60.0);
    const Vector2 resized(window->drawable_width(), window->drawable_height());
    ASSERT_NE(resized, pixels) << "the window did not change size";
    EXPECT_EQ(runtime.viewport_size(), resized);
    // A window lower than the minimum logical height lays out at that height, drawn smaller.
    const Vector2 points(window->point_width(), window->point_height());
    const Vector2 logical = resized / UiRuntime::content_scale_for(resized, points);
    EXPECT_FLOAT_EQ(logical.y, std::max(points.y, UiRuntime::MIN_LOGICAL_HEIGHT));
    EXPECT_EQ(tree.service<UiRoot>().viewport_size(), logical);
    EXPECT_EQ(go->global_rect().position, logical * 0.5f - Vector2(60, 30)) << "the button re-centred";
    const auto frame = renderer.capture_frame();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->width(), static_cast<int>(resized.x));
    EXPECT_EQ(frame->height(), static_cast<int>(resized.y));
}

// F11 and Alt+Enter toggle the window's full screen, as on any desktop program, and tell who
// keeps the setting; the keys never reach the game's controls as presses.
TEST(UiRuntimeWindow, FullScreenKeysToggleTheWindow) {
    if (!has_display()) GTEST_SKIP() << "no display";
    RendererResult made = open_window();
    if (!made.ok() || !made.renderer->window()) VELKSTRA_GL_UNAVAILABLE("no window on display: " + made.reason);
    Window* window = made.renderer->window();
    SceneTree tree;
    UiRuntime& runtime = attach_ui(tree, *made.renderer);
    tree.set_input_poller([window] { window->poll_events(); });
    tree.set_current_scene_now(std::make_unique<Node>("Scene"));
    std::vector<bool> told;
    runtime.fullscreen_changed.connect([&](bool on) { told.push_back(on); });
    ASSERT_TRUE(runtime.has_window());
    EXPECT_FALSE(runtime.fullscreen());
    const auto press = [](SDL_Keycode key, Uint16 mod) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    };
    press(SDLK_F11, KMOD_NONE);
    tree.iteration(1.0 / 60.0);
    EXPECT_TRUE(runtime.fullscreen());
    // The frame is the window's real size: under a virtual X server without a window manager the
    // window stays 640 × 360 whatever SDL reports, with one it fills the screen.
    for (int i = 0; i < 5; ++i) tree.iteration(1.0 / 60.0);
    const FrameSizes sizes = window->frame_sizes();
    const Vector2 laid = tree.service<UiRoot>().viewport_size() * tree.service<UiRoot>().content_scale;
    EXPECT_NEAR(laid.x, static_cast<float>(sizes.pixels.width), 1.0f);
    EXPECT_NEAR(laid.y, static_cast<float>(sizes.pixels.height), 1.0f);
    SDL_DisplayMode screen{};
    SDL_GetDesktopDisplayMode(0, &screen);
    const bool kept = sizes.pixels.width == 640 && sizes.pixels.height == 360;
    const bool filled = sizes.pixels.width == screen.w && sizes.pixels.height == screen.h;
    EXPECT_TRUE(kept || filled) << sizes.pixels.width << " x " << sizes.pixels.height;
    press(SDLK_RETURN, KMOD_LALT);
    tree.iteration(1.0 / 60.0);
    EXPECT_FALSE(runtime.fullscreen());
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    runtime.set_fullscreen(false);
    EXPECT_EQ(told.size(), 2u) << "no change, nothing told";
}

// A window whose screen does not change is not drawn again: the first frame is, the same frame
// after it is held, a change or the window's own events draw again.
TEST(UiRuntimeWindow, AnUnchangedScreenIsNotDrawnAgain) {
    if (!has_display()) GTEST_SKIP() << "no display";
    RendererResult made = open_window();
    if (!made.ok() || !made.renderer->window()) VELKSTRA_GL_UNAVAILABLE("no window on display: " + made.reason);
    Renderer& renderer = *made.renderer;
    Window* window = renderer.window();
    SceneTree tree;
    UiRuntime& runtime = attach_ui(tree, renderer);
    tree.set_input_poller([window] { window->poll_events(); });
    Node* scene = tree.set_current_scene_now(std::make_unique<Node>("Scene"));
    auto* screen = scene->emplace_child<ColorRect>("Screen", Color(0.2f, 0.3f, 0.4f, 1.0f));
    screen->set_anchors_preset(LayoutPreset::FullRect);
    screen->covers_view = true;
    for (int i = 0; i < 3; ++i) tree.iteration(1.0 / 60.0);
    const auto drawn = renderer.counters().frames;
    for (int i = 0; i < 5; ++i) tree.iteration(1.0 / 60.0);
    EXPECT_EQ(renderer.counters().frames, drawn) << "nothing changed: nothing drawn";
    EXPECT_TRUE(runtime.frame_held());
    screen->color = Color(0.9f, 0.3f, 0.4f, 1.0f);
    tree.iteration(1.0 / 60.0);
    EXPECT_EQ(renderer.counters().frames, drawn + 1) << "a change is drawn";
    EXPECT_FALSE(runtime.frame_held());
    tree.iteration(1.0 / 60.0);
    EXPECT_EQ(renderer.counters().frames, drawn + 1);
    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    runtime.handle_event(&exposed);
    tree.iteration(1.0 / 60.0);
    EXPECT_EQ(renderer.counters().frames, drawn + 2) << "an exposed window is drawn again";
    // Without a full cover the 3D view may move behind: every frame is drawn.
    screen->covers_view = false;
    const auto before = renderer.counters().frames;
    for (int i = 0; i < 3; ++i) tree.iteration(1.0 / 60.0);
    EXPECT_EQ(renderer.counters().frames, before + 3);
}

// A window asked larger than the screen opens fitted to the usable area in the request's shape,
// centred there, rather than cut until the player resizes it.
TEST(UiRuntimeWindow, AWindowLargerThanTheScreenOpensFittedAndCentred) {
    if (!has_display()) GTEST_SKIP() << "no display";
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Rect usable{};
    const bool known = SDL_GetDisplayUsableBounds(0, &usable) == 0;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    ASSERT_TRUE(known && usable.w > 0 && usable.h > 0) << "the display tells its usable area";
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    RendererOptions options;
    options.mode = RenderMode::Window;
    // Twice as tall as the screen and as wide as 16:9 asks.
    options.height = usable.h * 2;
    options.width = options.height * 16 / 9;
    options.vsync = false;
    RendererResult made = create_renderer(options);
    if (!made.ok() || !made.renderer->window()) VELKSTRA_GL_UNAVAILABLE("no window on display: " + made.reason);
    Window* window = made.renderer->window();
    const WindowSize fitted = fit_window_size({options.width, options.height}, {usable.w, usable.h});
    EXPECT_EQ(window->point_width(), fitted.width);
    EXPECT_EQ(window->point_height(), fitted.height);
    EXPECT_LE(window->point_width(), usable.w);
    EXPECT_LE(window->point_height(), usable.h);
    int x = 0, y = 0;
    SDL_GetWindowPosition(SDL_GL_GetCurrentWindow(), &x, &y);
    EXPECT_NEAR(x, usable.x + (usable.w - fitted.width) / 2, 1);
    EXPECT_NEAR(y, usable.y + (usable.h - fitted.height) / 2, 1);
    // The frame is drawn at the window's size, not at the request's.
    SceneTree tree;
    attach_ui(tree, *made.renderer);
    tree.set_input_poller([window] { window->poll_events(); });
    tree.set_current_scene_now(std::make_unique<Node>("Scene"));
    tree.iteration(1.0 / 60.0);
    const auto frame = made.renderer->capture_frame();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->width(), window->drawable_width());
    EXPECT_EQ(frame->height(), window->drawable_height());
}

// The idle wait ends as soon as input is there, whether SDL already queued it or it arrives on
// the display connection during the wait, and the next poll hands all of it over at once.
TEST(UiRuntimeWindow, AnIdleWaitEndsOnInputAndHoldsNothingBack) {
    if (!has_display()) GTEST_SKIP() << "no display";
    RendererResult made = open_window();
    if (!made.ok() || !made.renderer->window()) VELKSTRA_GL_UNAVAILABLE("no window on display: " + made.reason);
    Window* window = made.renderer->window();
    std::vector<SDL_Event> seen;
    window->set_event_listener([&seen](const void* e) { seen.push_back(*static_cast<const SDL_Event*>(e)); });
    const auto drain = [&] {
        for (int i = 0; i < 20; ++i) {
            window->poll_events();
            SDL_Delay(10);
        }
        seen.clear();
    };
    const auto waited = [window](double seconds) {
        const std::uint64_t t0 = clock::monotonic_usec();
        window->wait_for_events(seconds);
        return static_cast<double>(clock::monotonic_usec() - t0) / 1e6;
    };
    // Far below the 20 s asked: the wait did not run out.
    constexpr double PROMPT = 5.0;

    drain();
    push_mouse(SDL_MOUSEMOTION, 10, 10);
    EXPECT_LT(waited(20.0), PROMPT) << "an event SDL holds ends the wait";
    window->poll_events();
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const SDL_Event& e) { return e.type == SDL_MOUSEMOTION; }));

    drain();
    // The server answers with a configure event on the connection while the program waits.
    SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 500, 300);
    EXPECT_LT(waited(20.0), PROMPT) << "input on the display connection ends the wait";
    bool resized = false;
    for (int i = 0; i < 50 && !resized; ++i) {
        window->poll_events();
        resized = std::any_of(seen.begin(), seen.end(), [](const SDL_Event& e) {
            return e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED;
        });
        if (!resized) window->wait_for_events(0.1);
    }
    EXPECT_TRUE(resized);
    window->set_event_listener(nullptr);
}

// A held window's wait also ends when another thread has finished work for the loop (a network
// answer), including a signal given before the wait began, which is then spent; and it ends at
// the time a timed change asked for, which holds back no later wait once it has passed.
TEST(UiRuntimeWindow, AnIdleWaitEndsForAnotherThreadAndAtATimedChange) {
    if (!has_display()) GTEST_SKIP() << "no display";
    RendererResult made = open_window();
    if (!made.ok() || !made.renderer->window()) VELKSTRA_GL_UNAVAILABLE("no window on display: " + made.reason);
    Renderer& renderer = *made.renderer;
    Window* window = renderer.window();
    SceneTree tree;
    UiRuntime& runtime = attach_ui(tree, renderer);
    for (int i = 0; i < 20; ++i) {
        window->poll_events();
        SDL_Delay(10);
    }
    loop_wake::clear();
    const auto waited = [&](double seconds) {
        window->poll_events();
        const std::uint64_t t0 = clock::monotonic_usec();
        runtime.wait_for_input(seconds);
        return static_cast<double>(clock::monotonic_usec() - t0) / 1e6;
    };
    constexpr double PROMPT = 5.0;  // far below the 20 s asked

    std::thread answer([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        loop_wake::signal();
    });
    EXPECT_LT(waited(20.0), PROMPT) << "a signal during the wait ends it";
    answer.join();

    loop_wake::signal();
    EXPECT_LT(waited(20.0), PROMPT) << "a signal before the wait ends it";
    EXPECT_GE(waited(0.3), 0.25) << "the signal was spent by the wait it ended";

    runtime.wake_within(0.2);
    runtime.wake_within(0.5);  // a later time does not delay the earlier one
    const double timed = waited(20.0);
    EXPECT_GE(timed, 0.15) << "the wait lasts until the change is due";
    EXPECT_LT(timed, PROMPT) << "and not past it";
    EXPECT_GE(waited(0.3), 0.25) << "a passed time shortens no later wait";
}
