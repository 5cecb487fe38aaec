/*
 * Keeps a list of bindings under each action name and tests events against it. The constructor
 * fills in the UI defaults through the same bind calls that callers use. Matching and key listing
 * both read through bindings(), so an unknown action behaves like one with nothing bound.
 */
#include "engine/input/input_map.hpp"

namespace velkstra {

InputMap::InputMap() {
    bind_key("ui_accept", Key::Enter);
    bind_key("ui_accept", Key::KpEnter);
    bind_key("ui_accept", Key::Space);
    bind_joypad_button("ui_accept", 0);
    bind_key("ui_cancel", Key::Escape);
    bind_key("ui_cancel", Key::Back);
    bind_joypad_button("ui_cancel", 1);
    bind_key("ui_left", Key::Left);
    bind_key("ui_right", Key::Right);
    bind_key("ui_up", Key::Up);
    bind_key("ui_down", Key::Down);
    bind_key("ui_focus_next", Key::Tab);
    add_action("ui_focus_prev");  // Shift+Tab, recognised by the focus code itself
}

// try_emplace leaves an existing action and its bindings alone, so adding twice loses nothing.
void InputMap::add_action(const std::string& action) { actions_.try_emplace(action); }

void InputMap::erase_action(std::string_view action) {
    if (auto it = actions_.find(action); it != actions_.end()) actions_.erase(it);
}

bool InputMap::has_action(std::string_view action) const { return actions_.find(action) != actions_.end(); }

// operator[] creates the action on first use, so add_action() need not come first. Duplicates are
// kept: a key bound twice is returned twice by keys_of().
void InputMap::bind_key(const std::string& action, Key key) {
    actions_[action].push_back({InputEventType::Key, key, MouseButton::None, -1});
}

void InputMap::bind_mouse_button(const std::string& action, MouseButton button) {
    actions_[action].push_back({InputEventType::MouseButton, Key::None, button, -1});
}

void InputMap::bind_joypad_button(const std::string& action, int button) {
    actions_[action].push_back({InputEventType::JoypadButton, Key::None, MouseButton::None, button});
}

// Unknown actions share one empty list, so the reference is valid either way. Binding more to an
// action may move the elements inside its list.
const std::vector<InputBinding>& InputMap::bindings(std::string_view action) const {
    static const std::vector<InputBinding> none;
    const auto it = actions_.find(action);
    return it == actions_.end() ? none : it->second;
}

bool InputMap::matches(const InputEvent& event, std::string_view action) const {
    for (const InputBinding& b : bindings(action)) {
        if (b.type != event.type) continue;
        switch (event.type) {
            case InputEventType::Key:
                // Compares the named key, not physical_key, and ignores modifiers: Shift+Enter
                // still matches "ui_accept".
                if (b.key == event.key) return true;
                break;
            case InputEventType::MouseButton:
                if (b.button == event.button) return true;
                break;
            case InputEventType::JoypadButton:
                // The device is not compared, so the button matches on whichever joypad sent it.
                if (b.joypad_button == event.joypad_button) return true;
                break;
            default:
                break;
        }
    }
    return false;
}

std::vector<Key> InputMap::keys_of(std::string_view action) const {
    std::vector<Key> out;
    for (const InputBinding& b : bindings(action))
        if (b.type == InputEventType::Key) out.push_back(b.key);
    return out;
}

}  // namespace velkstra
