/*
 * Turns key, touch and mouse events into presses and releases on taps, and raises sequence by one
 * for each press that completes a double tap. All sources count as the same "gas" pedal, so a key
 * tap and a finger tap can form a pair. clear drops the tap state but keeps sequence; new_round
 * also sets it back to zero.
 */
#include "game/touch/boost_taps.hpp"

#include "engine/input/input_event.hpp"
#include "engine/ui/control.hpp"

namespace velkstra::game {

void BoostInput::handle(const InputEvent& event, const Control* gas, bool allowed, double now) {
    if (!allowed) {
        clear();
        return;
    }
    if (event.type == InputEventType::Key) {
        if (event.echo) return;
        if (event.key != Key::W && event.key != Key::Z && event.key != Key::Up) return;
        key(static_cast<int>(event.key), event.pressed, now);
        return;
    }
    // Keys have returned above, so they work without a visible pad.
    if (!gas || !gas->is_visible_in_tree()) {
        clear();
        return;
    }
    const Rect2 pad = gas->global_rect();
    const bool inside = pad.has_point(event.position);
    switch (event.type) {
        case InputEventType::ScreenTouch:
            // A lift is handled wherever it happens, while a press must start inside the pad.
            if (!event.pressed) pointer_released(event.index, event.canceled);
            else if (inside) pointer_pressed(event.index, now);
            break;
        case InputEventType::ScreenDrag:
            // Sliding off cancels the press, so it cannot serve as the first tap of a pair.
            if (!inside) pointer_released(event.index, true);
            break;
        case InputEventType::MouseButton:
            if (event.button != MouseButton::Left) break;
            if (!event.pressed) pointer_released(MOUSE_POINTER);
            else if (inside) pointer_pressed(MOUSE_POINTER, now);
            break;
        case InputEventType::MouseMotion:
            if (!inside) pointer_released(MOUSE_POINTER, true);
            break;
        default:
            break;
    }
}

void BoostInput::key(int key_id, bool pressed, double now) {
    // Key ids from 0 up map to −10 and below, clear of touch indices and the mouse's −2: key 87
    // becomes −97.
    const int pointer = -key_id - 10;
    if (pressed) {
        if (keys_held_.count(key_id)) return;
        keys_held_[key_id] = true;
        if (taps.press("gas", pointer, now)) ++sequence;
    } else {
        keys_held_.erase(key_id);
        taps.release(pointer);
    }
}

void BoostInput::pointer_pressed(int id, double now) {
    if (taps.press("gas", id, now)) ++sequence;
}

void BoostInput::pointer_released(int id, bool canceled) { taps.release(id, canceled); }

void BoostInput::clear() {
    taps.reset();
    keys_held_.clear();
}

void BoostInput::new_round() {
    clear();
    sequence = 0;
}

}  // namespace velkstra::game
