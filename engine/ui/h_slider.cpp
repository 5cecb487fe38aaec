/*
 * Maps a pointer's x to a ratio of the range and draws the grabber back at the same spot.
 * gui_input runs a drag as press, moves and release, all tied to the pointer that began it, and
 * sends positions through set_from_x; keys change the value directly without the drag signals.
 * set_from_x and draw both inset the travel by grabber_radius at each end, so they must change
 * together or the grabber drifts from the pointer.
 */
#include "engine/ui/h_slider.hpp"

#include <algorithm>

#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"

namespace velkstra {

HSlider::HSlider(std::string name) : Range(std::move(name)) { focus_mode = FocusMode::All; }

// Covers the one field get_minimum_size reads; another field used there belongs here too.
std::uint64_t HSlider::minimum_inputs() const { return (MinimumInputs() << grabber_radius).value(); }

Vector2 HSlider::get_minimum_size() const { return {grabber_radius * 4, grabber_radius * 2}; }

void HSlider::set_from_x(float x) {
    // With a width of 220 and a radius of 10 the travel is 200, so x = 60 gives 0.25 and x = 5
    // clamps to 0. The floor of 1 avoids dividing by zero on a narrow slider.
    const float usable = std::max(1.0f, size().x - 2 * grabber_radius);
    set_ratio(std::clamp((x - grabber_radius) / usable, 0.0f, 1.0f));
}

void HSlider::draw() {
    const float cy = size().y * 0.5f;
    const Rect2 t(grabber_radius, cy - track_height * 0.5f, std::max(0.0f, size().x - 2 * grabber_radius), track_height);
    if (track) draw_style_box(*track, t);
    else draw_rect(t, Color(0.5f, 0.5f, 0.5f, 1));
    const float gx = grabber_radius + static_cast<float>(ratio()) * t.size.x;
    if (track_filled) draw_style_box(*track_filled, Rect2(t.position, {gx - grabber_radius, t.size.y}));
    draw_circle({gx, cy}, grabber_radius, grabber_color);
}

void HSlider::gui_input(InputEvent& event) {
    if (!editable) return;
    const bool primary = event.type == InputEventType::ScreenTouch ||
                         (event.type == InputEventType::MouseButton && event.button == MouseButton::Left);
    if (primary) {
        accept_event();
        if (event.pressed && !dragging_) {
            dragging_ = true;
            pointer_ = event.pointer_id();
            // Stored before set_from_x moves the value, so a plain click that changes it ends with
            // true. Dragging away and back to the start value ends with false.
            value_at_press_ = value();
            drag_started.emit();
            set_from_x(to_local(event.position).x);
        } else if (!event.pressed && dragging_ && event.pointer_id() == pointer_) {
            dragging_ = false;
            drag_ended.emit(value() != value_at_press_);
        }
        return;
    }
    if ((event.type == InputEventType::ScreenDrag || event.type == InputEventType::MouseMotion) && dragging_ &&
        event.pointer_id() == pointer_) {
        set_from_x(to_local(event.position).x);
        accept_event();
        return;
    }
    if (event.type == InputEventType::Key && event.pressed && has_focus() && tree()) {
        // Without a step, a key moves a twentieth of the range: 5 for 0 to 100.
        const double s = step() > 0.0 ? step() : (max_value() - min_value()) / 20.0;
        const Input& input = tree()->service<Input>();
        if (input.is_action_event(event, "ui_left")) {
            set_value(value() - s);
            accept_event();
        } else if (input.is_action_event(event, "ui_right")) {
            set_value(value() + s);
            accept_event();
        }
    }
}

}  // namespace velkstra
