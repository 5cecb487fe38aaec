/*
 * Follows one pointer from press to release and turns it into either content movement or a button
 * tap. While the node is in the tree, on_input receives the Input service's events, sorts them
 * through pointer_step and, on a press, asks pointer_target whether the gesture belongs here. The
 * tracking fields then carry the gesture until its release or until cancel resets them. The button
 * and the scrolled container are kept as object ids and looked up at each use, because either may
 * be freed in mid-gesture. A tap is handed to activate as a deferred call, after the tracking
 * state has been cleared.
 */
#include "engine/ui/touch_scroll.hpp"

#include "engine/core/node_cast.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/clock.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/base_button.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/option_button.hpp"

namespace velkstra {

namespace {

std::int64_t tap_clock() { return static_cast<std::int64_t>(clock::monotonic_msec()); }

// Halves round away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, where a plain floor(v
// + 0.5) would give -2.
float round_half_away(float v) { return v < 0 ? -std::floor(-v + 0.5f) : std::floor(v + 0.5f); }

// The offset from the press in a container's own axes (rotation and scale undone, no translation).
Vector2 own_axes(const Control& c, Vector2 delta) { return c.screen_transform().affine_inverse().basis_xform(delta); }

}  // namespace

TouchScroll::TouchScroll(std::string name) : ScrollContainer(std::move(name)) {
    // The UI root's own drag handling would follow the same press a second time.
    touch_drag = false;
}

// Layer 1 ranks 4096, above any sibling control with a z index up to 4095. Plain nodes rank 0,
// level with layer 0 and z index 0; hit_control settles such ties by child order.
int TouchScroll::draw_order(const Node* node) {
    if (const auto* layer = node_cast<CanvasLayer>(node)) return layer->layer * 4096;
    if (const auto* control = node_cast<Control>(node)) return control->z_index;
    return 0;
}

bool TouchScroll::contains(const Control& control, Vector2 point) { return control.contains_screen_point(point); }

// Searches depth first and tests a node after its children. Without clipping, a child is found
// even where it lies outside its parent's rectangle.
Control* TouchScroll::hit_control(Node* node, Vector2 point) {
    auto* control = node_cast<Control>(node);
    if (control) {
        if (!control->is_visible_in_tree()) return nullptr;
        if (control->clip_contents && !contains(*control, point)) return nullptr;
    }
    if (auto* layer = node_cast<CanvasLayer>(node); layer && !layer->visible) return nullptr;
    std::vector<std::pair<int, Node*>> kids;
    for (const auto& child : node->children()) kids.emplace_back(draw_order(child.get()), child.get());
    // The sort must be stable: equal ranks keep tree order, so the reverse walk tries the later
    // sibling first. Children A, B, C with ranks 0, 5, 0 are tried as B, C, A.
    std::stable_sort(kids.begin(), kids.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        if (Control* hit = hit_control(it->second, point)) return hit;
    // An Ignore control is passed over itself, but its children have already had their chance
    // above.
    if (control && control->mouse_filter != MouseFilter::Ignore && contains(*control, point) &&
        control->has_point(control->to_local(point)))
        return control;
    return nullptr;
}

TouchScroll::Ownership TouchScroll::pointer_target(Vector2 at) const {
    if (!is_inside_tree()) return {};
    // The search starts at the tree's root, not at this container, so a control lying over the
    // container takes the press away from it.
    Control* hit = hit_control(tree()->root(), at);
    BaseButton* button = nullptr;
    // Climbs from the hit control to the nearest scroll container, which must be this one. With
    // nested TouchScrolls only the inner one therefore claims the press, and the button kept is
    // the innermost on the way up.
    for (Node* n = hit; n; n = n->parent()) {
        auto* c = node_cast<Control>(n);
        if (c && c->keeps_own_drag()) return {};
        if (auto* b = node_cast<BaseButton>(n); b && !button) button = b;
        if (auto* s = node_cast<ScrollContainer>(n)) {
            if (s != this) return {};
            return {true, button};
        }
    }
    return {};
}

std::optional<TouchScroll::PointerStep> TouchScroll::pointer_step(const InputEvent& event) {
    switch (event.type) {
        case InputEventType::ScreenTouch:
            return PointerStep{event.index, event.pressed, !event.pressed};
        case InputEventType::ScreenDrag:
            return PointerStep{event.index};
        case InputEventType::MouseButton:
            if (event.button != MouseButton::Left) return std::nullopt;
            if (event.emulated) return PointerStep{MOUSE_POINTER, false, false, true};
            return PointerStep{MOUSE_POINTER, event.pressed, !event.pressed};
        case InputEventType::MouseMotion:
            if (event.emulated) return std::nullopt;
            return PointerStep{MOUSE_POINTER};
        default:
            return std::nullopt;
    }
}

// A pointer_ of -1 means idle. The start position, start scroll and start time keep their old
// values, since the next press overwrites them.
void TouchScroll::cancel() {
    pointer_ = -1;
    dragging_ = false;
    target_ = {};
    destination_ = {};
}

void TouchScroll::enter_tree() {
    ScrollContainer::enter_tree();
    Input& input = tree()->service<Input>();
    input_connection_ = input.input.connect(this, [this](InputEvent& e) { on_input(e); });
    focus_connection_ = input.focus_changed.connect(this, [this](bool focused) {
        if (!focused) cancel();
    });
    pause_connection_ = input.pause_changed.connect(this, [this](bool paused) {
        if (paused) cancel();
    });
}

void TouchScroll::exit_tree() {
    cancel();
    // The lookup may yield null, so leaving the tree also works when the Input service is no
    // longer there.
    if (Input* input = tree()->find_service<Input>()) {
        input->input.disconnect(input_connection_);
        input->focus_changed.disconnect(focus_connection_);
        input->pause_changed.disconnect(pause_connection_);
    }
    ScrollContainer::exit_tree();
}

void TouchScroll::visibility_notification() {
    ScrollContainer::visibility_notification();
    cancel();
}

void TouchScroll::on_input(InputEvent& event) {
    if (!event.is_pointer()) return;
    if (!is_visible_in_tree()) {
        cancel();
        return;
    }
    const std::optional<PointerStep> step = pointer_step(event);
    if (!step) return;
    // Ownership is worked out afresh from the position, not from pointer_, so this holds whether
    // the touch is still followed or already released.
    if (step->emulated_click) {
        // The touch was followed already: only keep the button from taking it again.
        if (contains(*this, event.position) && pointer_target(event.position).owned) event.handled = true;
        return;
    }
    const int id = step->pointer;
    const bool press = step->press, release = step->release;

    if (press) {
        // While one pointer is tracked, a second press is ignored and left unhandled for the other
        // controls.
        if (pointer_ != -1 || !contains(*this, event.position)) return;
        const Ownership owned = pointer_target(event.position);
        if (!owned.owned) return;
        pointer_ = id;
        start_ = event.position;
        start_scroll_ = scroll_offset();
        dragging_ = false;
        target_ = owned.button ? owned.button->instance_id() : ObjectId{};
        started_ms_ = tap_clock();
        destination_ = instance_id();
        event.handled = true;
        return;
    }
    // The second test matters for an event whose own index is -1, which would otherwise match the
    // idle mark.
    if (id != pointer_ || pointer_ == -1) return;

    const Vector2 offset = own_axes(*this, event.position - start_);
    // Dragging is never switched back during the gesture, so returning to the start point does not
    // make it a tap again. An offset of (6, 6) has length 8.49 and starts a drag; exactly (8, 0)
    // does not.
    if (!dragging_ && offset.length() > DEADZONE) {
        dragging_ = true;
        const int axis = std::abs(offset.x) > std::abs(offset.y) ? 0 : 1;
        // The destination is chosen once, as the drag begins. If no enclosing container overflows
        // on this axis either, it stays this one.
        if (!overflow(axis)) {
            for (Node* n = parent(); n; n = n->parent())
                if (auto* outer = node_cast<TouchScroll>(n); outer && outer->overflow(axis)) {
                    destination_ = outer->instance_id();
                    // The offset saved at the press belongs to this container, so it is replaced
                    // by the one of the container that will move.
                    start_scroll_ = outer->scroll_offset();
                    break;
                }
        }
    }
    if (dragging_)
        if (auto* dest = object_detail::object_cast<ScrollContainer>(Object::from_id(destination_))) {
            // The movement is converted again because the destination may be scaled or rotated
            // differently from this container.
            const Vector2 d = own_axes(*dest, event.position - start_);
            Vector2 s = dest->scroll_offset();
            // Both enabled axes move, whichever axis chose the destination. Content goes against
            // the offset: from scroll 100, a finger 30 units up (d.y = -30) gives 130. Starting
            // from the saved value each time keeps rounding from adding up.
            if (dest->axis_enabled(0)) s.x = round_half_away(start_scroll_.x - d.x);
            if (dest->axis_enabled(1)) s.y = round_half_away(start_scroll_.y - d.y);
            dest->set_scroll_offset(s);
        }
    event.handled = true;
    if (!release) return;

    auto* target = object_detail::object_cast<BaseButton>(Object::from_id(target_));
    // Must be computed before cancel(), which clears dragging_ and target_; the id is copied below
    // for the same reason.
    const bool tap = !dragging_ && !event.canceled && (tap_any_length || tap_clock() - started_ms_ <= TAP_MS) && target &&
                     !target->disabled() && contains(*target, event.position) && contains(*this, event.position);
    const ObjectId button = target_;
    cancel();
    // The deferred call captures only the button's id, so it does not depend on this container
    // still existing.
    if (tap) tree()->call_deferred([button] { activate(button); });
}

void TouchScroll::activate(ObjectId id) {
    // Focus changes and signal handlers can free, hide or disable the button, so it is looked up
    // again after each such step and the sequence stops once the lookup gives null.
    auto live = [id]() -> BaseButton* {
        auto* b = object_detail::object_cast<BaseButton>(Object::from_id(id));
        return b && b->is_inside_tree() && b->is_visible_in_tree() && !b->disabled() ? b : nullptr;
    };
    BaseButton* b = live();
    if (!b) return;
    if (b->focus_mode != FocusMode::None) b->grab_focus();
    if (!(b = live())) return;
    // An option button opens its list instead and gets none of the signals below.
    if (auto* choice = dynamic_cast<OptionButton*>(b)) {
        choice->show_popup();
        return;
    }
    // The toggle state flips before the signals, so their handlers already read the new state.
    if (b->toggle_mode) b->set_pressed(!b->button_pressed());
    if (!(b = live())) return;
    b->button_down.emit();
    if (!(b = live())) return;
    b->button_up.emit();
    if (!(b = live())) return;
    b->pressed.emit();
}

}  // namespace velkstra
