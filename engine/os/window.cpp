/*
 * Opens an SDL window with a GL ES context, pumps its events, sleeps between frames and works out
 * the size to draw at. SDL's reported sizes are checked against the surface GL draws into; that
 * answer is cached in the window, and events or a full screen change make it stale. The surface is
 * found through the current context, so make_current matters before sizes are asked. A loop calls
 * poll_events to drain the queue, then may call wait_for_events, which only watches for the next
 * input.
 */
#include "engine/os/window.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <epoxy/egl.h>
#include <epoxy/glx.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "engine/core/loop_wake.hpp"

namespace velkstra {
namespace {

// The steady clock never jumps when the system time is set, so the recheck and watch deadlines
// hold.
double now_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void set_reason(std::string* reason, const char* word) {
    if (reason) *reason = word;
}

}  // namespace

WindowSize fit_window_size(WindowSize requested, WindowSize usable) {
    // A side of zero or less would break the division below, so such input is returned untouched.
    if (usable.width <= 0 || usable.height <= 0 || requested.width <= 0 || requested.height <= 0) return requested;
    if (requested.width <= usable.width && requested.height <= usable.height) return requested;
    // The tighter side takes the usable length; the other keeps the request's shape, rounded down
    // so that it still fits.
    const long long rw = requested.width, rh = requested.height, uw = usable.width, uh = usable.height;
    WindowSize out;
    // Cross-multiplied form of uw/rw <= uh/rh, in long long so that the products don't overflow
    // int. A request of 1280 × 720 on 1000 × 700 compares 720000 with 896000: the width is
    // tighter, giving 1000 × 562 (562.5 rounded down).
    if (uw * rh <= uh * rw) {
        out.width = usable.width;
        out.height = static_cast<int>(uw * rh / rw);
    } else {
        out.height = usable.height;
        out.width = static_cast<int>(uh * rw / rh);
    }
    // A very flat request can round down to nothing: 1000 × 1 into 500 × 500 gives a height of 0,
    // raised here to 1.
    out.width = std::max(out.width, 1);
    out.height = std::max(out.height, 1);
    return out;
}

std::unique_ptr<Window> Window::open(const WindowOptions& options, std::string* reason) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        set_reason(reason, "video_init_failed");
        return nullptr;
    }
    // With no display SDL quietly picks its off-screen driver, which has no GL for us.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        set_reason(reason, "no_display");
        return nullptr;
    }
    // These attributes must be set before the window is created, because SDL chooses the window's
    // pixel format from them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // A window larger than the screen would open cut until the player resized it.
    WindowSize size{options.width, options.height};
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        size = fit_window_size(size, {usable.w, usable.h});
        // The usable area may not start at the origin. An area of 1920 × 1040 at (0, 40) puts a
        // 1280 × 720 window at (320, 200).
        x = usable.x + (usable.w - size.width) / 2;
        y = usable.y + (usable.h - size.height) / 2;
    }
    SDL_Window* window = SDL_CreateWindow(options.title.c_str(), x, y, size.width, size.height, flags);
    if (!window) {
        set_reason(reason, "window_failed");
        return nullptr;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        SDL_DestroyWindow(window);
        set_reason(reason, "context_failed");
        return nullptr;
    }
    // The swap interval belongs to the current context, which SDL_GL_CreateContext has just made
    // current.
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
    std::unique_ptr<Window> out(new Window());
    out->window_ = window;
    out->context_ = context;
    return out;
}

Window::~Window() {
    // The context goes before the window it was created for.
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Window::make_current() {
    return SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), static_cast<SDL_GLContext>(context_)) == 0;
}

void Window::swap_buffers() { SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_)); }

FrameSizes reconcile_frame_sizes(WindowSize sdl_pixels, WindowSize sdl_points, WindowSize surface) {
    const FrameSizes sdl{sdl_pixels, sdl_points};
    if (surface.width <= 0 || surface.height <= 0 || surface == sdl_pixels) return sdl;
    // Points start equal to pixels, a density of one, and stay so when one of SDL's sizes is not
    // positive and no ratio can be taken.
    FrameSizes real{surface, surface};
    if (sdl_pixels.width > 0 && sdl_pixels.height > 0 && sdl_points.width > 0 && sdl_points.height > 0) {
        // Example: SDL says 3840 × 2160 pixels and 1920 × 1080 points, the surface is 1280 × 720;
        // the points become 640 × 360.
        real.points.width = std::max(1, static_cast<int>(static_cast<long long>(surface.width) * sdl_points.width / sdl_pixels.width));
        real.points.height = std::max(1, static_cast<int>(static_cast<long long>(surface.height) * sdl_points.height / sdl_pixels.height));
    }
    return real;
}

WindowSize Window::surface_size() const {
    // Both lookups concern the context current on the calling thread. EGL is tried first, and a
    // zero size from here makes reconcile_frame_sizes keep SDL's figures.
    EGLDisplay display = eglGetCurrentDisplay();
    EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
    if (display != EGL_NO_DISPLAY && surface != EGL_NO_SURFACE) {
        EGLint w = 0, h = 0;
        if (eglQuerySurface(display, surface, EGL_WIDTH, &w) && eglQuerySurface(display, surface, EGL_HEIGHT, &h)) return {w, h};
        return {};
    }
    // SDL drives GLX on X11 when the server offers ES contexts there: the drawable's size comes
    // from the X server.
    SDL_SysWMinfo info;
    // SDL reads the version field to know which layout of the struct the caller was built with, so
    // it must be filled in before the query.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window_), &info) || info.subsystem != SDL_SYSWM_X11) return {};
    Display* x = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (!x || !drawable) return {};
    unsigned int w = 0, h = 0;
    glXQueryDrawable(x, drawable, GLX_WIDTH, &w);
    glXQueryDrawable(x, drawable, GLX_HEIGHT, &h);
    return {static_cast<int>(w), static_cast<int>(h)};
}

FrameSizes Window::frame_sizes() const {
    WindowSize pixels, points;
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &pixels.width, &pixels.height);
    SDL_GetWindowSize(static_cast<SDL_Window*>(window_), &points.width, &points.height);
    const FrameSizes reported{pixels, points};
    const double now = now_seconds();
    // SDL's own sizes are read on every call, so a change in them is noticed at once; only the
    // surface query is spared.
    if (!surface_known_ || reported != surface_reported_ || now < surface_watch_until_ ||
        now - surface_asked_at_ >= SURFACE_RECHECK_SECONDS) {
        surface_ = surface_size();
        surface_reported_ = reported;
        surface_asked_at_ = now;
        surface_known_ = true;
    }
    return reconcile_frame_sizes(pixels, points, surface_);
}

// Each of these four runs frame_sizes and may refresh the cache, so a width and height taken by
// separate calls can come from different answers. Call frame_sizes once when they must match.
int Window::drawable_width() const { return frame_sizes().pixels.width; }
int Window::drawable_height() const { return frame_sizes().pixels.height; }
int Window::point_width() const { return frame_sizes().points.width; }
int Window::point_height() const { return frame_sizes().points.height; }

std::string Window::driver_name() const {
    const char* d = SDL_GetCurrentVideoDriver();
    return d ? d : "";
}

bool Window::poll_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // Nothing here lowers the flag again: after one quit event each later call returns false,
        // though events are still drained.
        if (event.type == SDL_QUIT) close_requested_ = true;
        // Moved, shown, resized: the surface is asked again at the next frame.
        if (event.type == SDL_WINDOWEVENT) surface_known_ = false;
        // The listener sees the quit and window events too. The pointer is to a local that the
        // next event overwrites, so it must not be kept after the call.
        if (listener_) listener_(&event);
    }
    return !close_requested_;
}

void Window::wait_for_events(double seconds) {
    // Written as a negation so that NaN returns as well as zero and negative times.
    if (!(seconds > 0.0)) return;
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
    if (!x_display_known_) {
        // Marked before the lookup, so a failed one is not repeated and the window counts as
        // having no X connection.
        x_display_known_ = true;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window_), &info) && info.subsystem == SDL_SYSWM_X11)
            x_display_ = info.info.x11.display;
    }
    auto* x = static_cast<Display*>(x_display_);
    // Events Xlib read while drawing wait in its queue, not on the connection.
    if (x && XEventsQueued(x, QueuedAlready) > 0) return;
    // The display connection and the loop's wake-up (work another thread finished), whichever
    // comes first; a signal given before this wait ends it at once.
    pollfd fds[2] = {{loop_wake::descriptor(), POLLIN, 0}, {x ? ConnectionNumber(x) : -1, POLLIN, 0}};
    // Splits the time into whole seconds and nanoseconds: 1.5 becomes 1 and 500000000.
    const auto ns = static_cast<long long>(seconds * 1e9);
    const timespec timeout{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    if (fds[0].fd < 0 && fds[1].fd < 0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        return;
    }
    // An entry with a negative descriptor is ignored and gets zero revents, so either source works
    // without the other.
    ppoll(fds, 2, &timeout, nullptr);
    // The wake-up is consumed here; poll reports a state, so a signal left standing would end the
    // next wait immediately.
    if (fds[0].revents & POLLIN) loop_wake::clear();
}

void Window::set_title(const std::string& title) { SDL_SetWindowTitle(static_cast<SDL_Window*>(window_), title.c_str()); }

void Window::set_fullscreen(bool fullscreen) {
    SDL_SetWindowFullscreen(static_cast<SDL_Window*>(window_), fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    surface_known_ = false;
    // The system may apply the change some frames later, so each frame_sizes call queries the
    // surface during the next second.
    surface_watch_until_ = now_seconds() + 1.0;
}

bool Window::fullscreen() const {
    // The desktop mode's value holds more than one bit, including the plain full screen bit, so
    // the whole mask is compared rather than tested for non-zero.
    return (SDL_GetWindowFlags(static_cast<SDL_Window*>(window_)) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

}  // namespace velkstra
