// BaseButton: the press logic shared by buttons. A press (finger or left mouse button) inside
// arms the button and raises button_down; the release raises button_up and, when it lands inside
// the button and was not cancelled, activates it: a toggle button flips `button_pressed` and
// raises toggled(state), then every button raises `pressed`. A cancelled press (a scroll drag
// took it, the app lost focus) only raises button_up. The accept action activates a focused
// button. A disabled button takes presses (they stop there) but never activates.
#pragma once

#include "engine/ui/control.hpp"

namespace velkstra {

class BaseButton : public Control {
public:
    enum class ActionMode { Press, Release };
    enum class DrawMode { Normal, Pressed, Hover, Disabled, HoverPressed };
    explicit BaseButton(std::string name = "BaseButton");

    bool disabled() const { return disabled_; }
    void set_disabled(bool disabled);
    bool toggle_mode = false;
    bool button_pressed() const { return toggled_on_; }
    // Sets the toggle state; raises toggled when it changes (unless `quiet`).
    void set_pressed(bool on, bool quiet = false);
    ActionMode action_mode = ActionMode::Release;

    bool is_pressing() const { return pressing_; }
    bool is_hovered() const { return hovered_; }
    DrawMode draw_mode() const;

    // Activates as a completed tap would (focus aside): what touch scrolling calls after a tap.
    void activate();

    Signal<> pressed;
    Signal<> button_down;
    Signal<> button_up;
    Signal<bool> toggled;

protected:
    void gui_input(InputEvent& event) override;
    void hover_changed(bool hovered) override { hovered_ = hovered; }
    void pointer_cancelled() override;
    void visibility_notification() override;
    // Hook for subclasses: true when the activation was fully handled there (the option button
    // opens its list instead of toggling or raising `pressed`).
    virtual bool on_activated() { return false; }

private:
    bool disabled_ = false;
    bool toggled_on_ = false;
    bool pressing_ = false;
    bool inside_ = false;
    bool hovered_ = false;
    int pointer_ = -1000;
};

}  // namespace velkstra
