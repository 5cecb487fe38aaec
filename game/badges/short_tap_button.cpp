/*
 * Turns raw input into `short_tapped`. A press arms the button and records its place and time,
 * moving too far disarms it, and `finish` gives the verdict at the release. `touch_` tells which
 * finger owns the press, with -1 for none. Keys and controller buttons go round this state and
 * raise the signal at once.
 */
#include "game/badges/short_tap_button.hpp"

#include "engine/core/clock.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"

namespace velkstra::game {
namespace {
std::int64_t now_ms() { return static_cast<std::int64_t>(clock::monotonic_msec()); }
}  // namespace

ShortTapButton::ShortTapButton(std::string name, std::string text) : Button(std::move(name), std::move(text)) {}

// `ignore_mouse_until_` is left standing, so a click emulated from the last touch is still ignored
// after the button was disarmed.
void ShortTapButton::disarm() {
    armed_ = false;
    touch_ = -1;
}

void ShortTapButton::focus_changed(bool focused) {
    Button::focus_changed(focused);
    if (!focused) disarm();
}

void ShortTapButton::visibility_notification() {
    Button::visibility_notification();
    disarm();
}

// Both limits are inclusive: 600 ms and 12 px still make a tap. `armed_` is cleared before the
// signal, so one press cannot raise it twice.
void ShortTapButton::finish(Vector2 at, bool inside) {
    const bool tap = armed_ && inside && now_ms() - press_ms_ <= MAX_MS && (at - press_at_).length() <= MAX_MOVE;
    armed_ = false;
    if (tap) short_tapped.emit();
}

void ShortTapButton::gui_input(InputEvent& event) {
    if (disabled()) return;
    const bool inside = Rect2({}, size()).has_point(to_local(event.position));
    switch (event.type) {
        case InputEventType::Key:
        case InputEventType::JoypadButton:
            // Echoes are refused, so a held key acts once.
            if (event.pressed && !event.echo && tree() && tree()->service<Input>().is_action_event(event, "ui_accept")) {
                accept_event();
                short_tapped.emit();
            }
            return;
        case InputEventType::MouseButton:
            if (event.button != MouseButton::Left) return;
            accept_event();
            // Already accepted above, so the click is used up as well as ignored. After a touch
            // event at 1000 ms, an emulated click at 1550 is dropped and one at 1600 counts; a
            // real mouse is not held back.
            if (event.emulated && now_ms() < ignore_mouse_until_) return;
            if (event.pressed) {
                press_at_ = event.position;
                press_ms_ = now_ms();
                armed_ = true;
                grab_focus();
            } else {
                finish(event.position, inside);
            }
            return;
        case InputEventType::MouseMotion:
            // While a finger owns the press, its own drag events judge the distance, not the
            // mouse.
            if (armed_ && touch_ == -1 && (event.position - press_at_).length() > MAX_MOVE) armed_ = false;
            return;
        case InputEventType::ScreenTouch:
            // Renewed by releases and drags too, so the window runs from the last touch event,
            // however long the finger was held.
            ignore_mouse_until_ = now_ms() + MAX_MS;
            accept_event();
            if (event.pressed) {
                if (touch_ != -1) return;
                touch_ = event.index;
                press_at_ = event.position;
                press_ms_ = now_ms();
                armed_ = true;
            } else if (event.index == touch_) {
                touch_ = -1;
                finish(event.position, inside && !event.canceled);
            }
            return;
        case InputEventType::ScreenDrag:
            ignore_mouse_until_ = now_ms() + MAX_MS;
            // `touch_` is kept although the tap is lost, so a second finger cannot start a press
            // until the first is lifted.
            if (event.index == touch_ && (event.position - press_at_).length() > MAX_MOVE) armed_ = false;
            return;
        default:
            return;
    }
}

}  // namespace velkstra::game
