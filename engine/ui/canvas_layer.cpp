/*
 * Answers a layer's canvas size and its window transform, refitting any design frame to the
 * viewport on each call.
 */
#include "engine/ui/canvas_layer.hpp"

namespace velkstra {

Vector2 CanvasLayer::canvas_size() const {
    if (design_) return design_->fit(viewport_size_).canvas_size;
    return viewport_size_;
}

Transform2D CanvasLayer::final_transform() const {
    if (design_) return transform * design_->fit(viewport_size_).transform();
    return transform;
}

}  // namespace velkstra
