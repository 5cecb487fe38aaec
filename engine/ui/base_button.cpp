/*
 * Turns pointer, key and joypad events into presses, and completed presses into activations.
 * gui_input follows one pointer at a time in pressing_, inside_ and pointer_, and hands a finished
 * press to activate. Signal handlers may delete or disable the button, so code that continues
 * after an emit checks a Handle before it touches a member.
 */
#include "engine/ui/base_button.hpp"

#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"

namespace velkstra {

BaseButton::BaseButton(std::string name) : Control(std::move(name)) {
    focus_mode = FocusMode::All;
    mouse_default_cursor_shape = CursorShape::PointingHand;
}

void BaseButton::set_disabled(bool disabled) {
    if (disabled == disabled_) return;
    disabled_ = disabled;
    queue_redraw();
    // disabled_ is already set here, so a button_up handler sees the button disabled.
    if (disabled && pressing_) pointer_cancelled();
}

void BaseButton::set_pressed(bool on, bool quiet) {
    // Ends the loop when a toggled handler sets the same state again.
    if (on == toggled_on_) return;
    toggled_on_ = on;
    queue_redraw();
    if (!quiet) toggled.emit(on);
}

BaseButton::DrawMode BaseButton::draw_mode() const {
    if (disabled_) return DrawMode::Disabled;
    // A press dragged outside stops looking pressed, unless the button is toggled on.
    const bool down = (pressing_ && inside_) || (toggle_mode && toggled_on_);
    if (down) return hovered_ && toggle_mode && toggled_on_ ? DrawMode::HoverPressed : DrawMode::Pressed;
    return hovered_ ? DrawMode::Hover : DrawMode::Normal;
}

void BaseButton::activate() {
    if (disabled_) return;
    const Handle<BaseButton> self(this);
    // The order matters: the hook runs first, then the handle is tested, and only then is
    // disabled_ read.
    if (on_activated() || !self || disabled_) return;
    if (toggle_mode) set_pressed(!toggled_on_);
    if (!self || disabled_) return;
    // Comes after the toggle, so handlers read the new state from button_pressed().
    pressed.emit();
}

void BaseButton::pointer_cancelled() {
    if (!pressing_) return;
    // Cleared before the emit, so a handler that cancels again finds nothing to do.
    pressing_ = false;
    inside_ = false;
    pointer_ = -1000;
    button_up.emit();
}

void BaseButton::visibility_notification() {
    if (!is_visible()) pointer_cancelled();
}

void BaseButton::gui_input(InputEvent& event) {
    const bool primary_button = event.type == InputEventType::ScreenTouch ||
                                (event.type == InputEventType::MouseButton && event.button == MouseButton::Left);
    if (primary_button) {
        if (event.pressed) {
            accept_event();
            // The event is accepted above this check, so a second finger or a press on a disabled
            // button stops here.
            if (disabled_ || pressing_) return;
            pressing_ = true;
            inside_ = true;
            pointer_ = event.pointer_id();
            const Handle<BaseButton> self(this);
            button_down.emit();
            if (self && action_mode == ActionMode::Press) activate();
            return;
        }
        if (!pressing_ || event.pointer_id() != pointer_) return;
        accept_event();
        // Worked out before button_up, whose handlers may move, resize or delete the button.
        const bool inside = has_point(to_local(event.position)) && Rect2({}, size()).has_point(to_local(event.position));
        pressing_ = false;
        inside_ = false;
        pointer_ = -1000;
        const Handle<BaseButton> self(this);
        button_up.emit();
        if (self && inside && !event.canceled && action_mode == ActionMode::Release) activate();
        return;
    }
    if (event.type == InputEventType::ScreenDrag || event.type == InputEventType::MouseMotion) {
        if (pressing_ && event.pointer_id() == pointer_) {
            // Leaving the button does not end the press; coming back in shows it pressed again.
            inside_ = Rect2({}, size()).has_point(to_local(event.position));
            accept_event();
        }
        return;
    }
    // Skipping echoes makes a held key activate once. Down and up are raised together, without
    // pressing_ being set, and action_mode plays no part.
    if ((event.type == InputEventType::Key || event.type == InputEventType::JoypadButton) && event.pressed && !event.echo &&
        has_focus() && tree()) {
        if (tree()->service<Input>().is_action_event(event, "ui_accept")) {
            accept_event();
            if (disabled_) return;
            const Handle<BaseButton> self(this);
            button_down.emit();
            if (!self) return;
            button_up.emit();
            if (self) activate();
        }
    }
}

}  // namespace velkstra
