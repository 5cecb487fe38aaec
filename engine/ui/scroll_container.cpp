#include "engine/ui/scroll_container.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace velkstra {

ScrollContainer::ScrollContainer(std::string name) : Container(std::move(name)) {
    clip_contents = true;
    mouse_filter = MouseFilter::Stop;
}

Control* ScrollContainer::content() const {
    const auto kids = layout_children_list();
    return kids.empty() ? nullptr : kids.front();
}

float ScrollContainer::hint_width() const {
    const float d = std::min(hint_size, std::min(size().x, size().y) / 2);
    return std::max(0.0f, std::min(d, std::max(HINT_MIN_WIDTH, bar_thickness + 8.0f)));
}

float ScrollContainer::strip_width() const {
    // A container that hides its bar (no thickness) keeps its whole page.
    if (!(bar_thickness > 0)) return 0.0f;
    return edge_hints ? std::max(HINT_MIN_WIDTH, bar_thickness + 8.0f) : bar_thickness;
}

ScrollContainer::Bars ScrollContainer::bars() const {
    Bars out;
    out.page = size();
    const Control* c = content();
    const Vector2 m = c ? c->get_combined_minimum_size() : Vector2();
    const float strip = strip_width();
    // A bar's strip shortens the page across it, which may make the other axis overflow in turn:
    // settle in a few rounds (bars only ever turn on here).
    for (int round = 0; round < 3; ++round) {
        bool changed = false;
        for (int axis = 0; axis < 2; ++axis) {
            const ScrollMode mode = axis == 0 ? horizontal_scroll_mode : vertical_scroll_mode;
            const float along = axis == 0 ? m.x : m.y, page = axis == 0 ? out.page.x : out.page.y;
            const bool shown = mode == ScrollMode::AlwaysShow || (mode == ScrollMode::Auto && c && along > page);
            if (shown != out.bar[axis]) changed = true;
            out.bar[axis] = shown;
        }
        out.page = size();
        if (out.bar[1]) out.page.x = std::max(0.0f, out.page.x - strip);
        if (out.bar[0]) out.page.y = std::max(0.0f, out.page.y - strip);
        if (!changed) break;
    }
    return out;
}

Vector2 ScrollContainer::page_size() const { return bars().page; }

Vector2 ScrollContainer::content_size() const {
    const Control* c = content();
    if (!c) return {};
    const Vector2 m = c->get_combined_minimum_size();
    const Vector2 page = page_size();
    Vector2 s;
    s.x = axis_enabled(0) ? ((c->size_flags_horizontal & size_flags::Fill) ? std::max(m.x, page.x) : m.x) : page.x;
    s.y = axis_enabled(1) ? ((c->size_flags_vertical & size_flags::Fill) ? std::max(m.y, page.y) : m.y) : page.y;
    return s;
}

float ScrollContainer::max_scroll(int axis) const {
    const Vector2 cs = content_size(), page = page_size();
    return std::max(0.0f, axis == 0 ? cs.x - page.x : cs.y - page.y);
}

bool ScrollContainer::overflow(int axis) const { return axis_enabled(axis) && max_scroll(axis) > 1.0f; }

bool ScrollContainer::bar_visible(int axis) const { return bars().bar[axis]; }

void ScrollContainer::set_scroll_offset(Vector2 offset) {
    const Vector2 before = scroll_;
    auto fix = [](float v, float max) {
        if (!std::isfinite(v)) v = 0.0f;
        return std::clamp(std::round(v), 0.0f, std::floor(max));
    };
    scroll_.x = axis_enabled(0) ? fix(offset.x, max_scroll(0)) : 0.0f;
    scroll_.y = axis_enabled(1) ? fix(offset.y, max_scroll(1)) : 0.0f;
    if (!(before == scroll_))
        if (Control* c = content()) c->set_rect(Rect2(-scroll_, c->size()));
}

std::uint64_t ScrollContainer::minimum_inputs() const {
    return (MinimumInputs() << horizontal_scroll_mode << vertical_scroll_mode << bar_thickness << edge_hints << hint_size).value();
}

Vector2 ScrollContainer::get_minimum_size() const {
    const Control* c = content();
    if (!c) return {};
    const Vector2 m = c->get_combined_minimum_size();
    // The bar's strip is not asked for: a page never grows for it. Where the room is tight the
    // content's edge lies under the strip, as it lay under the bar.
    return {axis_enabled(0) ? 0.0f : m.x, axis_enabled(1) ? 0.0f : m.y};
}

void ScrollContainer::sort_children() {
    // The range may have shrunk since the last layout.
    scroll_.x = std::clamp(scroll_.x, 0.0f, std::floor(max_scroll(0)));
    scroll_.y = std::clamp(scroll_.y, 0.0f, std::floor(max_scroll(1)));
    const Vector2 cs = content_size();
    if (Control* c = content()) c->set_rect(Rect2(-scroll_, cs));
    // Any further children (rare) are stacked over the content the same way.
    const auto kids = layout_children_list();
    for (std::size_t i = 1; i < kids.size(); ++i) kids[i]->set_rect(Rect2(-scroll_, cs));
}

Rect2 ScrollContainer::bar_rect(int axis) const {
    if (!bar_visible(axis)) return {};
    const Vector2 cs = content_size();
    const float page = axis == 0 ? page_size().x : page_size().y;
    const float total = std::max(page, axis == 0 ? cs.x : cs.y);
    if (!(total > 0)) return {};
    const float len = std::max(bar_thickness * 2, page * page / total);
    const float max = max_scroll(axis);
    const float pos = max > 0 ? (page - len) * (axis == 0 ? scroll_.x : scroll_.y) / max : 0.0f;
    return axis == 0 ? Rect2(pos, size().y - bar_thickness, len, bar_thickness)
                     : Rect2(size().x - bar_thickness, pos, bar_thickness, len);
}

bool ScrollContainer::more_beyond(int axis, bool end) const {
    if (!overflow(axis)) return false;
    const float at = axis == 0 ? scroll_.x : scroll_.y;
    return end ? at < std::floor(max_scroll(axis)) - 0.5f : at > 0.5f;
}

Rect2 ScrollContainer::hint_rect(int axis, bool end) const {
    if (!edge_hints || !more_beyond(axis, end)) return {};
    const Vector2 s = size();
    const float d = std::min(hint_size, std::min(s.x, s.y) / 2);
    if (!(d > 0)) return {};
    const float inset = 2.0f;
    // A narrow tab along the bar's edge, at the end that scrolls, inside the strip the page
    // keeps free for the bar: centred on an edge it fell on the content (a row's name, a column
    // of a two-column page).
    const float w = hint_width();
    if (axis == 0) return Rect2(end ? s.x - d - inset - bar_thickness : inset, s.y - w, d, w);
    return Rect2(s.x - w, end ? s.y - d - inset - bar_thickness : inset, w, d);
}

// Drawn over the content: under it, an opaque page would hide the very sign that it scrolls.
void ScrollContainer::draw_over() {
    for (int axis = 0; axis < 2; ++axis) {
        const Rect2 r = bar_rect(axis);
        if (r.has_area()) draw_rect(r, bar_color);
        for (bool end : {false, true}) {
            const Rect2 h = hint_rect(axis, end);
            if (!h.has_area()) continue;
            const Vector2 c = h.position + h.size / 2;
            const float across = std::min(h.size.x, h.size.y) / 2;  // half the tab's width
            const float r2 = std::max(h.size.x, h.size.y) / 2;
            // A rounded tab: two end caps and the rectangle between them.
            if (axis == 0) {
                draw_rect(Rect2(h.position.x + across, h.position.y, h.size.x - 2 * across, h.size.y), hint_color);
                draw_circle({h.position.x + across, c.y}, across, hint_color);
                draw_circle({h.position.x + h.size.x - across, c.y}, across, hint_color);
            } else {
                draw_rect(Rect2(h.position.x, h.position.y + across, h.size.x, h.size.y - 2 * across), hint_color);
                draw_circle({c.x, h.position.y + across}, across, hint_color);
                draw_circle({c.x, h.position.y + h.size.y - across}, across, hint_color);
            }
            // A chevron pointing where the rest of the content lies.
            const float a = across * 0.6f, b = std::min(across * 0.35f, r2 * 0.22f);
            const float dir = end ? 1.0f : -1.0f;
            std::vector<Vector2> chevron =
                axis == 0 ? std::vector<Vector2>{{c.x - b * dir, c.y - a}, {c.x + b * dir, c.y}, {c.x - b * dir, c.y + a}}
                          : std::vector<Vector2>{{c.x - a, c.y - b * dir}, {c.x, c.y + b * dir}, {c.x + a, c.y - b * dir}};
            draw_polyline(chevron, hint_arrow_color, 2.0f);
        }
    }
}

void ScrollContainer::gui_input(InputEvent& event) {
    if (event.type != InputEventType::MouseButton || !event.pressed) return;
    Vector2 s = scroll_;
    const bool horizontal = event.shift || !axis_enabled(1);
    switch (event.button) {
        case MouseButton::WheelUp: (horizontal ? s.x : s.y) -= wheel_step; break;
        case MouseButton::WheelDown: (horizontal ? s.x : s.y) += wheel_step; break;
        case MouseButton::WheelLeft: s.x -= wheel_step; break;
        case MouseButton::WheelRight: s.x += wheel_step; break;
        default: return;
    }
    const Vector2 before = scroll_;
    set_scroll_offset(s);
    if (!(before == scroll_)) accept_event();
}

void ScrollContainer::ensure_control_visible(Control* control) {
    if (!control || !is_ancestor_of(control)) return;
    // Work in this container's frame: the control's corners through both screen transforms.
    const Transform2D to_here = screen_transform().affine_inverse() * control->screen_transform();
    const Vector2 a = to_here.xform({0, 0}), b = to_here.xform(control->size());
    Vector2 s = scroll_;
    const Vector2 page = page_size();
    if (a.x < 0) s.x += a.x;
    else if (b.x > page.x) s.x += std::min(a.x, b.x - page.x);
    if (a.y < 0) s.y += a.y;
    else if (b.y > page.y) s.y += std::min(a.y, b.y - page.y);
    set_scroll_offset(s);
}

}  // namespace velkstra
