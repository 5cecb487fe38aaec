// HudFrame: the root of a round's HUD. The HUD's pieces are placed in pixels of a 1280 x 720
// screen (pads and cards from the corners, the radar under the pause button, the mirrors above
// the controls); on a smaller screen those pixels no longer fit, and the pads would cover the car
// and the radar. The frame therefore lays its children out in a canvas never smaller than that
// size and draws it scaled down into its parent, uniformly, so a round piece stays round. At or
// above the design size it is the parent's size at 1:1.
//
// Positions read from the pieces (global_rect, to_local) include the scale; touches, which come
// in screen pixels, are tested against global rectangles as before.
#pragma once

#include "engine/math/vector2.hpp"
#include "engine/ui/control.hpp"

namespace velkstra::game {

class HudFrame : public Control {
public:
    static constexpr float DESIGN_WIDTH = 1280.0f;
    static constexpr float DESIGN_HEIGHT = 720.0f;

    explicit HudFrame(std::string name = "HudFrame");

    // Screen pixels per HUD pixel for a parent of that size: 1 at or above the design size.
    static float scale_for(Vector2 parent_size);
    // The size the children lay out in for a parent of that size.
    static Vector2 canvas_for(Vector2 parent_size);

protected:
    void sort_children() override;

private:
    void fit();
};

}  // namespace velkstra::game
