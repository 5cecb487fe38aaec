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

#include <optional>

#include "engine/core/node.hpp"
#include "engine/math/vector2.hpp"
#include "engine/render/image.hpp"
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

    // Asks for one more render whose pixels the backend copies back (top row first), for a
    // picture that outlives the viewport. A backend that draws nothing copies nothing: after the
    // render, take_read_back() is then empty.
    void request_read_back() {
        read_back_pending_ = true;
        read_back_.reset();
        request_update();
    }
    bool read_back_pending() const { return read_back_pending_; }
    std::optional<Image> take_read_back() {
        std::optional<Image> out = std::move(read_back_);
        read_back_.reset();
        return out;
    }
    // The backend hands the pixels of a render asked for by request_read_back.
    void store_read_back(Image image) { read_back_ = std::move(image); }

private:
    class TargetTexture;
    std::shared_ptr<TargetTexture> target_;
    TextureRef texture_;
    std::uint64_t render_count_ = 0;
    bool read_back_pending_ = false;
    std::optional<Image> read_back_;
};

}  // namespace velkstra
