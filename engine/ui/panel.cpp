/*
 * Draws style boxes behind controls and, in the container, gives each laid-out child the same
 * content rectangle, so several children overlap.
 */
#include "engine/ui/panel.hpp"

#include <algorithm>

namespace velkstra {

Panel::Panel(std::string name) : Control(std::move(name)) { mouse_filter = MouseFilter::Stop; }

void Panel::draw() {
    if (style) draw_style_box(*style, Rect2({}, size()));
}

PanelContainer::PanelContainer(std::string name) : Container(std::move(name)) { mouse_filter = MouseFilter::Stop; }

std::uint64_t PanelContainer::minimum_inputs() const { return (MinimumInputs() << (style ? style->minimum_size() : Vector2())).value(); }

// Width and height are maximised separately: children of 100x20 and 40x50 need 100x50, plus the
// style's minimum size.
Vector2 PanelContainer::get_minimum_size() const {
    Vector2 m;
    for (Control* c : layout_children_list()) {
        const Vector2 cm = c->get_combined_minimum_size();
        m = {std::max(m.x, cm.x), std::max(m.y, cm.y)};
    }
    return style ? m + style->minimum_size() : m;
}

// Uses the style's content rectangle, or the whole area without a style.
void PanelContainer::sort_children() {
    const Rect2 full({}, size());
    const Rect2 inner = style ? style->content_rect(full) : full;
    for (Control* c : layout_children_list()) fit_child_in_rect(*c, inner);
}

void PanelContainer::draw() {
    if (style) draw_style_box(*style, Rect2({}, size()));
}

}  // namespace velkstra
