// GlRenderer: the GL ES 3.0 backend. Every view renders into a framebuffer object holding its
// top row first (the main frame's included), so screenshots and SubViewport textures read like
// images; a window gets the main frame blitted onto its own framebuffer and presented.
//
// A view: the sun's shadow map (when the world's first directional light casts shadows), then
// opaque surfaces grouped by program and material, the sky, and transparent surfaces from far
// to near (render priority first). Mesh instances outside the camera's frustum are skipped.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "engine/os/gl_context.hpp"
#include "engine/render/renderer.hpp"

namespace velkstra::gl {

class GlPrograms;
class GlResources;
struct FrameState;

class GlRenderer : public Renderer {
public:
    // Null with a reason when the context is not GL ES 3 capable or the engine's shaders do not
    // build ("no_context", "shaders_missing").
    static std::unique_ptr<GlRenderer> create(std::unique_ptr<GlContext> context, int width, int height,
                                              std::string* reason = nullptr);
    ~GlRenderer() override;

    const char* backend_name() const override { return "gl"; }
    std::string adapter_name() const override { return adapter_; }
    int width() const override { return width_; }
    int height() const override { return height_; }
    void resize(int width, int height) override;
    Window* window() override;
    void draw_frame(Node* root) override;
    std::optional<Image> capture_frame() override;
    void release_unused() override;
    // Textures and meshes with a copy on the GPU now (uploaded images; render targets aside).
    std::size_t gpu_texture_count() const;
    std::size_t gpu_mesh_count() const;
    void wait_idle() override;

    // Side of the square shadow map in texels.
    void set_shadow_map_size(int size);

private:
    GlRenderer() = default;
    struct Impl;
    std::unique_ptr<GlContext> context_;
    std::unique_ptr<Impl> impl_;
    // Frees the GPU copies of gone resources, and hands freed memory back to the system.
    void release_gone();
    int width_ = 1280;
    int height_ = 720;
    bool frame_ready_ = false;
    std::string adapter_;
};

}  // namespace velkstra::gl
