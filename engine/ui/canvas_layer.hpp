// CanvasLayer: a drawing layer with a layer number. The UI root draws layers in ascending layer
// order (tree order among equal numbers), each into its own CanvasDrawList, and routes pointer
// input from the highest layer down. Controls directly under a layer are placed by their anchors
// in the layer's canvas size; a layer nested under a control is still independent of it (its
// own transform, its own visibility), which is how pop-ups and overlays sit above everything.
//
// A layer may carry a design frame: its controls then lay out in the design size and the layer's
// transform scales that frame into the window (see design_frame.hpp).
#pragma once

#include <optional>

#include "engine/core/node.hpp"
#include "engine/math/rect2.hpp"
#include "engine/ui/design_frame.hpp"

namespace velkstra {

class CanvasLayer : public Node {
public:
    explicit CanvasLayer(std::string name = "CanvasLayer", int layer = 1) : Node(std::move(name)), layer(layer) {}

    int layer = 1;
    bool visible = true;
    // Extra transform of the whole layer (window pixels <- layer pixels), before the design fit.
    Transform2D transform;

    void set_design_frame(Vector2 design_size, DesignFitMode mode = DesignFitMode::Letterbox) {
        design_ = DesignFrame{design_size, mode};
    }
    void clear_design_frame() { design_.reset(); }
    const std::optional<DesignFrame>& design_frame() const { return design_; }

    // The window size, set by the UI root before each layout.
    void set_viewport_size(Vector2 size) { viewport_size_ = size; }
    Vector2 viewport_size() const { return viewport_size_; }
    // The size the layer's controls lay out in.
    Vector2 canvas_size() const;
    // Window pixels <- layer canvas pixels.
    Transform2D final_transform() const;

private:
    std::optional<DesignFrame> design_;
    Vector2 viewport_size_;
};

}  // namespace velkstra
