// BadgeScroll: the vertical scroll area of the badge grid, which takes for itself every touch and
// left-mouse gesture that starts inside it, so a finger that starts a scroll on a card's button
// never presses it. The content follows the finger once it has moved more than DEADZONE px; a
// release within TAP_MS of a still press, inside the area and inside the button that was under
// the press, raises that button's `short_tapped` at once. Buttons inside never see these
// gestures; mouse clicks emulated from a touch inside the area are swallowed.
//
// Invariants: at most one gesture is followed; it is forgotten on `cancel()`, when the area is
// shown or hidden, leaves the tree, or the window loses focus. Another pointer's events pass to
// the controls below (a second finger is judged by the button's own rule). A press on the
// visible scroll bar is left to the bar.
#pragma once

#include <cstdint>

#include "engine/core/object.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/touch_scroll.hpp"

namespace velkstra {
class VBoxContainer;
}

namespace velkstra::game {

class ShortTapButton;

class BadgeScroll : public ScrollContainer {
public:
    // The same thresholds as every other scrolling list, so a gesture feels alike everywhere.
    static constexpr float DEADZONE = TouchScroll::DEADZONE;
    static constexpr std::int64_t TAP_MS = TouchScroll::TAP_MS;

    explicit BadgeScroll(std::string name = "BadgeScroll");

    // The column the page fills (the card grid, the empty-state text).
    VBoxContainer* column() const { return column_; }
    void cancel();
    int followed_pointer() const { return pointer_; }
    bool dragging() const { return dragging_; }

protected:
    void enter_tree() override;
    void exit_tree() override;
    void visibility_notification() override;

private:
    void on_input(InputEvent& event);
    ShortTapButton* target_at(Vector2 screen_point) const;

    VBoxContainer* column_ = nullptr;
    int pointer_ = -1;
    Vector2 start_;
    float start_scroll_ = 0.0f;
    std::int64_t started_ms_ = 0;
    bool dragging_ = false;
    ObjectId target_;
    ConnectionId input_connection_ = 0;
    ConnectionId focus_connection_ = 0;
};

}  // namespace velkstra::game
