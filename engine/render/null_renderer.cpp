/*
 * Runs a frame's bookkeeping without drawing: it finds the views, sets their cameras' sizes, tells
 * due viewports they were rendered and records the frame's time and geometry count. The result of
 * the tree walk is cached in views_ and only refreshed while its three keys still match.
 */
#include "engine/render/null_renderer.hpp"

#include <algorithm>

#include "engine/core/clock.hpp"
#include "engine/render/camera_3d.hpp"
#include "engine/render/render_scene.hpp"
#include "engine/render/sub_viewport.hpp"

namespace velkstra {

void NullRenderer::resize(int width, int height) {
    // At least 1 on each side, so a camera's width / height ratio cannot divide by zero.
    width_ = std::max(1, width);
    height_ = std::max(1, height);
}

void NullRenderer::draw_frame(Node* root) {
    if (idle_) {
        take_canvas();
        record_frame(0.0, 0, 0, 0);
        return;
    }
    const std::uint64_t start = clock::monotonic_usec();
    const ObjectId root_id = root ? root->instance_id() : ObjectId{};
    const std::uint64_t structure = root ? root->structure_version() : 0;
    // views_ holds raw node pointers, so these keys must be compared before any of them is
    // followed.
    if (!root_id.is_valid() || root_id != views_root_ || structure != views_structure_ ||
        Node3D::visibility_epoch() != views_visibility_) {
        views_ = RenderScene::collect_views(root);
        views_root_ = root_id;
        views_structure_ = structure;
        views_visibility_ = Node3D::visibility_epoch();
    } else {
        // The shape is unchanged, but the current camera or an update mode may have changed since
        // the last frame.
        views_.resolve_views();
    }
    const RenderScene& scene = views_;
    for (const RenderView& view : scene.views) {
        // A view that is not due leaves its camera's viewport_size as it was.
        if (!view.due) continue;
        if (view.camera)
            view.camera->viewport_size = view.viewport ? Vector2(static_cast<float>(view.viewport->width), static_cast<float>(view.viewport->height))
                                                       : Vector2(static_cast<float>(width_), static_cast<float>(height_));
        if (view.viewport) view.viewport->rendered();
    }
    take_canvas();
    record_frame(static_cast<double>(clock::monotonic_usec() - start) / 1000.0, 0, 0, static_cast<int>(scene.instance_count()));
}

}  // namespace velkstra
