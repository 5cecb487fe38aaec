// InputEvent: one input event in window pixels (y down). A single plain record for every kind,
// so synthetic events in tests are one line and routing code switches on `type`.
//
// Pointers: a touch carries its finger `index` (0 and up); the real mouse is pointer id -2.
// Mouse events that the platform synthesises from a touch carry `emulated` = true, so code that
// already follows the touch can ignore them. A touch release the system cancelled (a gesture
// taken over by the OS, the app losing focus) has `canceled` = true and must not activate anything.
#pragma once

#include <cstdint>
#include <string>

#include "engine/math/vector2.hpp"

namespace velkstra {

enum class InputEventType { None, Key, Text, MouseButton, MouseMotion, ScreenTouch, ScreenDrag, JoypadButton, JoypadMotion };

// Back: the mouse's back (first extra) button.
enum class MouseButton { None = 0, Left = 1, Right = 2, Middle = 3, WheelUp = 4, WheelDown = 5, WheelLeft = 6, WheelRight = 7, Back = 8 };

// Printable keys use their (upper-case) ASCII code; the rest sit above the character range.
enum class Key : std::uint32_t {
    None = 0,
    Space = ' ',
    Key0 = '0', Key1, Key2, Key3, Key4, Key5, Key6, Key7, Key8, Key9,
    A = 'A', B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Escape = 0x1000000, Tab, Backspace, Enter, KpEnter, Insert, Delete, Pause, Print, Home, End,
    Left, Up, Right, Down, PageUp, PageDown, Shift, Ctrl, Alt, Meta, CapsLock,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Back,  // the platform's back request (Android back button / gesture)
    Unknown = 0x1FFFFFF,
};

// The pointer id of the real mouse, as the touch-following code counts pointers.
inline constexpr int MOUSE_POINTER = -2;

struct InputEvent {
    InputEventType type = InputEventType::None;

    // Pointer events (touch, drag, mouse): position in window pixels, relative motion.
    Vector2 position;
    Vector2 relative;
    int index = 0;           // touch finger index
    bool pressed = false;    // touch/mouse button/key/joypad button down
    bool canceled = false;   // touch release cancelled by the system
    bool emulated = false;   // mouse event synthesised from a touch
    MouseButton button = MouseButton::None;
    int button_mask = 0;     // mouse buttons held (bit 1 << (button - 1))

    // Keys.
    Key key = Key::None;
    // The key at this place on a US layout (from the platform's scancode), whatever the user's
    // layout names it: driving keys are read by position so QWERTY and AZERTY both work.
    Key physical_key = Key::None;
    bool echo = false;       // auto-repeat of a held key
    bool shift = false, ctrl = false, alt = false, meta = false;
    std::string text;        // Text events: UTF-8 typed by the user or the on-screen keyboard

    // Joypads.
    int device = 0;
    int joypad_button = 0;
    int axis = 0;
    float axis_value = 0.0f;

    // Set by whoever consumes the event; later stages skip it.
    bool handled = false;

    bool is_touch() const { return type == InputEventType::ScreenTouch || type == InputEventType::ScreenDrag; }
    bool is_mouse() const { return type == InputEventType::MouseButton || type == InputEventType::MouseMotion; }
    bool is_pointer() const { return is_touch() || is_mouse(); }
    // A press or a release (touch or mouse button), as opposed to a move.
    bool is_pointer_button() const { return type == InputEventType::ScreenTouch || type == InputEventType::MouseButton; }
    // The pointer id of a pointer event: the finger index, or MOUSE_POINTER for the mouse.
    int pointer_id() const { return is_touch() ? index : MOUSE_POINTER; }

    static InputEvent touch(int index, Vector2 position, bool pressed, bool canceled = false);
    static InputEvent drag(int index, Vector2 position, Vector2 relative = {});
    static InputEvent mouse_button(MouseButton button, Vector2 position, bool pressed, bool emulated = false);
    static InputEvent mouse_motion(Vector2 position, Vector2 relative = {}, int button_mask = 0, bool emulated = false);
    // `physical` None: the key sits where a US layout has it.
    static InputEvent key_event(Key key, bool pressed, bool echo = false, Key physical = Key::None);
    static InputEvent text_input(std::string text);
};

}  // namespace velkstra
