/*
 * Lays out and draws the controls of one scene tree and routes input to them. Layout, drawing and
 * hit testing start from collect_layers, which groups top controls by canvas layer; drawing walks
 * the groups forwards and hit testing walks them backwards, so what is drawn last is hit first.
 * Input enters at gui_input and splits into pointer routing, which keeps one Press per pointer
 * until release, and key routing, which starts at the focused control. Focus, hover and presses
 * are stored as object ids, while the cached lists hold raw pointers and depend on the root's
 * structure version to be refreshed.
 */
#include "engine/ui/ui_root.hpp"

#include "engine/core/node_cast.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "engine/input/input.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/control.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/core/translation.hpp"

namespace velkstra {
namespace {

// Ids are looked up again at each use because a handler may remove a control between two events.
// Callers check the result for null.
template <typename T>
T* resolve(ObjectId id) {
    return object_detail::object_cast<T>(Object::from_id(id));
}

// Walks the tree parents first. `layer` is the nearest CanvasLayer above `node`, or null for the
// default layer; a nested layer starts a group of its own.
void collect(Node* node, std::vector<Node*>& layers_out, std::vector<std::pair<Node*, Control*>>& tops, Node* layer) {
    for (const auto& child : node->children()) {
        Node* n = child.get();
        if (auto* cl = node_cast<CanvasLayer>(n)) {
            layers_out.push_back(cl);
            collect(cl, layers_out, tops, cl);
            continue;
        }
        if (auto* c = node_cast<Control>(n)) {
            // Only the direct parent counts, so a control under a plain node is a top even when
            // that node itself sits inside another control.
            if (!node_cast<Control>(node)) tops.emplace_back(layer, c);
        }
        collect(n, layers_out, tops, layer);
    }
}

// Children of a node in drawing order (z index, then tree order); layers are separate.
std::vector<Control*> drawn_children(Node* node) {
    std::vector<Control*> kids;
    for (const auto& child : node->children())
        if (auto* c = node_cast<Control>(child.get())) kids.push_back(c);
    // The sort must be stable so that equal z indexes keep tree order: A, B, C with z 1, 0, 0 are
    // drawn as B, C, A.
    std::stable_sort(kids.begin(), kids.end(), [](const Control* a, const Control* b) { return a->z_index < b->z_index; });
    return kids;
}

void all_controls(Node* node, std::vector<Control*>& out) {
    for (const auto& child : node->children()) {
        if (auto* c = node_cast<Control>(child.get())) out.push_back(c);
        all_controls(child.get(), out);
    }
}

// Used for keyboard traversal only. A press can focus a control with any mode other than None, so
// the focus owner may be a control this rejects.
bool is_focusable(const Control* c) {
    return c->focus_mode == FocusMode::All && c->is_visible_in_tree() && c->is_inside_tree();
}

}  // namespace

UiRoot::UiRoot(SceneTree& tree) : tree_(tree) {
    // The callback captures `this`, so the destructor has to take it out of Input again.
    tree_.service<Input>().set_gui_dispatcher([this](InputEvent& e) { gui_input(e); });
}

UiRoot::~UiRoot() {
    if (Input* input = tree_.find_service<Input>()) input->set_gui_dispatcher(nullptr);
}

const std::vector<UiRoot::LayerEntry>& UiRoot::collect_layers() const {
    Node* root = tree_.root();
    // The default entry is added on every rebuild, so an empty list can only mean that nothing was
    // collected yet.
    const bool reshaped = root != layers_root_ || root->structure_version() != layers_structure_ ||
                          layers_in_tree_order_.empty();
    if (reshaped) {
        std::vector<Node*> layers;
        std::vector<std::pair<Node*, Control*>> tops;
        collect(root, layers, tops, nullptr);
        std::vector<LayerEntry>& entries = layers_in_tree_order_;
        entries.clear();
        // Pushed first so that the stable sort draws the default layer before any CanvasLayer that
        // is also numbered 0.
        entries.push_back({nullptr, 0, {}});
        for (Node* n : layers) {
            auto* cl = static_cast<CanvasLayer*>(n);
            entries.push_back({cl, cl->layer, {}});
        }
        for (auto& [layer, control] : tops) {
            for (LayerEntry& e : entries)
                if (e.layer == layer) { e.tops.push_back(control); break; }
        }
        layers_root_ = root;
        layers_structure_ = root->structure_version();
    }
    bool renumbered = false;
    // A layer's number is a plain field that can change without a new structure version, so it is
    // compared on each call.
    for (LayerEntry& e : layers_in_tree_order_)
        if (e.layer && e.layer->layer != e.number) {
            e.number = e.layer->layer;
            renumbered = true;
        }
    if (reshaped || renumbered) {
        // Sorting starts again from tree order, not from the last result. If A and B share number
        // 1 and A goes to 2 and back, sorting the old result would leave B before A.
        layers_ = layers_in_tree_order_;
        std::stable_sort(layers_.begin(), layers_.end(), [](const LayerEntry& a, const LayerEntry& b) { return a.number < b.number; });
    }
    return layers_;
}

void UiRoot::layout() {
    if (translation::revision() != locale_revision_) {
        // Stored before notifying, so a layout started from within the notification does not
        // notify again.
        locale_revision_ = translation::revision();
        notify_locale_changed();
    }
    // Two passes: wrapped labels learn their width in the first and their height counts in the
    // second, so a column of wrapped texts settles within the frame.
    // A copy: a control's resize handler may reshape the tree while the pass runs.
    const auto entries = collect_layers();
    for (int pass = 0; pass < 2; ++pass)
    for (const LayerEntry& e : entries) {
        Vector2 size = viewport_size_;
        if (e.layer) {
            // Hidden layers are given the viewport size too; they are skipped only after this.
            e.layer->set_viewport_size(viewport_size_);
            size = e.layer->canvas_size();
        }
        if (e.layer && !e.layer->visible) continue;
        for (Control* c : e.tops) {
            // A hidden top control is not laid out, so its rectangle may be out of date until the
            // first layout after it is shown.
            if (!c->is_visible()) continue;
            c->check_minimum_inputs();
            c->place_by_anchors(*c, size);
            c->layout_children();
        }
    }
}

const std::vector<CanvasLayerDraw>& UiRoot::build_draw_lists() {
    draw_lists_.clear();
    view_covered_ = false;
    const Rect2 viewport(Vector2(), viewport_size_);
    // Depth-first search that ends at the first shown control covering the viewport. A hidden
    // control rules out its whole subtree.
    std::function<void(Control*)> find_cover = [&](Control* c) {
        if (view_covered_ || !c->is_visible()) return;
        if (c->covers_view && c->global_rect().encloses(viewport)) {
            view_covered_ = true;
            return;
        }
        for (Control* child : drawn_children(c)) find_cover(child);
    };
    const auto entries = collect_layers();
    for (const LayerEntry& e : entries) {
        if (e.layer && !e.layer->visible) continue;
        if (e.tops.empty()) continue;
        for (Control* c : e.tops) find_cover(c);
        CanvasLayerDraw d;
        d.layer = e.number;
        d.list.clear();
        const Transform2D scale = Transform2D::scaling({content_scale, content_scale});
        // The content scale is applied outside the layer's transform, so layer offsets grow with
        // it: with scale 2, a point the layer puts at (10, 5) lands at (20, 10).
        d.list.push_transform(scale * (e.layer ? e.layer->final_transform() : Transform2D()));
        std::vector<Control*> tops = e.tops;
        std::stable_sort(tops.begin(), tops.end(), [](const Control* a, const Control* b) { return a->z_index < b->z_index; });
        for (Control* c : tops) {
            // A top control under a hidden control-less parent chain still obeys its own flag.
            c->draw_tree(d.list, Color(1, 1, 1, 1));
        }
        d.list.pop_transform();
        // Empty lists are dropped, so an index into draw_lists_ is not a layer index; use the
        // entry's `layer` number instead.
        if (!d.list.empty()) draw_lists_.push_back(std::move(d));
    }
    has_effect_ = false;
    for (const CanvasLayerDraw& layer : draw_lists_)
        for (const CanvasCommand& c : layer.list.commands())
            if (!c.effect.empty()) has_effect_ = true;
    return draw_lists_;
}

namespace {

// A word-wise mix: the fields of a few hundred controls are hashed every frame.
struct FieldHash {
    std::uint64_t h = 1469598103934665603ull;
    // Each word is mixed into the running value, so the order of the fields counts: swapping two
    // different values normally changes the result.
    void word(std::uint64_t v) { h = (h ^ v) * 0x100000001b3ull + (h >> 29); }
    void f(float v) {
        // Hashes the bits rather than the value, so 0.0 and -0.0 count as different. That costs at
        // most an extra rebuild.
        std::uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        word(bits);
    }
    void v2(Vector2 v) { f(v.x); f(v.y); }
    void color(const Color& c) { f(c.r); f(c.g); f(c.b); f(c.a); }
};

}  // namespace

// Sums up what the picture depends on so that frame_end can compare two frames. Although const, it
// refreshes the flat_ and shown_ caches as it goes.
UiRoot::Marks UiRoot::marks() const {
    Node* root = tree_.root();
    if (root != flat_root_ || root->structure_version() != flat_structure_) {
        flat_.clear();
        std::function<void(Node*)> add = [&](Node* node) {
            for (const auto& child : node->children()) {
                if (auto* c = node_cast<Control>(child.get())) {
                    const std::size_t at = flat_.size();
                    flat_.push_back({c, 0});
                    add(c);
                    // The end is known only once the children are in, and it is written by index
                    // because adding them may reallocate flat_. For A with children B and C,
                    // followed by D, the ends are 3, 2, 3 and 4.
                    flat_[at].end = flat_.size();
                } else {
                    add(child.get());
                }
            }
        };
        add(root);
        flat_root_ = root;
        flat_structure_ = root->structure_version();
        // shown_ still points at controls of the old tree, so this value forces it to be collected
        // again below.
        shown_changes_ = ~std::uint64_t{0};
    }
    FieldHash fields;
    for (const LayerEntry& e : collect_layers()) {
        if (!e.layer) continue;
        fields.word(e.layer->visible);
        fields.word(static_cast<std::uint64_t>(e.number));
        const Transform2D t = e.layer->final_transform();
        fields.v2(t.x);
        fields.v2(t.y);
        fields.v2(t.origin);
    }
    const std::uint64_t changes = Control::change_count();
    if (changes != shown_changes_) {
        shown_.clear();
        for (std::size_t i = 0; i < flat_.size();) {
            if (!flat_[i].control->is_visible()) {
                // Jumps past the whole subtree of a hidden control, so shown_ holds only controls
                // with no hidden control above them.
                i = flat_[i].end;
                continue;
            }
            shown_.push_back(flat_[i].control);
            ++i;
        }
        shown_changes_ = changes;
    }
    // Which controls are shown is in the change count already: only their fields are mixed in.
    for (const Control* c : shown_) {
        fields.color(c->modulate);
        fields.color(c->self_modulate);
        fields.v2(c->scale);
        fields.v2(c->pivot_offset);
        fields.f(c->rotation);
        // Packs three fields into one word: z index from bit 2 up, clip_contents in bit 1,
        // covers_view in bit 0. A z index of 3 with clipping only gives 12 + 2 = 14.
        fields.word(static_cast<std::uint64_t>(c->z_index) << 2 | std::uint64_t{c->clip_contents} << 1 | c->covers_view);
        fields.word(c->minimum_inputs());
        fields.word(c->look_inputs());
    }
    Marks m;
    m.structure = root->structure_version();
    m.changes = changes;
    m.fields = fields.h;
    m.locale = translation::revision();
    m.viewport = viewport_size_;
    m.content_scale = content_scale;
    return m;
}

void UiRoot::frame_end(double delta) {
    held_ = false;
    // An unseen frame leaves the draw lists and marks untouched, and its time is not added to
    // since_built_.
    if (unseen) return;
    if (hold_unchanged && !undrawn) {
        since_built_ += delta;
        // The marks taken before layout: a change made by layout itself (a control that settles
        // over two frames) makes the next frame build again.
        const Marks now = marks();
        // A frame is held only when the UI covers the whole viewport, since the marks say nothing
        // about what shows behind it. Effects change with time and also prevent holding. With
        // frames of 0.2 s, the ones at 0.2 and 0.4 may be held and the one at 0.6 is built.
        if (built_ && now == built_marks_ && view_covered_ && !has_effect_ && since_built_ < REBUILD_SECONDS) {
            held_ = true;
            return;
        }
        built_marks_ = now;
        built_ = true;
        since_built_ = 0.0;
    } else {
        // Forgets the last marks, so the first frame after holding is switched on, or after
        // undrawn is switched off, is built.
        built_ = false;
    }
    layout();
    if (undrawn) {
        draw_lists_.clear();
        view_covered_ = false;
        has_effect_ = false;
        return;
    }
    build_draw_lists();
}

Control* UiRoot::hit_control(Node* node, Vector2 point) {
    auto* control = node_cast<Control>(node);
    if (control) {
        if (!control->is_visible()) return nullptr;
        // Clipping cuts off the children too. Without it, a child that sticks out of its parent
        // can still be hit there.
        if (control->clip_contents && !control->contains_screen_point(point)) return nullptr;
    }
    if (auto* layer = node_cast<CanvasLayer>(node); layer && !layer->visible) return nullptr;
    const auto kids = drawn_children(node);
    // Children are tried before the control itself, last drawn first, because they are drawn over
    // it.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        if (Control* hit = hit_control(*it, point)) return hit;
    // Ignore takes out only the control itself; its children have already had their chance above.
    if (control && control->mouse_filter != MouseFilter::Ignore && control->contains_screen_point(point) &&
        control->has_point(control->to_local(point)))
        return control;
    return nullptr;
}

Control* UiRoot::control_at(Vector2 point) {
    const auto entries = collect_layers();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->layer && !it->layer->visible) continue;
        std::vector<Control*> tops = it->tops;
        std::stable_sort(tops.begin(), tops.end(), [](const Control* a, const Control* b) { return a->z_index < b->z_index; });
        for (auto t = tops.rbegin(); t != tops.rend(); ++t) {
            if (!(*t)->is_visible_in_tree()) continue;
            if (Control* hit = hit_control(*t, point)) return hit;
        }
    }
    return nullptr;
}

void UiRoot::deliver(Control* control, InputEvent& event) {
    const bool wheel = event.type == InputEventType::MouseButton &&
                       (event.button == MouseButton::WheelUp || event.button == MouseButton::WheelDown ||
                        event.button == MouseButton::WheelLeft || event.button == MouseButton::WheelRight);
    // A control that stops the pointer keeps the wheel from its parents, but not from the scroll
    // containers around it: a list of buttons must scroll under the wheel wherever it points.
    bool stopped = false;
    // Bubbles from the control to its parents until one handles the event. The mouse filter
    // applies to pointer events only, so keys also reach controls that ignore the mouse.
    for (Control* c = control; c && !event.handled; c = c->parent_control()) {
        if (c->mouse_filter == MouseFilter::Ignore && event.is_pointer()) continue;
        if (stopped && !node_cast<ScrollContainer>(c)) continue;
        c->run_gui_input(event);
        if (event.handled) break;
        if (event.is_pointer() && c->mouse_filter == MouseFilter::Stop) {
            if (wheel) {
                stopped = true;
                continue;
            }
            event.handled = true;
            break;
        }
    }
    // A wheel event stopped by a control counts as handled even when no scroll container above
    // took it.
    if (stopped) event.handled = true;
}

void UiRoot::gui_input(InputEvent& event) {
    // A press, a hover or a key may change any control's look (its pressed or hovered state).
    Control::mark_changed();
    if (event.is_pointer()) {
        if (event.emulated) return;
        route_pointer(event);
    } else if (event.type == InputEventType::Key || event.type == InputEventType::Text ||
               event.type == InputEventType::JoypadButton || event.type == InputEventType::JoypadMotion) {
        route_key(event);
    }
}

void UiRoot::update_hover(Control* control) {
    Control* old = resolve<Control>(hover_);
    if (old == control) return;
    Control::mark_changed();
    // Updated before the callbacks and signals run, so a handler that asks for hovered() gets the
    // new control.
    hover_ = control ? control->instance_id() : ObjectId{};
    if (old) {
        old->hover_changed(false);
        old->mouse_exited.emit();
    }
    if (control) {
        control->hover_changed(true);
        control->mouse_entered.emit();
    }
}

void UiRoot::cancel_press(int pointer, bool tell_target) {
    auto it = presses_.find(pointer);
    if (it == presses_.end()) return;
    const ObjectId target = it->second.target;
    // Erased before the target is told, so its handler already finds the press gone.
    presses_.erase(it);
    if (tell_target)
        if (Control* c = resolve<Control>(target)) c->pointer_cancelled();
}

void UiRoot::begin_drag(Press& press, Vector2 point) {
    auto* scroll = resolve<ScrollContainer>(press.scroll);
    // Set before the target is told: control_leaving keeps presses that are dragging, so `press`
    // stays valid even if the target leaves the tree in response.
    press.dragging = true;
    if (Control* target = resolve<Control>(press.target); target && target != scroll) target->pointer_cancelled();
    // The container may be gone by now. The press then stays a drag without a destination, and its
    // later events are consumed without scrolling anything.
    if (!scroll) return;
    // The axis of the first movement picks the container that moves: this one if it can scroll
    // that way, else the first enclosing one that can.
    const Vector2 d = scroll->screen_transform().affine_inverse().basis_xform(point - press.start);
    // A tie counts as vertical, so a movement of (5, 5) picks axis 1.
    const int axis = std::abs(d.x) > std::abs(d.y) ? 0 : 1;
    ScrollContainer* destination = scroll;
    if (!scroll->overflow(axis)) {
        for (Node* n = scroll->parent(); n; n = n->parent())
            if (auto* outer = node_cast<ScrollContainer>(n); outer && outer->overflow(axis)) {
                destination = outer;
                break;
            }
    }
    press.destination = destination->instance_id();
    // The drag is measured from this offset for its whole length, so rounding errors do not add up
    // from event to event.
    press.start_scroll = destination->scroll_offset();
    destination->drag_started();
}

void UiRoot::route_pointer(InputEvent& event) {
    const int pointer = event.pointer_id();
    const bool is_button = event.is_pointer_button();
    const bool primary = event.type == InputEventType::ScreenTouch ||
                         (event.type == InputEventType::MouseButton && event.button == MouseButton::Left);

    if (is_button && event.pressed) {
        Control* hit = control_at(event.position);
        if (primary) {
            if (presses_.count(pointer)) cancel_press(pointer, true);  // a lost release
            if (!hit) {
                // Touching empty space drops the focus, while a mouse click there leaves it in
                // place.
                if (Control* f = focus_owner(); f && event.type != InputEventType::MouseButton) f->release_focus();
                return;
            }
            Press p;
            p.target = hit->instance_id();
            p.start = event.position;
            // The walk ends at the first control that keeps its own drag, or at the first scroll
            // container even if its touch_drag is off. In both cases p.scroll may stay unset, and
            // then the press never becomes a scroll drag.
            for (Node* n = hit; n; n = n->parent()) {
                if (auto* c = node_cast<Control>(n); c && c->keeps_own_drag()) break;
                if (auto* s = node_cast<ScrollContainer>(n)) {
                    if (s->touch_drag) p.scroll = s->instance_id();
                    break;  // only the innermost scroll container takes the drag
                }
            }
            // Stored before focus changes and delivery, so that control_leaving can find and drop
            // it if a handler removes the control.
            presses_[pointer] = p;
            if (hit->focus_mode != FocusMode::None) hit->grab_focus();
        }
        if (hit) deliver(hit, event);
        return;
    }

    auto it = presses_.find(pointer);
    const bool moving = event.type == InputEventType::ScreenDrag || event.type == InputEventType::MouseMotion;
    // With no press held, only mouse motion and the release of a secondary button are delivered. A
    // primary release or a touch drag without a press goes nowhere.
    if (it == presses_.end()) {
        if (event.type == InputEventType::MouseMotion) {
            Control* hit = control_at(event.position);
            update_hover(hit);
            if (hit) deliver(hit, event);
        } else if (is_button && !primary) {
            if (Control* hit = control_at(event.position)) deliver(hit, event);
        }
        return;
    }
    // Another button released while the press is held goes to the control under the pointer and
    // leaves the press alone.
    if (is_button && !primary) {
        if (Control* hit = control_at(event.position)) deliver(hit, event);
        return;
    }

    Press& press = it->second;
    // The distance is in window pixels and must exceed the dead zone: with the default of 8, a
    // movement of exactly 8 is still a press.
    if (moving && !press.dragging && press.scroll.is_valid() && event.position.distance_to(press.start) > drag_deadzone)
        begin_drag(press, event.position);

    if (press.dragging) {
        if (auto* dest = resolve<ScrollContainer>(press.destination)) {
            const Vector2 d = dest->screen_transform().affine_inverse().basis_xform(event.position - press.start);
            // Halves round away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
            auto round_half_away = [](float v) { return v < 0 ? -std::floor(-v + 0.5f) : std::floor(v + 0.5f); };
            Vector2 s = dest->scroll_offset();
            if (dest->axis_enabled(0)) s.x = round_half_away(press.start_scroll.x - d.x);
            // The content follows the pointer, so the offset moves the other way: starting at
            // offset 100, a pointer going from y 300 to 260 on an unscaled container gives 100 +
            // 40 = 140.
            if (dest->axis_enabled(1)) s.y = round_half_away(press.start_scroll.y - d.y);
            dest->set_scroll_offset(s);
            if (is_button) dest->drag_ended();
        }
        event.handled = true;
        if (is_button) presses_.erase(it);
        return;
    }

    Control* target = resolve<Control>(press.target);
    // Erased before the handler runs, since the handler may change presses_ itself. `press` and
    // `it` must not be used after this on a release.
    if (is_button) presses_.erase(it);
    if (target && target->is_inside_tree()) {
        // The pressed control follows its pointer wherever it goes; no bubbling past it.
        target->run_gui_input(event);
        // A target that does not stop the pointer passes the event on to its parents, unless it
        // has handled it.
        if (target->mouse_filter == MouseFilter::Stop) event.handled = true;
        else if (!event.handled) deliver(target->parent_control(), event);
    }
    if (event.type == InputEventType::MouseMotion) update_hover(control_at(event.position));
}

void UiRoot::route_key(InputEvent& event) {
    // The focused control gets the key first; focus moves only if nothing on the way up handled
    // it.
    if (Control* f = focus_owner(); f && f->is_visible_in_tree()) deliver(f, event);
    if (event.handled || event.type != InputEventType::Key || !event.pressed) return;
    const Input& input = tree_.service<Input>();
    if (event.key == Key::Tab) {
        focus_next(event.shift);
        // Tab works without a focus owner and then starts at one end of the list. The arrow
        // actions need an owner, so without one they stay unhandled.
        event.handled = true;
    } else if (focus_owner() && (input.is_action_event(event, "ui_down") || input.is_action_event(event, "ui_right"))) {
        focus_next(false);
        event.handled = true;
    } else if (focus_owner() && (input.is_action_event(event, "ui_up") || input.is_action_event(event, "ui_left"))) {
        focus_next(true);
        event.handled = true;
    }
}

Control* UiRoot::focus_owner() const { return resolve<Control>(focus_); }

// Null clears the focus. The focus mode is not checked here, so callers decide whether the control
// may take it.
void UiRoot::set_focus(Control* control) {
    Control* old = focus_owner();
    if (old == control) return;
    Control::mark_changed();
    // Stored before the callbacks, so handlers that ask for focus_owner() see the new one.
    focus_ = control ? control->instance_id() : ObjectId{};
    if (old) {
        old->focus_changed(false);
        old->focus_exited.emit();
    }
    if (control) {
        control->focus_changed(true);
        control->focus_entered.emit();
        // Scroll containers above the new focus bring it into view when they follow focus.
        for (Node* n = control->parent(); n; n = n->parent())
            if (auto* s = node_cast<ScrollContainer>(n); s && s->follow_focus) s->ensure_control_visible(control);
    }
}

void UiRoot::focus_next(bool backwards) {
    std::vector<Control*> all;
    all_controls(tree_.root(), all);
    std::vector<Control*> focusable;
    for (Control* c : all)
        if (is_focusable(c)) focusable.push_back(c);
    if (focusable.empty()) return;
    Control* current = focus_owner();
    auto it = std::find(focusable.begin(), focusable.end(), current);
    std::size_t index = 0;
    if (it != focusable.end()) {
        const std::size_t i = static_cast<std::size_t>(it - focusable.begin());
        // Adding the size first keeps the unsigned index from wrapping below zero: with 3
        // controls, going back from 0 gives (0 + 3 - 1) % 3 = 2.
        index = backwards ? (i + focusable.size() - 1) % focusable.size() : (i + 1) % focusable.size();
    } else if (backwards) {
        index = focusable.size() - 1;
    }
    set_focus(focusable[index]);
}

Control* UiRoot::hovered() const { return resolve<Control>(hover_); }

// An installed translator replaces the translation layer entirely; its result is used as it is,
// with no fallback.
std::string UiRoot::translate(const std::string& text) const {
    return translator_ ? translator_(text) : translation::translate(text);
}

void UiRoot::notify_locale_changed() {
    std::vector<Control*> all;
    all_controls(tree_.root(), all);
    // Hidden controls are included, so a page shown later does not keep sizes measured for the old
    // texts.
    for (Control* c : all) c->update_minimum_size();
}

void UiRoot::control_leaving(Control* control) {
    const ObjectId id = control->instance_id();
    if (focus_ == id) {
        // Cleared directly rather than through set_focus, so the control gets focus_changed(false)
        // but focus_exited is not emitted.
        focus_ = {};
        control->focus_changed(false);
    }
    if (hover_ == id) hover_ = {};
    for (auto it = presses_.begin(); it != presses_.end();) {
        // A drag outlives its target because it moves the destination container, so a row may
        // leave the tree while its list is being scrolled.
        if (it->second.target == id && !it->second.dragging) it = presses_.erase(it);
        else ++it;
    }
}

}  // namespace velkstra
