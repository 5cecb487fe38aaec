/*
 * Keeps the polled input state and passes events through their stages. dispatch() updates the
 * state before a handler runs, so a handler that polls sees the event already applied. Losing
 * focus or being paused sends made-up releases down the same path, which keeps listeners and
 * polled state in step. Vibration and the on-screen keyboard go to handlers that may be absent.
 */
#include "engine/input/input.hpp"

#include "engine/input/keyboard_layout.hpp"

namespace velkstra {

void Input::track(const InputEvent& e) {
    switch (e.type) {
        case InputEventType::Key:
            keyboard_layout::observe(e.physical_key, e.key);
            if (e.pressed) {
                keys_.insert(e.key);
                physical_keys_[e.physical_key] = e.key;
            } else {
                keys_.erase(e.key);
                // The layout may name the released key otherwise than when it went down.
                if (auto it = physical_keys_.find(e.physical_key); it != physical_keys_.end()) {
                    // Both names are erased: a key pressed as A and released as Q would otherwise
                    // leave A held.
                    keys_.erase(it->second);
                    physical_keys_.erase(it);
                }
            }
            break;
        case InputEventType::MouseButton:
            // An emulated event changes the held buttons but leaves the mouse where it really is.
            if (!e.emulated) mouse_position_ = e.position;
            if (e.pressed) mouse_buttons_.insert(e.button);
            else mouse_buttons_.erase(e.button);
            break;
        case InputEventType::MouseMotion:
            if (!e.emulated) mouse_position_ = e.position;
            break;
        case InputEventType::ScreenTouch:
            if (e.pressed) touches_[e.index] = e.position;
            else touches_.erase(e.index);
            break;
        case InputEventType::ScreenDrag:
            // Only a press adds a finger, so a drag arriving after a cancelled release does not
            // bring it back.
            if (auto it = touches_.find(e.index); it != touches_.end()) it->second = e.position;
            break;
        default:
            break;
    }
}

void Input::dispatch(InputEvent& event) {
    track(event);
    input.emit(event);
    // The mouse's back button is a back key, not a click: the controls under the pointer never
    // see it (they would take it as theirs).
    const bool mouse_back = event.type == InputEventType::MouseButton && event.button == MouseButton::Back;
    if (!event.handled && gui_dispatcher_ && !mouse_back) gui_dispatcher_(event);
    if (!event.handled) unhandled_input.emit(event);
    if (event.handled || !event.pressed) return;
    // Echoes are left out, so holding Escape down asks to go back once.
    const bool escape = event.type == InputEventType::Key && event.key == Key::Escape && !event.echo;
    if (escape || mouse_back) notify_back_request();
}

bool Input::is_action_pressed(std::string_view action) const {
    for (const Key k : actions_.keys_of(action))
        if (is_key_pressed(k)) return true;
    return false;
}

void Input::release_everything() {
    // Copies: dispatching changes the sets.
    const auto touches = touches_;
    for (const auto& [index, position] : touches) dispatch(InputEvent::touch(index, position, false, true));
    const auto buttons = mouse_buttons_;
    for (const MouseButton b : buttons) dispatch(InputEvent::mouse_button(b, mouse_position_, false));
    const auto held = physical_keys_;
    for (const auto& [physical, key] : held) dispatch(InputEvent::key_event(key, false, false, physical));
    // Copied after the loop above, whose releases have already removed the keys known by position,
    // so those are not released twice.
    const auto keys = keys_;
    for (const Key k : keys) dispatch(InputEvent::key_event(k, false));
}

void Input::notify_focus(bool focused) {
    if (focused == focused_) return;
    focused_ = focused;
    // The flag is already set, so handlers of these releases see has_focus() as false;
    // focus_changed follows once they have gone out.
    if (!focused) release_everything();
    focus_changed.emit(focused);
}

void Input::notify_paused(bool paused) {
    if (paused == app_paused_) return;
    app_paused_ = paused;
    if (paused) release_everything();
    pause_changed.emit(paused);
}

void Input::vibrate(int duration_ms, float amplitude) {
    // Written as a negation so that a NaN amplitude is refused too.
    if (duration_ms <= 0 || !(amplitude > 0.0f)) return;
    if (vibration_handler_) vibration_handler_(duration_ms, amplitude > 1.0f ? 1.0f : amplitude);
}

void Input::show_virtual_keyboard(const std::string& text) {
    // There is no early return when already shown, so a repeated call passes its new text on.
    keyboard_shown_ = true;
    if (keyboard_handler_) keyboard_handler_(true, text);
}

void Input::hide_virtual_keyboard() {
    if (!keyboard_shown_) return;
    keyboard_shown_ = false;
    if (keyboard_handler_) keyboard_handler_(false, {});
}

}  // namespace velkstra
