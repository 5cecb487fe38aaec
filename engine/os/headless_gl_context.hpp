// HeadlessGlContext: a GL ES 3.0 context with no display and no surface (Mesa's surfaceless
// EGL platform). Everything is drawn into framebuffer objects.
#pragma once

#include <memory>
#include <string>

#include "engine/os/gl_context.hpp"

namespace velkstra {

class HeadlessGlContext : public GlContext {
public:
    // Null with the reason ("no_egl_platform", "egl_init_failed", "no_gles3_config",
    // "context_failed") when this machine cannot give one.
    static std::unique_ptr<HeadlessGlContext> create(std::string* reason = nullptr);
    ~HeadlessGlContext() override;

    bool make_current() override;
    void swap_buffers() override {}
    bool offscreen() const override { return true; }
    int drawable_width() const override { return 0; }
    int drawable_height() const override { return 0; }
    std::string driver_name() const override { return "egl-surfaceless"; }

private:
    HeadlessGlContext() = default;
    void* display_ = nullptr;
    void* context_ = nullptr;
};

}  // namespace velkstra
