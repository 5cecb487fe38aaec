// Design frame: screens are laid out in a fixed design size (e.g. 1280 x 720) and scaled into the
// window keeping the aspect ratio. Letterbox keeps exactly the design size and centres it with
// bars; Expand scales by the same factor but widens (or heightens) the canvas to fill the window,
// so anchored controls reach the real edges.
#pragma once

#include "engine/math/rect2.hpp"

namespace velkstra {

enum class DesignFitMode { Letterbox, Expand };

struct DesignFit {
    float scale = 1.0f;
    Vector2 offset;       // window pixels of the canvas's top-left corner
    Vector2 canvas_size;  // the size controls lay out in
    Transform2D transform() const { return Transform2D({scale, 0}, {0, scale}, offset); }
    Vector2 to_canvas(Vector2 window_point) const { return (window_point - offset) / scale; }
};

struct DesignFrame {
    Vector2 design_size{1280, 720};
    DesignFitMode mode = DesignFitMode::Letterbox;

    DesignFit fit(Vector2 window_size) const {
        DesignFit f;
        if (!(design_size.x > 0 && design_size.y > 0 && window_size.x > 0 && window_size.y > 0)) {
            f.canvas_size = window_size;
            return f;
        }
        f.scale = std::min(window_size.x / design_size.x, window_size.y / design_size.y);
        if (mode == DesignFitMode::Letterbox) {
            f.canvas_size = design_size;
            f.offset = (window_size - design_size * f.scale) * 0.5f;
        } else {
            f.canvas_size = window_size / f.scale;
        }
        return f;
    }
};

}  // namespace velkstra
