/*
 * Follows one pointer from its press to its release and settles only then whether it was a tap.
 * The press records the pointer, the place, the scroll offset, the time and the button beneath;
 * later events of that pointer move the content; the release checks them against the record. The
 * handler listens to the input service while the area is in the tree. A gesture ends through
 * `cancel`, whatever ended it.
 */
#include "game/badges/badge_scroll.hpp"

#include <cmath>
#include <functional>
#include <optional>

#include "engine/core/clock.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/container.hpp"
#include "game/badges/short_tap_button.hpp"

namespace velkstra::game {
namespace {
std::int64_t now_ms() { return static_cast<std::int64_t>(clock::monotonic_msec()); }
}  // namespace

BadgeScroll::BadgeScroll(std::string name) : ScrollContainer(std::move(name)) {
    horizontal_scroll_mode = ScrollMode::Disabled;
    vertical_scroll_mode = ScrollMode::Auto;
    // The UI root's own drag would follow the same press a second time.
    touch_drag = false;
    column_ = emplace_child<VBoxContainer>("BadgeColumn");
    column_->size_flags_horizontal = size_flags::ExpandFill;
    column_->mouse_filter = MouseFilter::Pass;
}

// A `pointer_` of -1 is what marks that no gesture runs. The start place, offset and time may stay
// stale, because the next press overwrites them before they are read.
void BadgeScroll::cancel() {
    pointer_ = -1;
    dragging_ = false;
    target_ = {};
}

void BadgeScroll::enter_tree() {
    ScrollContainer::enter_tree();
    Input& input = tree()->service<Input>();
    input_connection_ = input.input.connect(this, [this](InputEvent& e) { on_input(e); });
    focus_connection_ = input.focus_changed.connect(this, [this](bool focused) {
        if (!focused) cancel();
    });
}

void BadgeScroll::exit_tree() {
    cancel();
    // Each entry into the tree connects anew, so without these calls an area that leaves and
    // returns would have two handlers on one press.
    if (Input* input = tree()->find_service<Input>()) {
        input->input.disconnect(input_connection_);
        input->focus_changed.disconnect(focus_connection_);
    }
    ScrollContainer::exit_tree();
}

void BadgeScroll::visibility_notification() {
    ScrollContainer::visibility_notification();
    cancel();
}

// Searches the subtree depth first and stops at the first match in child order. A hidden or
// disabled button is passed over, though its own children are still searched.
ShortTapButton* BadgeScroll::target_at(Vector2 point) const {
    ShortTapButton* found = nullptr;
    std::function<void(const Node&)> walk = [&](const Node& node) {
        for (const auto& child : node.children()) {
            if (found) return;
            if (auto* b = dynamic_cast<ShortTapButton*>(child.get());
                b && b->is_visible() && !b->disabled() && b->contains_screen_point(point)) {
                found = b;
                return;
            }
            walk(*child);
        }
    };
    walk(*this);
    return found;
}

void BadgeScroll::on_input(InputEvent& event) {
    if (!is_visible_in_tree()) {
        cancel();
        return;
    }
    const std::optional<TouchScroll::PointerStep> step = TouchScroll::pointer_step(event);
    if (!step) return;
    // Tested ahead of the press logic, so a click made from a touch cannot begin or end a gesture
    // of its own.
    if (step->emulated_click) {
        if (contains_screen_point(event.position)) event.handled = true;
        return;
    }
    const int id = step->pointer;
    const bool press = step->press, release = step->release;
    const Vector2 local = to_local(event.position);

    if (press) {
        if (pointer_ != -1 || !contains_screen_point(event.position)) return;
        if (bar_visible(1) && bar_rect(1).has_point(local)) return;
        pointer_ = id;
        start_ = local;
        start_scroll_ = static_cast<float>(scroll_vertical());
        started_ms_ = now_ms();
        dragging_ = false;
        ShortTapButton* target = target_at(event.position);
        // Kept as an id and looked up again at the release, so no raw pointer is held while the
        // page may rebuild its cards; a lookup that yields null is simply no tap.
        target_ = target ? target->instance_id() : ObjectId{};
        event.handled = true;
        return;
    }
    if (pointer_ == -1 || id != pointer_) return;
    event.handled = true;
    // Once set, this stays set until the gesture ends: a finger that returns to its start does not
    // become a tap again. The distance counts both axes, so a sideways slide spoils the tap too.
    if ((local - start_).length() > DEADZONE) dragging_ = true;
    // Worked out from the press each time, not added up, so rounding never accumulates. Pressed at
    // y 300 with the scroll at 200, a finger now at 260 gives 200 + 300 - 260 = 240.
    if (dragging_) set_scroll_vertical(static_cast<int>(std::lround(start_scroll_ + start_.y - local.y)));
    if (!release) return;

    auto* target = dynamic_cast<ShortTapButton*>(Object::from_id(target_));
    const bool tap = !dragging_ && !event.canceled && now_ms() - started_ms_ <= TAP_MS &&
                     contains_screen_point(event.position) && target && !target->disabled() &&
                     target->contains_screen_point(event.position);
    // The gesture is forgotten before the signal goes out, so whatever the tap sets off finds the
    // area ready for a new press.
    cancel();
    if (!tap) return;
    // Taking the focus can run other code, so the button is held by a handle and tested again
    // before its signal is raised.
    const Handle<ShortTapButton> live(target);
    if (target->focus_mode != FocusMode::None) target->grab_focus();
    if (live) live->short_tapped.emit();
}

}  // namespace velkstra::game
