/*
 * Turns the options into a backend, or into a result whose renderer is null. Window mode has two
 * steps that can fail, opening the window and making the GL renderer on it, and either failure
 * leads to the same off-screen path that headless mode takes. Callers learn the outcome from ok(),
 * since a reason may accompany a working fallback.
 */
#include "engine/render/renderer_factory.hpp"

#include <cstdlib>

#include "engine/os/headless_gl_context.hpp"
#include "engine/os/window.hpp"
#include "engine/render/gl/gl_renderer.hpp"
#include "engine/render/null_renderer.hpp"

namespace velkstra {
namespace {

RendererResult headless(const RendererOptions& options) {
    RendererResult result;
    std::string reason;
    // Read by the software rasterizer when the context first loads it.
    if (options.few_frames) ::setenv("GALLIVM_PERF", "nopt", 0);
    auto context = HeadlessGlContext::create(&reason);
    if (!context) {
        result.reason = reason;
        return result;
    }
    // The context now belongs to create, which reports failure by a null renderer and its text in
    // `reason`.
    result.renderer = gl::GlRenderer::create(std::move(context), options.width, options.height, &reason);
    if (!result.renderer) result.reason = reason;
    return result;
}

}  // namespace

RendererResult create_renderer(const RendererOptions& options) {
    switch (options.mode) {
        case RenderMode::Null: {
            RendererResult r;
            auto null = std::make_unique<NullRenderer>(options.width, options.height, options.idle);
            // Set through the concrete type, before the pointer becomes a plain Renderer, which
            // has no such setter.
            null->set_canvas_unread(options.canvas_unread);
            r.renderer = std::move(null);
            return r;
        }
        case RenderMode::Headless:
            return headless(options);
        case RenderMode::Window: {
            std::string reason;
            WindowOptions w;
            w.title = options.title;
            w.width = options.width;
            w.height = options.height;
            w.fullscreen = options.fullscreen;
            w.vsync = options.vsync;
            auto window = Window::open(w, &reason);
            if (window) {
                RendererResult r;
                r.renderer = gl::GlRenderer::create(std::move(window), options.width, options.height, &reason);
                if (r.renderer) return r;
            }
            RendererResult fallback = headless(options);
            // The window's reason replaces any that headless gave.
            fallback.reason = reason;
            return fallback;
        }
    }
    // Reached only when mode holds none of the three enumerators: null renderer, empty reason.
    return {};
}

}  // namespace velkstra
