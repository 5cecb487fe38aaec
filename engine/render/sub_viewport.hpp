// SubViewport: renders a 3D view into a texture (garage previews, rear views). The camera is the
// current (else first) Camera3D below it. With `own_world` the view shows only the nodes below
// the viewport, with its own WorldEnvironment; without it the view shows the main world (and the
// nodes below it are part of that world, as in any other branch).
//
// `texture()` can be used by any material or canvas draw; the backend binds its render target.
// With a transparent background the texture keeps alpha 0 where nothing was drawn. The texture
// reports the viewport's width and height as its size (always the current ones), so pictures that
// keep the aspect frame it as drawn; once the viewport is gone it keeps its last size.
#pragma once

#include "engine/core/node.hpp"
#include "engine/math/vector2.hpp"
#include "engine/render/texture.hpp"

namespace velkstra {

class SubViewport : public Node {
public:
    enum class UpdateMode { Disabled, Once, WhenVisible, Always };

    explicit SubViewport(std::string name = "SubViewport");
    ~SubViewport() override;

    int width = 512;
    int height = 512;
    bool transparent_bg = false;
    bool own_world = false;
    // Multisample anti-aliasing: 0 (off), 2 or 4 samples per pixel (capped by the GPU).
    int msaa = 0;
    UpdateMode update_mode = UpdateMode::WhenVisible;

    const TextureRef& texture() const { return texture_; }
    // Asks for one more render (update mode Once falls back to Disabled after it).
    void request_update() { update_mode = UpdateMode::Once; }
    // The backend calls this after rendering the viewport.
    void rendered();
    std::uint64_t render_count() const { return render_count_; }

private:
    class TargetTexture;
    std::shared_ptr<TargetTexture> target_;
    TextureRef texture_;
    std::uint64_t render_count_ = 0;
};

}  // namespace velkstra
