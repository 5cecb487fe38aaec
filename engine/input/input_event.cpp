/*
 * Builds input events kind by kind: each factory starts from a default record, sets the type and
 * the fields that kind uses, and leaves every other field at its default.
 */
#include "engine/input/input_event.hpp"

namespace velkstra {

InputEvent InputEvent::touch(int index, Vector2 position, bool pressed, bool canceled) {
    InputEvent e;
    e.type = InputEventType::ScreenTouch;
    e.index = index;
    e.position = position;
    e.pressed = pressed;
    // The flag survives only on a release; a press passed in as cancelled comes out as a plain
    // press.
    e.canceled = canceled && !pressed;
    return e;
}

InputEvent InputEvent::drag(int index, Vector2 position, Vector2 relative) {
    InputEvent e;
    e.type = InputEventType::ScreenDrag;
    e.index = index;
    e.position = position;
    e.relative = relative;
    return e;
}

InputEvent InputEvent::mouse_button(MouseButton button, Vector2 position, bool pressed, bool emulated) {
    InputEvent e;
    e.type = InputEventType::MouseButton;
    e.button = button;
    e.position = position;
    e.pressed = pressed;
    e.emulated = emulated;
    // Left gives 1, Right 2, Middle 4. None is kept out because it would shift by -1, and a
    // release leaves the mask at 0.
    if (pressed && button != MouseButton::None) e.button_mask = 1 << (static_cast<int>(button) - 1);
    return e;
}

InputEvent InputEvent::mouse_motion(Vector2 position, Vector2 relative, int button_mask, bool emulated) {
    InputEvent e;
    e.type = InputEventType::MouseMotion;
    e.position = position;
    e.relative = relative;
    e.button_mask = button_mask;
    e.emulated = emulated;
    return e;
}

InputEvent InputEvent::key_event(Key key, bool pressed, bool echo, Key physical) {
    InputEvent e;
    e.type = InputEventType::Key;
    e.key = key;
    e.physical_key = physical == Key::None ? key : physical;
    e.pressed = pressed;
    // A release can't be an auto-repeat, so echo is dropped there.
    e.echo = echo && pressed;
    return e;
}

InputEvent InputEvent::text_input(std::string text) {
    InputEvent e;
    e.type = InputEventType::Text;
    e.text = std::move(text);
    return e;
}

}  // namespace velkstra
