// ScrollContainer: shows part of one content child that may be larger than itself. Each axis has
// a scroll mode: Disabled (the content is fitted to the container on that axis), Auto (scrolls,
// bar shown while the content overflows), AlwaysShow, NeverShow (scrolls, no bar). Offsets are
// whole pixels and always kept within 0..max. It clips its content.
//
// Touch and mouse drags are handled by the UI root: a press inside that moves more than the dead
// zone scrolls the container (or the first enclosing one that can scroll along the drag's axis)
// and cancels the press of the control under the finger; the content follows the finger one to
// one, without inertia. The wheel scrolls too, also over the buttons inside. With follow_focus, a
// descendant taking the focus is scrolled into view.
//
// The bar and, at each edge beyond which more content lies, a small arrow tell that the
// container scrolls (edge_hints; off for containers that draw their own sign). Both sit in a
// strip along the edge that the content leaves free while the bar shows.
#pragma once

#include "engine/ui/container.hpp"

namespace velkstra {

class ScrollContainer : public Container {
public:
    enum class ScrollMode { Disabled, Auto, AlwaysShow, NeverShow };
    explicit ScrollContainer(std::string name = "ScrollContainer");

    ScrollMode horizontal_scroll_mode = ScrollMode::Auto;
    ScrollMode vertical_scroll_mode = ScrollMode::Auto;
    bool follow_focus = false;
    bool touch_drag = true;     // finger and mouse drags scroll
    float wheel_step = 48.0f;
    float bar_thickness = 6.0f;
    Color bar_color{0.4f, 0.4f, 0.4f, 0.5f};
    bool edge_hints = true;
    float hint_size = 28.0f;  // length of the tab along its edge
    Color hint_color{0.08f, 0.08f, 0.1f, 0.72f};
    Color hint_arrow_color{1.0f, 1.0f, 1.0f, 0.95f};

    static constexpr float HINT_MIN_WIDTH = 16.0f;

    Control* content() const;

    int scroll_horizontal() const { return static_cast<int>(scroll_.x); }
    int scroll_vertical() const { return static_cast<int>(scroll_.y); }
    void set_scroll_horizontal(int value) { set_scroll_offset({static_cast<float>(value), scroll_.y}); }
    void set_scroll_vertical(int value) { set_scroll_offset({scroll_.x, static_cast<float>(value)}); }
    Vector2 scroll_offset() const { return scroll_; }
    void set_scroll_offset(Vector2 offset);  // clamped to the range, rounded to whole pixels

    bool axis_enabled(int axis) const { return (axis == 0 ? horizontal_scroll_mode : vertical_scroll_mode) != ScrollMode::Disabled; }
    // Largest offset on an axis (content length beyond the page), 0 when it fits.
    float max_scroll(int axis) const;
    // The axis scrolls and its content is longer than the page by more than one pixel.
    bool overflow(int axis) const;
    bool bar_visible(int axis) const;
    // The part of the container the content shows in: its size less the strip kept free along
    // the right (bottom) edge while the vertical (horizontal) bar shows, so that neither the bar
    // nor its arrows ever draw over the content's edge. No strip for a bar of no thickness.
    Vector2 page_size() const;
    float strip_width() const;
    // Where the bar of an axis is drawn, in this container's frame (empty when not shown).
    Rect2 bar_rect(int axis) const;
    // Whether more content lies before (end = false) or after (end = true) the page on an axis.
    bool more_beyond(int axis, bool end) const;
    // Where the arrow telling so is drawn, in this container's frame (empty when not shown): a
    // narrow tab in the strip of the bar, so it covers the content's very edge only.
    Rect2 hint_rect(int axis, bool end) const;

    void ensure_control_visible(Control* control);

    Vector2 get_minimum_size() const override;
    std::uint64_t minimum_inputs() const override;
    std::uint64_t look_inputs() const override {
        return (MinimumInputs() << bar_thickness << bar_color << edge_hints << hint_size << hint_color << hint_arrow_color)
            .value();
    }

    Signal<> scroll_started;
    Signal<> scroll_ended;
    void drag_started() { scroll_started.emit(); }
    void drag_ended() { scroll_ended.emit(); }

protected:
    void sort_children() override;
    void draw_over() override;
    void gui_input(InputEvent& event) override;

private:
    struct Bars {
        bool bar[2] = {false, false};
        Vector2 page;
    };
    Bars bars() const;
    float hint_width() const;
    Vector2 content_size() const;
    Vector2 scroll_;
};

}  // namespace velkstra
