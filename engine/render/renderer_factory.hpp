// create_renderer: the one place that picks a backend.
//   Window   an SDL window with GL ES 3.0 (falls back to Headless when there is no display)
//   Headless GL ES 3.0 through an off-screen EGL context, drawing into framebuffers
//   Null     no GL at all (dedicated server)
#pragma once

#include <memory>
#include <string>

#include "engine/render/renderer.hpp"

namespace velkstra {

enum class RenderMode { Window, Headless, Null };

struct RendererOptions {
    RenderMode mode = RenderMode::Window;
    int width = 1280;
    int height = 720;
    std::string title = "Velkstra";
    bool fullscreen = false;
    bool vsync = true;
    // Null only: a renderer nobody reads (Renderer::idle).
    bool idle = false;
    // Null only: the UI is read for its layout, its draw lists never (Renderer::reads_canvas).
    bool canvas_unread = false;
    // Headless only: the renderer draws a frame or two (a capture). A software rasterizer then
    // compiles its shaders unoptimised: their optimiser costs more than it saves over so few
    // frames (a GPU driver ignores it, and a GALLIVM_PERF of the environment is kept).
    bool few_frames = false;
};

struct RendererResult {
    std::unique_ptr<Renderer> renderer;
    // Why the wanted backend could not be made (empty on success); with a fallback, the
    // renderer is set and `reason` says why the first choice failed.
    std::string reason;
    bool ok() const { return renderer != nullptr; }
};

RendererResult create_renderer(const RendererOptions& options);

}  // namespace velkstra
