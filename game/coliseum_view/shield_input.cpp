/*
 * Turns brake presses from keys, touches and the mouse into taps and raises sequence whenever the
 * tap detector accepts a press. Each source has its own pointer id, so a release ends the press of
 * the same finger, key or button.
 */
#include "game/coliseum_view/shield_input.hpp"

#include "engine/input/input_event.hpp"
#include "engine/ui/control.hpp"

namespace velkstra::game {

void ShieldInput::key(int key_code, bool pressed, double now) {
    // Key ids are negative, code 83 giving -103, which keeps them apart from touch indices counted
    // from zero.
    const int id = -key_code - 20;
    if (pressed) {
        // A key already held is ignored, so repeated press events without a release do not count
        // as further taps.
        if (!brake_keys.insert(key_code).second) return;
        if (taps.press("brake", id, now)) ++sequence;
    } else {
        brake_keys.erase(key_code);
        taps.release(id);
    }
}

void ShieldInput::handle(const InputEvent& event, const Control* brake, bool allowed, double now) {
    if (!allowed) {
        clear();
        return;
    }
    if (event.type == InputEventType::Key) {
        if (event.echo) return;
        // By position, so the brake key is the same on every keyboard layout.
        const Key physical = event.physical_key != Key::None ? event.physical_key : event.key;
        if (physical != Key::S && physical != Key::Down) return;
        key(static_cast<int>(physical), event.pressed, now);
        return;
    }
    if (!brake || !brake->is_visible_in_tree()) {
        clear();
        return;
    }
    const bool inside = brake->global_rect().has_point(event.position);
    switch (event.type) {
        case InputEventType::ScreenTouch:
            if (!event.pressed) {
                taps.release(event.index, event.canceled);
            } else if (inside && taps.press("brake", event.index, now)) {
                ++sequence;
            }
            break;
        case InputEventType::ScreenDrag:
            // Sliding off the brake ends the press as cancelled, without waiting for the finger to
            // lift.
            if (!inside) taps.release(event.index, true);
            break;
        case InputEventType::MouseButton:
            if (event.button != MouseButton::Left) break;
            if (!event.pressed) {
                taps.release(MOUSE_POINTER);
            } else if (inside && taps.press("brake", MOUSE_POINTER, now)) {
                ++sequence;
            }
            break;
        case InputEventType::MouseMotion:
            if (!inside) taps.release(MOUSE_POINTER, true);
            break;
        default:
            break;
    }
}

}  // namespace velkstra::game
