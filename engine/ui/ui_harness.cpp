/*
 * Turns control names and window points into the events a finger, a mouse or a keyboard would
 * send, and reads the resulting state back. Events go through Input::dispatch rather than straight
 * to a control, so hit testing, focus and hover run as they do in play. The touch gestures are
 * built from press, move and release, which share the last point of each finger so that a move can
 * report its distance.
 */
#include "engine/ui/ui_harness.hpp"

#include "engine/ui/base_button.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"

namespace velkstra {

UiHarness::UiHarness(SceneTree& tree, Vector2 size) : tree_(tree), input_(tree.service<Input>()), ui_(tree.service<UiRoot>()) {
    ui_.set_viewport_size(size);
}

void UiHarness::resize(Vector2 size) {
    ui_.set_viewport_size(size);
    input_.notify_resized(size);
    layout();
}

void UiHarness::layout() {
    ui_.layout();
    ui_.build_draw_lists();
}

void UiHarness::frame(double delta) {
    tree_.iteration(delta);
    layout();
}

// Null both when no node has the name and when the node found is not a Control.
Control* UiHarness::find(std::string_view name) const {
    return dynamic_cast<Control*>(tree_.root()->find_child(name, true));
}

Vector2 UiHarness::center_of(std::string_view name) {
    layout();
    const Control* c = find(name);
    // Half the size is a local point, so a 100x40 control placed unscaled at (10, 20) gives (60,
    // 40). A missing control gives (0, 0), which is also a valid point.
    return c ? c->screen_transform().xform(c->size() * 0.5f) : Vector2();
}

bool UiHarness::tap(std::string_view name, int finger) {
    layout();
    const Control* c = find(name);
    // True means the tap was sent, not that this control received it: another control drawn over
    // its centre takes the press.
    if (!c || !c->is_visible_in_tree()) return false;
    tap_at(c->screen_transform().xform(c->size() * 0.5f), finger);
    return true;
}

void UiHarness::tap_at(Vector2 p, int finger) {
    press(p, finger);
    release(p, finger);
}

bool UiHarness::click(std::string_view name) {
    layout();
    const Control* c = find(name);
    if (!c || !c->is_visible_in_tree()) return false;
    const Vector2 p = c->screen_transform().xform(c->size() * 0.5f);
    // The motion comes first so that hover reaches the control before the button goes down.
    input_.dispatch(InputEvent::mouse_motion(p));
    input_.dispatch(InputEvent::mouse_button(MouseButton::Left, p, true));
    input_.dispatch(InputEvent::mouse_button(MouseButton::Left, p, false));
    tree_.flush();
    return true;
}

void UiHarness::wheel(Vector2 p, MouseButton notch) {
    layout();
    input_.dispatch(InputEvent::mouse_motion(p));
    input_.dispatch(InputEvent::mouse_button(notch, p, true));
    input_.dispatch(InputEvent::mouse_button(notch, p, false));
    layout();
}

void UiHarness::press(Vector2 p, int finger) {
    layout();
    last_[finger] = p;
    input_.dispatch(InputEvent::touch(finger, p, true));
}

void UiHarness::move(Vector2 p, int finger) {
    // A finger with no recorded point moves by zero instead of jumping from the origin.
    const Vector2 before = last_.count(finger) ? last_[finger] : p;
    last_[finger] = p;
    input_.dispatch(InputEvent::drag(finger, p, p - before));
    layout();
}

void UiHarness::release(Vector2 p, int finger, bool canceled) {
    last_.erase(finger);
    input_.dispatch(InputEvent::touch(finger, p, false, canceled));
    tree_.flush();  // deferred work the release started (a screen switch, a pop-up closing)
    layout();
}

void UiHarness::drag(Vector2 from, Vector2 to, int steps, int finger) {
    press(from, finger);
    // At least one move is sent and the division below never sees zero. Dragging 80 pixels in 8
    // steps moves 10 at a time, so the first step already passes the default drag_deadzone of 8.
    const int n = steps < 1 ? 1 : steps;
    for (int i = 1; i <= n; ++i) move(from.lerp(to, static_cast<float>(i) / n), finger);
    release(to, finger);
}

void UiHarness::key(Key k, bool shift) {
    InputEvent down = InputEvent::key_event(k, true);
    down.shift = shift;
    input_.dispatch(down);
    InputEvent up = InputEvent::key_event(k, false);
    up.shift = shift;
    input_.dispatch(up);
    tree_.flush();
}

void UiHarness::type(const std::string& text) { input_.dispatch(InputEvent::text_input(text)); }

std::string UiHarness::text_of(std::string_view name) const {
    const Control* c = find(name);
    if (const auto* l = dynamic_cast<const Label*>(c)) return l->text();
    if (const auto* b = dynamic_cast<const Button*>(c)) return b->text();
    if (const auto* e = dynamic_cast<const LineEdit*>(c)) return e->text();
    return {};
}

bool UiHarness::is_visible(std::string_view name) const {
    const Control* c = find(name);
    return c && c->is_visible_in_tree();
}

bool UiHarness::is_disabled(std::string_view name) const {
    const auto* b = dynamic_cast<const BaseButton*>(find(name));
    return b && b->disabled();
}

}  // namespace velkstra
