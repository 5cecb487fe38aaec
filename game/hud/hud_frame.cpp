/*
 * Refits the frame before its children are placed: sort_children calls fit, which finds the space
 * available and sets the canvas and scale, then the base class lays the children out in that
 * canvas.
 */
#include "game/hud/hud_frame.hpp"

#include <algorithm>

#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/ui_root.hpp"
#include "engine/core/node_cast.hpp"

namespace velkstra::game {

HudFrame::HudFrame(std::string name) : Control(std::move(name)) { mouse_filter = MouseFilter::Ignore; }

float HudFrame::scale_for(Vector2 parent_size) {
    // The negated test also catches NaN, and a parent under one pixel gets 1, which keeps
    // canvas_for from dividing by zero. A 640 x 720 parent gives 0.5, so a 1280 x 1440 canvas.
    if (!(parent_size.x >= 1.0f && parent_size.y >= 1.0f)) return 1.0f;
    return std::min({1.0f, parent_size.x / DESIGN_WIDTH, parent_size.y / DESIGN_HEIGHT});
}

Vector2 HudFrame::canvas_for(Vector2 parent_size) { return parent_size / scale_for(parent_size); }

void HudFrame::fit() {
    Vector2 parent;
    if (const Control* p = parent_control()) parent = p->size();
    else if (const auto* layer = node_cast<CanvasLayer>(this->parent())) parent = layer->canvas_size();
    else if (const UiRoot* ui = ui_root()) parent = ui->viewport_size();
    const float s = scale_for(parent);
    const Vector2 canvas = canvas_for(parent);
    // Anchored at the top-left with the canvas as offsets, the parent's next placement keeps it.
    set_anchors(0, 0, 0, 0);
    set_offsets(0, 0, canvas.x, canvas.y);
    scale = Vector2(s, s);
    pivot_offset = Vector2();
    set_rect(Rect2(Vector2(), canvas));
}

void HudFrame::sort_children() {
    fit();
    Control::sort_children();
}

}  // namespace velkstra::game
