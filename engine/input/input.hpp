// Input: the per-tree input service. Every event from the platform (or from a test) enters
// through dispatch(), which keeps the polled state (held keys, touches, mouse) and then hands
// the event on in three stages, each skipped once the event is marked handled:
//   1. the `input` signal: code that must see every event first (touch scrolling, joysticks);
//   2. the GUI dispatcher (the UI root routes pointer events to controls, keys to the focus);
//   3. the `unhandled_input` signal: the scene's own keys and touches.
// A press of Escape or of the mouse's back button that no stage handled is then the platform's
// back request (notify_back_request), as the back key is on a phone: desktop players go back
// (and, from the first screen, quit) the way phone players do. The mouse's back button skips
// the GUI stage: it is no click on whatever lies under the pointer.
// Application events (focus, pause, back, resize) are separate calls with their own signals.
// Vibration goes to a platform handler and is a no-op where there is none.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/core/signal.hpp"
#include "engine/input/input_event.hpp"
#include "engine/input/input_map.hpp"

namespace velkstra {

class Input : public TreeService {
public:
    explicit Input(SceneTree&) {}

    // --- events ---
    void dispatch(InputEvent& event);
    void dispatch(InputEvent&& event) { dispatch(event); }
    // The GUI stage (installed by the UI root).
    void set_gui_dispatcher(std::function<void(InputEvent&)> dispatcher) { gui_dispatcher_ = std::move(dispatcher); }

    Signal<InputEvent&> input;
    Signal<InputEvent&> unhandled_input;

    // --- polling ---
    bool is_key_pressed(Key key) const { return keys_.count(key) != 0; }
    // Whether the key at the place `key` has on a US layout is held, whatever the layout.
    bool is_physical_key_pressed(Key key) const { return physical_keys_.count(key) != 0; }
    bool is_mouse_button_pressed(MouseButton button) const { return mouse_buttons_.count(button) != 0; }
    Vector2 mouse_position() const { return mouse_position_; }
    // Fingers held now, by index, with their last position.
    const std::map<int, Vector2>& touches() const { return touches_; }
    bool is_touch_held(int index) const { return touches_.count(index) != 0; }

    InputMap& actions() { return actions_; }
    const InputMap& actions() const { return actions_; }
    bool is_action_pressed(std::string_view action) const;
    bool is_action_event(const InputEvent& event, std::string_view action) const { return actions_.matches(event, action); }

    // --- application ---
    // Losing focus (or being paused) releases every held key, button and touch: each held touch
    // is dispatched as a cancelled release so controls and scenes drop what they follow.
    void notify_focus(bool focused);
    void notify_paused(bool paused);
    // The platform's back request: first offered to `back_claim` (a modal overlay that owns Back
    // while it is open sets the flag), then, unclaimed, raised as back_requested.
    void notify_back_request() {
        bool claimed = false;
        back_claim.emit(claimed);
        if (!claimed) back_requested.emit();
    }
    void notify_resized(Vector2 size) { resized.emit(size); }
    // The window's close (the program is about to end) and the system's low-memory warning.
    void notify_close_request() { close_requested.emit(); }
    void notify_low_memory() { low_memory.emit(); }
    bool has_focus() const { return focused_; }
    bool is_app_paused() const { return app_paused_; }

    Signal<bool> focus_changed;   // true: focus in
    Signal<bool> pause_changed;   // true: paused by the system
    Signal<bool&> back_claim;
    Signal<> back_requested;
    Signal<> close_requested;
    Signal<> low_memory;
    // Whether the system's back request may also close the application (a phone's default); a
    // page that handles back itself turns it off while it is shown and restores it after.
    bool quit_on_go_back = true;
    Signal<Vector2> resized;

    // --- platform services ---
    void vibrate(int duration_ms, float amplitude = 1.0f);
    void set_vibration_handler(std::function<void(int, float)> handler) { vibration_handler_ = std::move(handler); }
    // The on-screen keyboard, shown while a text field holds the focus.
    void show_virtual_keyboard(const std::string& text);
    void hide_virtual_keyboard();
    bool is_virtual_keyboard_shown() const { return keyboard_shown_; }
    void set_virtual_keyboard_handler(std::function<void(bool, const std::string&)> handler) {
        keyboard_handler_ = std::move(handler);
    }

private:
    void track(const InputEvent& event);
    void release_everything();

    std::function<void(InputEvent&)> gui_dispatcher_;
    std::set<Key> keys_;
    // Held keys by position: physical key -> the key the layout named when it went down.
    std::map<Key, Key> physical_keys_;
    std::set<MouseButton> mouse_buttons_;
    std::map<int, Vector2> touches_;
    Vector2 mouse_position_;
    InputMap actions_;
    bool focused_ = true;
    bool app_paused_ = false;
    bool keyboard_shown_ = false;
    std::function<void(int, float)> vibration_handler_;
    std::function<void(bool, const std::string&)> keyboard_handler_;
};

}  // namespace velkstra
