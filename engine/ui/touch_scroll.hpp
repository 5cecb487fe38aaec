// TouchScroll: the scrolling container of every list and long page. A finger or the mouse drags
// the content directly while the buttons inside still answer a short tap.
//
// It sees every input event before the regular control dispatch (Input's first stage). A press on
// its content that it owns (see pointer_target) is taken away from the controls: the container
// alone decides whether the gesture is a drag or a tap. A movement of more than DEADZONE units
// (in the container's own axes, so a container drawn at twice its size needs 16 screen pixels)
// makes it a drag; the drag's axis (horizontal when |x| > |y|) picks what moves: this container
// if it overflows on that axis, else the first enclosing TouchScroll that does. The content then
// follows the finger one to one, measured from the press, with no inertia. A release that ends
// within TAP_MS of the press, without a drag, not cancelled by the system, inside the pressed
// button and inside this container activates that button at the end of the frame: focus, then
// button_down, button_up and pressed, each only while the button still exists, is in the tree,
// visible and enabled. Text fields and sliders (controls that keep their own drag) keep their
// presses; so does an inner plain ScrollContainer.
//
// Invariants: at most one pointer is tracked; the tracked press is forgotten whenever the
// container's visibility changes, the window or the application loses focus, or an event arrives
// while it is not visible. Mouse events synthesised from a touch are never tracked (the touch
// itself is), only kept from reaching the button a second time.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "engine/ui/scroll_container.hpp"

namespace velkstra {

class BaseButton;
class Input;

class TouchScroll : public ScrollContainer {
public:
    static constexpr float DEADZONE = 8.0f;
    static constexpr std::int64_t TAP_MS = 600;

    explicit TouchScroll(std::string name = "TouchScroll");

    // A release that never became a drag taps however long the finger was held (a carousel of
    // cards, where a slow tap still picks), instead of only within TAP_MS.
    bool tap_any_length = false;

    // The topmost visible control at screen point `point` below `node` that takes pointer input
    // (Stop or Pass), or null. Hidden items and layers yield nothing; a clipping control that does
    // not contain the point hides its whole subtree; children are tried topmost first.
    static Control* hit_control(Node* node, Vector2 point);
    // The drawing rank among siblings: a layer's number × 4096, a control's z index, else 0.
    static int draw_order(const Node* node);
    // Whether `point` falls inside the control's rectangle in its own frame.
    static bool contains(const Control& control, Vector2 point);

    struct Ownership {
        bool owned = false;
        BaseButton* button = nullptr;
    };
    // Whether this container owns a press at `at`, and with which button.
    Ownership pointer_target(Vector2 at) const;

    // What a pointer event is to a container that follows one press: its pointer and whether it
    // presses or releases it (neither: a move). Other mouse buttons, motion synthesised from a touch
    // and non-pointer events give nothing; a left click synthesised from a touch comes back marked
    // `emulated_click`, to be kept from the controls but never followed.
    struct PointerStep {
        int pointer = -1;
        bool press = false;
        bool release = false;
        bool emulated_click = false;
    };
    static std::optional<PointerStep> pointer_step(const InputEvent& event);

    void cancel();
    int tracked_pointer() const { return pointer_; }
    bool dragging() const { return dragging_; }

protected:
    void enter_tree() override;
    void exit_tree() override;
    void visibility_notification() override;

private:
    void on_input(InputEvent& event);
    static void activate(ObjectId button);

    int pointer_ = -1;
    Vector2 start_;
    Vector2 start_scroll_;
    bool dragging_ = false;
    ObjectId target_;
    ObjectId destination_;
    std::int64_t started_ms_ = 0;
    // Dropped on leaving the tree, so a container moved elsewhere listens once.
    ConnectionId input_connection_ = 0;
    ConnectionId focus_connection_ = 0;
    ConnectionId pause_connection_ = 0;
};

}  // namespace velkstra
