/*
 * Translates SDL events into InputEvents and application notices for Input. Each event enters
 * through handle(), which converts keys, buttons and positions with the helpers above it and
 * dispatches the result at once. Touches also pass through two maps keyed by SDL's finger id, one
 * for the index and one for the last position; both must gain and lose a finger together. The
 * constructor installs the resolver that lets keyboard_layout ask SDL for key names.
 */
#include "engine/input/sdl_input.hpp"

#include <SDL.h>

#include <set>

#include "engine/input/input.hpp"
#include "engine/input/keyboard_layout.hpp"

namespace velkstra {
namespace {

// The key a US layout puts at a scancode's place.
Key key_from_scancode(SDL_Scancode code) {
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) return static_cast<Key>('A' + (code - SDL_SCANCODE_A));
    // SDL numbers the digit scancodes 1 to 9 and then 0, so 0 needs its own test. SDL_SCANCODE_3
    // is 2 past SDL_SCANCODE_1 and gives '1' + 2 = '3'.
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) return static_cast<Key>('1' + (code - SDL_SCANCODE_1));
    if (code == SDL_SCANCODE_0) return static_cast<Key>('0');
    // None tells handle() that the place has no separate name here, and it uses the named key
    // instead.
    return Key::None;
}

Key key_from_sdl(SDL_Keycode k) {
    // SDL's letter keycodes are lower-case ASCII while Key uses upper case: SDLK_c is 2 past
    // SDLK_a and becomes 'A' + 2 = 'C'.
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>('A' + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>('0' + (k - SDLK_0));
    // F1 to F12 are consecutive in both enums, so the offset carries over: SDLK_F5 is 4 past
    // SDLK_F1 and lands on Key::F5.
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<Key>(static_cast<std::uint32_t>(Key::F1) + static_cast<std::uint32_t>(k - SDLK_F1));
    switch (k) {
        case SDLK_SPACE: return Key::Space;
        case SDLK_ESCAPE: return Key::Escape;
        case SDLK_TAB: return Key::Tab;
        case SDLK_BACKSPACE: return Key::Backspace;
        case SDLK_RETURN: return Key::Enter;
        case SDLK_KP_ENTER: return Key::KpEnter;
        case SDLK_INSERT: return Key::Insert;
        case SDLK_DELETE: return Key::Delete;
        case SDLK_PAUSE: return Key::Pause;
        case SDLK_PRINTSCREEN: return Key::Print;
        case SDLK_HOME: return Key::Home;
        case SDLK_END: return Key::End;
        case SDLK_LEFT: return Key::Left;
        case SDLK_UP: return Key::Up;
        case SDLK_RIGHT: return Key::Right;
        case SDLK_DOWN: return Key::Down;
        case SDLK_PAGEUP: return Key::PageUp;
        case SDLK_PAGEDOWN: return Key::PageDown;
        // Left and right modifiers merge into one Key here, so later code cannot tell the two
        // sides apart.
        case SDLK_LSHIFT: case SDLK_RSHIFT: return Key::Shift;
        case SDLK_LCTRL: case SDLK_RCTRL: return Key::Ctrl;
        case SDLK_LALT: case SDLK_RALT: return Key::Alt;
        case SDLK_LGUI: case SDLK_RGUI: return Key::Meta;
        case SDLK_CAPSLOCK: return Key::CapsLock;
        case SDLK_AC_BACK: return Key::Back;
        default: break;
    }
    // Other ASCII characters keep their code even without an enumerator: a comma becomes Key value
    // 44. This stays after the switch so that Tab, Enter and Escape, whose keycodes are also below
    // 128, get their own Key values first.
    if (k > 0 && k < 128) return static_cast<Key>(k);
    return Key::Unknown;
}

// None marks a button with no counterpart, which handle() drops.
MouseButton button_from_sdl(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_LEFT: return MouseButton::Left;
        case SDL_BUTTON_RIGHT: return MouseButton::Right;
        case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
        case SDL_BUTTON_X1: return MouseButton::Back;
        default: return MouseButton::None;
    }
}

// The bits follow InputEvent's 1 << (button - 1): left and middle held together give 1 | 4 = 5.
int mask_from_sdl(Uint32 state) {
    int m = 0;
    if (state & SDL_BUTTON_LMASK) m |= 1;
    if (state & SDL_BUTTON_RMASK) m |= 2;
    if (state & SDL_BUTTON_MMASK) m |= 4;
    return m;
}

}  // namespace

// Input is held by reference and must outlive this object. The resolver captures nothing, so it
// stays callable after this object is gone.
SdlInput::SdlInput(Input& input) : input_(input) {
    // SDL knows the layout before any key is pressed.
    keyboard_layout::set_resolver([](Key physical) {
        const auto code = static_cast<std::uint32_t>(physical);
        SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
        // Runs key_from_scancode() backwards. 'W' is 22 past 'A', so it maps to SDL_SCANCODE_A +
        // 22; a French layout names that place SDLK_z, and the answer is Key::Z.
        if (code >= 'A' && code <= 'Z') scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_A + (code - 'A'));
        else if (code >= '1' && code <= '9') scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (code - '1'));
        else if (code == '0') scancode = SDL_SCANCODE_0;
        // Keys other than letters and digits are answered with themselves.
        if (scancode == SDL_SCANCODE_UNKNOWN) return physical;
        const SDL_Keycode named = SDL_GetKeyFromScancode(scancode);
        // None makes key_at() fall back to the name it last observed for this place.
        return named == SDLK_UNKNOWN ? Key::None : key_from_sdl(named);
    });
}

// Returns the index a finger already holds. A new finger gets the smallest free one when
// `allocate` is set (with 0 and 2 taken it gets 1), otherwise -1.
int SdlInput::finger_index(std::int64_t finger, bool allocate) {
    if (auto it = fingers_.find(finger); it != fingers_.end()) return it->second;
    if (!allocate) return -1;
    std::set<int> used;
    for (const auto& [id, index] : fingers_) used.insert(index);
    int index = 0;
    while (used.count(index)) ++index;
    fingers_[finger] = index;
    return index;
}

bool SdlInput::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const Key named = key_from_sdl(e.key.keysym.sym);
            // Letters and digits move between layouts; every other key stays where it is named.
            const Key placed = key_from_scancode(e.key.keysym.scancode);
            // On a French layout the key at the US W place arrives with named Z and placed W; the
            // event carries both.
            InputEvent ev = InputEvent::key_event(named, e.type == SDL_KEYDOWN, e.key.repeat != 0,
                                                  placed == Key::None ? named : placed);
            const Uint16 mod = e.key.keysym.mod;
            ev.shift = (mod & KMOD_SHIFT) != 0;
            ev.ctrl = (mod & KMOD_CTRL) != 0;
            ev.alt = (mod & KMOD_ALT) != 0;
            ev.meta = (mod & KMOD_GUI) != 0;
            input_.dispatch(ev);
            // The back request follows the key event and is raised once per press: repeats and the
            // release are left out.
            if (ev.key == Key::Back && ev.pressed && !ev.echo) input_.notify_back_request();
            return true;
        }
        case SDL_TEXTINPUT:
            input_.dispatch(InputEvent::text_input(e.text.text));
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const MouseButton b = button_from_sdl(e.button.button);
            // Unmapped buttons are dropped but still reported as handled.
            if (b == MouseButton::None) return true;
            input_.dispatch(InputEvent::mouse_button(b, {static_cast<float>(e.button.x), static_cast<float>(e.button.y)},
                                                     e.type == SDL_MOUSEBUTTONDOWN, e.button.which == SDL_TOUCH_MOUSEID));
            return true;
        }
        case SDL_MOUSEMOTION:
            input_.dispatch(InputEvent::mouse_motion({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)},
                                                     {static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel)},
                                                     mask_from_sdl(e.motion.state), e.motion.which == SDL_TOUCH_MOUSEID));
            return true;
        case SDL_MOUSEWHEEL: {
            // Touches already arrive as finger events, so a wheel made from one is swallowed.
            if (e.wheel.which == SDL_TOUCH_MOUSEID) return true;
            // The event carries the pointer where the wheel turned; the global mouse state can be
            // stale and, on high-density screens, in points rather than the canvas's pixels.
            const Vector2 at(static_cast<float>(e.wheel.mouseX), static_cast<float>(e.wheel.mouseY));
            // A wheel turn has no release of its own, so each one is sent as a press and a
            // release. Only the sign of the movement counts: y = 3 gives one WheelUp click, and a
            // diagonal turn gives one click per axis.
            auto click = [&](MouseButton b) {
                input_.dispatch(InputEvent::mouse_button(b, at, true));
                input_.dispatch(InputEvent::mouse_button(b, at, false));
            };
            if (e.wheel.y > 0) click(MouseButton::WheelUp);
            if (e.wheel.y < 0) click(MouseButton::WheelDown);
            if (e.wheel.x > 0) click(MouseButton::WheelRight);
            if (e.wheel.x < 0) click(MouseButton::WheelLeft);
            return true;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            const std::int64_t id = static_cast<std::int64_t>(e.tfinger.fingerId);
            // A touch at x = 0.5 in a 1280-pixel-wide window lands at 640.
            const Vector2 at(e.tfinger.x * window_size_.x, e.tfinger.y * window_size_.y);
            if (e.type == SDL_FINGERDOWN) {
                const int index = finger_index(id, true);
                // Stored so that the first motion has a position to measure from.
                finger_positions_[id] = at;
                input_.dispatch(InputEvent::touch(index, at, true));
            } else if (e.type == SDL_FINGERUP) {
                const int index = finger_index(id, false);
                // The finger is unknown once a focus loss or a move to the background has cleared
                // the maps; its late lift is ignored.
                if (index < 0) return true;
                // The index was read above because this frees it. A finger put down next can take
                // the same index.
                fingers_.erase(id);
                finger_positions_.erase(id);
                input_.dispatch(InputEvent::touch(index, at, false));
            } else {
                const int index = finger_index(id, false);
                if (index < 0) return true;
                // The motion is measured from the last stored position, in pixels: from (100, 50)
                // to (110, 45) gives (10, -5).
                const Vector2 before = finger_positions_[id];
                finger_positions_[id] = at;
                input_.dispatch(InputEvent::drag(index, at, at - before));
            }
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            InputEvent ev;
            ev.type = InputEventType::JoypadButton;
            ev.device = static_cast<int>(e.cbutton.which);
            ev.joypad_button = e.cbutton.button;
            ev.pressed = e.type == SDL_CONTROLLERBUTTONDOWN;
            input_.dispatch(ev);
            return true;
        }
        case SDL_CONTROLLERAXISMOTION: {
            InputEvent ev;
            ev.type = InputEventType::JoypadMotion;
            ev.device = static_cast<int>(e.caxis.which);
            ev.axis = e.caxis.axis;
            // SDL's range is -32768 to 32767, so full deflection gives 1.0 one way and very
            // slightly beyond -1.0 the other.
            ev.axis_value = static_cast<float>(e.caxis.value) / 32767.0f;
            input_.dispatch(ev);
            return true;
        }
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED: input_.notify_focus(true); break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // Fingers SDL will never lift again are forgotten with the focus.
                    fingers_.clear();
                    finger_positions_.clear();
                    input_.notify_focus(false);
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    // Updated before the notice, so later touches scale to the new size.
                    window_size_ = {static_cast<float>(e.window.data1), static_cast<float>(e.window.data2)};
                    input_.notify_resized(window_size_);
                    break;
                default: return false;
            }
            return true;
        case SDL_APP_WILLENTERBACKGROUND:
            // As on focus loss, the fingers are dropped without dispatching releases; Input hears
            // only the pause notice.
            fingers_.clear();
            finger_positions_.clear();
            input_.notify_paused(true);
            return true;
        case SDL_APP_DIDENTERFOREGROUND:
            input_.notify_paused(false);
            return true;
        case SDL_APP_LOWMEMORY:
            input_.notify_low_memory();
            return true;
        case SDL_QUIT:
            // The window ends the loop on it too; listeners hear it first.
            input_.notify_close_request();
            return false;
        default:
            return false;
    }
}

}  // namespace velkstra
