// InputMap: named actions bound to keys, mouse buttons and joypad buttons. The defaults hold the
// actions the UI needs: "ui_accept", "ui_cancel", "ui_left/right/up/down", "ui_focus_next/prev".
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/input_event.hpp"

namespace velkstra {

struct InputBinding {
    InputEventType type = InputEventType::Key;
    Key key = Key::None;
    MouseButton button = MouseButton::None;
    int joypad_button = -1;
};

class InputMap {
public:
    InputMap();

    void add_action(const std::string& action);
    void erase_action(std::string_view action);
    bool has_action(std::string_view action) const;
    void bind_key(const std::string& action, Key key);
    void bind_mouse_button(const std::string& action, MouseButton button);
    void bind_joypad_button(const std::string& action, int button);
    const std::vector<InputBinding>& bindings(std::string_view action) const;

    // True when `event` is one of the action's bindings (pressed or released).
    bool matches(const InputEvent& event, std::string_view action) const;
    // The keys bound to the action (for polling).
    std::vector<Key> keys_of(std::string_view action) const;

private:
    std::map<std::string, std::vector<InputBinding>, std::less<>> actions_;
};

}  // namespace velkstra
