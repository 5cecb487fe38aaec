// GlContext: an OpenGL ES 3.0 context the GL backend draws with, either a window's (SDL) or an
// off-screen one (EGL surfaceless; the backend then renders only into its own framebuffers).
#pragma once

#include <string>

namespace velkstra {

class GlContext {
public:
    virtual ~GlContext() = default;
    virtual bool make_current() = 0;
    // Presents the default framebuffer; nothing off-screen.
    virtual void swap_buffers() = 0;
    virtual bool offscreen() const = 0;
    // Size of the default framebuffer in pixels (0 × 0 off-screen).
    virtual int drawable_width() const = 0;
    virtual int drawable_height() const = 0;
    // "x11", "wayland", "offscreen", "egl-surfaceless", ...
    virtual std::string driver_name() const = 0;
};

}  // namespace velkstra
