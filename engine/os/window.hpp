// Window: the game's SDL2 window with its OpenGL ES 3.0 context (landscape, resizable on desktop,
// fullscreen on request). It opens centred in the display's usable area, fitted to it when the
// requested size is larger. It polls the system's events; the input module listens through
// `set_event_listener` (each call passes one `const SDL_Event*`, kept opaque here so engine
// headers stay free of SDL).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/os/gl_context.hpp"

namespace velkstra {

struct WindowOptions {
    std::string title = "Velkstra";
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool resizable = true;
    bool vsync = true;
};

struct WindowSize {
    int width = 0;
    int height = 0;
    bool operator==(const WindowSize&) const = default;
};

// The size a window asking for `requested` opens at on a display whose usable area (without the
// task bars) is `usable`: the request where it fits, else the largest size of the request's shape
// that fits, never under one point. An unknown usable area (not positive) leaves the request as is.
WindowSize fit_window_size(WindowSize requested, WindowSize usable);

// The sizes a frame is laid out and drawn at, from what SDL reports (its drawable size in pixels
// and window size in points) and the size of the surface GL really draws into (zero when it
// cannot be asked). SDL's sizes are taken unless the surface disagrees: without a window manager
// a fullscreen request leaves the window as it was while SDL reports the screen's size. Then the
// surface's size is the drawable size, and the points follow it at SDL's density.
struct FrameSizes {
    WindowSize pixels, points;
    bool operator==(const FrameSizes&) const = default;
};
FrameSizes reconcile_frame_sizes(WindowSize sdl_pixels, WindowSize sdl_points, WindowSize surface);

class Window : public GlContext {
public:
    // Null with the reason ("video_init_failed", "no_display", "window_failed",
    // "context_failed"). A machine without a display is refused rather than given SDL's silent
    // off-screen driver, so the caller can pick the headless context instead.
    static std::unique_ptr<Window> open(const WindowOptions& options, std::string* reason = nullptr);
    ~Window() override;

    bool make_current() override;
    void swap_buffers() override;
    bool offscreen() const override { return false; }
    int drawable_width() const override;
    int drawable_height() const override;
    std::string driver_name() const override;
    // The window's size in screen points, the unit of mouse positions; on a high-density screen
    // the drawable size in pixels is larger.
    int point_width() const;
    int point_height() const;

    // Handles pending events; false once the user asked to close the window.
    bool poll_events();
    // Returns after `seconds`, or sooner once input is waiting: events SDL or the display
    // connection already hold, or bytes arriving on that connection. Nothing is read, so the
    // next poll_events gets every event at once (SDL's own timed wait holds a batch back).
    void wait_for_events(double seconds);
    bool close_requested() const { return close_requested_; }
    void set_event_listener(std::function<void(const void* sdl_event)> listener) { listener_ = std::move(listener); }
    void set_title(const std::string& title);
    void set_fullscreen(bool fullscreen);
    bool fullscreen() const;
    // Both sizes as reconcile_frame_sizes gives them (drawable_* and point_* read these). The
    // surface's size is a round trip to the display server, so it is asked again only when SDL's
    // sizes change, after a window event, for a second after a full screen request, and at least
    // every SURFACE_RECHECK_SECONDS; in between the last answer stands.
    FrameSizes frame_sizes() const;
    static constexpr double SURFACE_RECHECK_SECONDS = 0.5;

private:
    Window() = default;
    // The current GL surface's size as the windowing system has it, or zero.
    WindowSize surface_size() const;
    void* window_ = nullptr;
    void* context_ = nullptr;
    bool close_requested_ = false;
    // The last surface size asked, with SDL's sizes then and when (steady clock, seconds).
    mutable WindowSize surface_;
    mutable FrameSizes surface_reported_;
    mutable double surface_asked_at_ = 0.0;
    mutable bool surface_known_ = false;
    // Until then each frame asks the surface (a full screen request the system carries out late).
    double surface_watch_until_ = 0.0;
    std::function<void(const void*)> listener_;
    // The X display connection SDL drives the window on, if any (looked up on first wait).
    mutable void* x_display_ = nullptr;
    mutable bool x_display_known_ = false;
};

}  // namespace velkstra
