/*
 * Implements the base control: placement by anchors, cached minimum sizes, transforms, visibility,
 * focus and drawing. A change that affects measuring drops the cached minimum of the control and
 * its control ancestors; the next `layout_children` pass measures again, places children and then
 * descends. `draw_tree` later walks the same tree and lends each control the draw list for the
 * length of its draw calls. Lookups of the layer, the UI root and the parent size go up through
 * the parents or the scene tree, so they have fallbacks for a control outside a tree.
 */
#include "engine/ui/control.hpp"

#include <atomic>

#include "engine/core/node_cast.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/font.hpp"
#include "engine/ui/style_box.hpp"
#include "engine/core/translation.hpp"
#include "engine/ui/ui_root.hpp"

namespace velkstra {
namespace {

// Widens a span that is under its minimum, on the side `grow` names. A span of 40 to 60 with a
// minimum of 50 becomes 40 to 90 with End, 10 to 60 with Begin and 25 to 75 with Both.
Rect2 anchored_axis_fix(float begin, float end, float minimum, GrowDirection grow, float& out_begin) {
    float size = end - begin;
    if (size < minimum) {
        switch (grow) {
            case GrowDirection::End: break;
            case GrowDirection::Begin: begin = end - minimum; break;
            case GrowDirection::Both: begin -= (minimum - size) * 0.5f; break;
        }
        size = minimum;
    }
    out_begin = begin;
    return Rect2(begin, 0, size, 0);
}

}  // namespace

// Anchors are fractions of the parent and offsets are pixels added to them, both ordered left,
// top, right, bottom. In a parent 800 wide, anchors 0 and 1 with offsets 10 and -10 span 10 to
// 790.
Rect2 anchored_rect(const std::array<float, 4>& a, const std::array<float, 4>& o, Vector2 parent, Vector2 minimum,
                    GrowDirection grow_h, GrowDirection grow_v) {
    float x = 0, y = 0;
    const Rect2 h = anchored_axis_fix(a[0] * parent.x + o[0], a[2] * parent.x + o[2], minimum.x, grow_h, x);
    const Rect2 v = anchored_axis_fix(a[1] * parent.y + o[1], a[3] * parent.y + o[3], minimum.y, grow_v, y);
    // The helper returns its length in `size.x` for either axis, so the height is read from
    // `v.size.x`.
    return Rect2(x, y, h.size.x, v.size.x);
}

namespace {
// One counter for all controls. Relaxed order is enough because the number itself is the only
// thing read; it does not publish other data between threads.
std::atomic<std::uint64_t> change_marks{0};
}  // namespace

void Control::mark_changed() { change_marks.fetch_add(1, std::memory_order_relaxed); }
std::uint64_t Control::change_count() { return change_marks.load(std::memory_order_relaxed); }

Control::Control(std::string name) : Node(std::move(name)) {}
Control::~Control() = default;

// Setting the same value does nothing, so code may call this each frame without dropping the
// parent's cached minimum.
void Control::set_anchor(Side side, float value) {
    float& a = anchors_[static_cast<int>(side)];
    if (a == value) return;
    a = value;
    placement_changed();
}

void Control::set_offset(Side side, float value) {
    float& o = offsets_[static_cast<int>(side)];
    if (o == value) return;
    o = value;
    placement_changed();
}

// Sets the four together so that a change is announced once rather than per side.
void Control::set_anchors(float l, float t, float r, float b) {
    const std::array<float, 4> a{l, t, r, b};
    if (a == anchors_) return;
    anchors_ = a;
    placement_changed();
}

void Control::set_offsets(float l, float t, float r, float b) {
    const std::array<float, 4> o{l, t, r, b};
    if (o == offsets_) return;
    offsets_ = o;
    placement_changed();
}

// A parent may measure itself from where its children are anchored (a page as tall as its
// content), so a move drops the parent's cached minimum size and its ancestors'.
void Control::placement_changed() {
    mark_changed();
    // The control's own cached minimum stays; the caches are dropped from the parent upwards.
    if (Control* p = parent_control()) p->update_minimum_size();
}

// Changes the anchors alone. The offsets stay as they are and now count from the new anchor
// points.
void Control::set_anchors_preset(LayoutPreset p) {
    float l = 0, t = 0, r = 0, b = 0;
    switch (p) {
        case LayoutPreset::TopLeft: break;
        case LayoutPreset::TopRight: l = r = 1; break;
        case LayoutPreset::BottomLeft: t = b = 1; break;
        case LayoutPreset::BottomRight: l = r = t = b = 1; break;
        case LayoutPreset::CenterLeft: t = b = 0.5f; break;
        case LayoutPreset::CenterTop: l = r = 0.5f; break;
        case LayoutPreset::CenterRight: l = r = 1; t = b = 0.5f; break;
        case LayoutPreset::CenterBottom: l = r = 0.5f; t = b = 1; break;
        case LayoutPreset::Center: l = r = t = b = 0.5f; break;
        case LayoutPreset::LeftWide: b = 1; break;
        case LayoutPreset::TopWide: r = 1; break;
        case LayoutPreset::RightWide: l = r = 1; b = 1; break;
        case LayoutPreset::BottomWide: t = b = 1; r = 1; break;
        case LayoutPreset::VCenterWide: t = b = 0.5f; r = 1; break;
        case LayoutPreset::HCenterWide: l = r = 0.5f; b = 1; break;
        case LayoutPreset::FullRect: r = b = 1; break;
    }
    set_anchors(l, t, r, b);
}

// Offsets are made from the minimum size at the time of the call; later growth goes in the
// direction stored here. With TopRight, a minimum width of 100 and m = 8, the offsets are -108 and
// -8, and the control grows to the left.
void Control::set_anchors_and_offsets_preset(LayoutPreset p, float m) {
    set_anchors_preset(p);
    const Vector2 min = get_combined_minimum_size();
    auto axis = [&](float a0, float a1, float minimum, float& o0, float& o1, GrowDirection& grow) {
        // The grow direction of a stretched axis is left as it was.
        if (a0 != a1) {  // stretched: margins inward
            o0 = m;
            o1 = -m;
        } else if (a0 == 0.0f) {
            o0 = m;
            o1 = m + minimum;
            grow = GrowDirection::End;
        } else if (a0 == 1.0f) {
            o0 = -m - minimum;
            o1 = -m;
            grow = GrowDirection::Begin;
        } else {
            // Any anchor pair strictly between 0 and 1 centres the control on that point, and the
            // margin is ignored.
            o0 = -minimum * 0.5f;
            o1 = minimum * 0.5f;
            grow = GrowDirection::Both;
        }
    };
    axis(anchors_[0], anchors_[2], min.x, offsets_[0], offsets_[2], grow_horizontal);
    axis(anchors_[1], anchors_[3], min.y, offsets_[1], offsets_[3], grow_vertical);
    // Needed even after `set_anchors_preset`, which announces nothing if the anchors were already
    // right, and because the offsets were written directly.
    placement_changed();
}

namespace {
// Falls back from parent control to layer to UI root. With none of them the size is zero, and
// offsets then equal plain coordinates.
Vector2 parent_size_of(const Control& c) {
    if (const Control* p = c.parent_control()) return p->size();
    if (const auto* layer = node_cast<CanvasLayer>(c.parent())) return layer->canvas_size();
    if (const UiRoot* ui = c.ui_root()) return ui->viewport_size();
    return {};
}
}  // namespace

// Keeps the anchors and solves for the offsets, so that a later layout by anchors arrives at the
// same place. With both horizontal anchors at 1 in a parent 800 wide, x = 700 and width 50 give
// offsets of -100 and -50.
void Control::set_position(Vector2 p) {
    const Vector2 ps = parent_size_of(*this);
    const Vector2 s = rect_.size;
    const std::array<float, 4> before = offsets_;
    offsets_[0] = p.x - anchors_[0] * ps.x;
    offsets_[1] = p.y - anchors_[1] * ps.y;
    offsets_[2] = p.x + s.x - anchors_[2] * ps.x;
    offsets_[3] = p.y + s.y - anchors_[3] * ps.y;
    // Takes effect at once, so the position can be read before the next layout.
    rect_.position = p;
    if (before != offsets_) placement_changed();
}

void Control::set_size(Vector2 s) {
    const Vector2 ps = parent_size_of(*this);
    const std::array<float, 4> before = offsets_;
    // The offsets keep the size that was asked for, while the rect below is raised to the minimum.
    // Asking for 10 where the minimum is 40 shows 40, and the request of 10 applies again if the
    // minimum shrinks.
    offsets_[2] = rect_.position.x + s.x - anchors_[2] * ps.x;
    offsets_[3] = rect_.position.y + s.y - anchors_[3] * ps.y;
    if (before != offsets_) placement_changed();
    const Vector2 min = get_combined_minimum_size();
    set_rect(Rect2(rect_.position, {std::max(s.x, min.x), std::max(s.y, min.y)}));
}

// Common end point of the layout code. A move alone is counted as a change but emits nothing.
void Control::set_rect(const Rect2& r) {
    const bool size_changed = !(r.size == rect_.size);
    if (!(r.position == rect_.position) || size_changed) mark_changed();
    rect_ = r;
    if (size_changed) {
        // A wrapping flow, for instance, needs another height at another width. The cache is
        // dropped before `resized` goes out, so handlers measure with the new size.
        if (minimum_depends_on_size()) update_minimum_size();
        resized.emit();
    }
}

void Control::set_custom_minimum_size(Vector2 s) {
    if (s == custom_minimum_size_) return;
    custom_minimum_size_ = s;
    update_minimum_size();
}

// The cache holds while its flag, the structure version and the fingerprint of the inputs all
// match. The fingerprint catches public fields, such as a separation, that were assigned without a
// setter. The custom minimum can only raise the measured size.
Vector2 Control::get_combined_minimum_size() const {
    const std::uint64_t inputs = minimum_inputs();
    if (!min_cache_valid_ || min_cache_structure_ != structure_version() || min_cache_inputs_ != inputs) {
        const Vector2 m = get_minimum_size();
        min_cache_ = {std::max(m.x, custom_minimum_size_.x), std::max(m.y, custom_minimum_size_.y)};
        min_cache_valid_ = true;
        min_cache_structure_ = structure_version();
        min_cache_inputs_ = inputs;
    }
    return min_cache_;
}

// The whole chain up, always: an ancestor may hold a size measured while this control's was
// already dropped (a parent that does not ask every child), so stopping early could leave it stale.
void Control::update_minimum_size() {
    mark_changed();
    for (const Control* c = this; c; c = c->parent_control()) c->min_cache_valid_ = false;
    // Emitted after the whole chain is dropped, so a handler that asks for a size gets a fresh
    // one. The ancestors do not emit.
    minimum_size_changed.emit();
}

// Reads from right to left: pivot to the origin, scale, rotate, then move into place. The pivot
// stays put under any rotation or scale: position (100, 100) with pivot (50, 20) keeps it at (150,
// 120) in the parent.
Transform2D Control::local_transform() const {
    const Transform2D basis = Transform2D::rotation(rotation) * Transform2D::scaling(scale);
    return Transform2D::translation(rect_.position + pivot_offset) * basis * Transform2D::translation(-pivot_offset);
}

Transform2D Control::screen_transform() const {
    Transform2D t = local_transform();
    for (Node* n = parent(); n; n = n->parent()) {
        if (auto* c = node_cast<Control>(n)) {
            t = c->local_transform() * t;
            continue;
        }
        // The nearest layer ends the walk: controls above it have no influence on this transform.
        // Any other kind of node ends it too, without adding anything.
        if (auto* layer = node_cast<CanvasLayer>(n)) return layer->final_transform() * t;
        break;
    }
    return t;
}

// All four corners are needed because a rotated control is not aligned to the axes; the result is
// its bounding box and can cover more than the control.
Rect2 Control::global_rect() const {
    const Transform2D t = screen_transform();
    const Vector2 pts[4] = {t.xform({0, 0}), t.xform({rect_.size.x, 0}), t.xform(rect_.size), t.xform({0, rect_.size.y})};
    Vector2 lo = pts[0], hi = pts[0];
    for (const Vector2& p : pts) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return Rect2(lo, hi - lo);
}

Vector2 Control::to_local(Vector2 screen_point) const { return screen_transform().affine_inverse().xform(screen_point); }

// Tests in local space, so a rotated control is hit on its real shape and not on its bounding box.
bool Control::contains_screen_point(Vector2 point) const { return Rect2({}, rect_.size).has_point(to_local(point)); }

void Control::set_visible(bool v) {
    if (v == visible_) return;
    visible_ = v;
    update_minimum_size();  // containers skip hidden children
    visibility_notification();
    visibility_changed.emit();
}

bool Control::is_visible_in_tree() const {
    if (!visible_) return false;
    for (Node* n = parent(); n; n = n->parent()) {
        if (auto* c = node_cast<Control>(n)) {
            if (!c->visible_) return false;
            continue;
        }
        // The nearest layer decides, whatever lies above it, matching where `screen_transform`
        // stops.
        if (auto* layer = node_cast<CanvasLayer>(n)) return layer->visible;
    }
    return true;
}

// Null outside a tree or when the tree has no UI root, so callers check the result.
UiRoot* Control::ui_root() const { return tree() ? tree()->find_service<UiRoot>() : nullptr; }

bool Control::has_focus() const {
    const UiRoot* ui = ui_root();
    return ui && ui->focus_owner() == this;
}

void Control::grab_focus() {
    if (focus_mode == FocusMode::None || !is_inside_tree()) return;
    tree()->service<UiRoot>().set_focus(this);
}

void Control::release_focus() {
    // Only the current owner may clear the focus; a late call cannot take it from another control.
    if (UiRoot* ui = ui_root(); ui && ui->focus_owner() == this) ui->set_focus(nullptr);
}

void Control::check_minimum_inputs() {
    // An invalid cache needs no check, as it will be measured again anyway.
    if (min_cache_valid_ && minimum_inputs() != min_cache_inputs_) update_minimum_size();
}

// Measured outside the tree, texts were translated without the tree's translator.
void Control::engine_enter_tree() { min_cache_valid_ = false; }

// The root is found through the tree, so this has to run while the control still belongs to one.
void Control::engine_exit_tree() {
    if (UiRoot* ui = ui_root()) ui->control_leaving(this);
}

void Control::run_gui_input(InputEvent& event) {
    // Points to the caller's event and is valid only during `gui_input`; it is cleared so that no
    // pointer to a finished event remains.
    current_event_ = &event;
    gui_input(event);
    current_event_ = nullptr;
}

// Without a UI root the global translation is used, so the same text can measure differently
// before and after entering the tree.
std::string Control::translated(const std::string& text) const {
    if (!auto_translate) return text;
    const UiRoot* ui = ui_root();
    return ui ? ui->translate(text) : translation::translate(text);
}

Control* Control::parent_control() const { return node_cast<Control>(parent()); }

// Looks up through controls only; another kind of node in between gives null.
CanvasLayer* Control::canvas_layer() const {
    for (Node* n = parent(); n; n = n->parent()) {
        if (auto* layer = node_cast<CanvasLayer>(n)) return layer;
        if (!node_cast<Control>(n)) return nullptr;
    }
    return nullptr;
}

// Searches depth first in tree order and does not test this control's own name. A match deep under
// the first child wins over a later direct child.
Control* Control::find_control(std::string_view name) const {
    for (const auto& child : children()) {
        if (auto* c = node_cast<Control>(child.get()); c && c->name() == name) return c;
        if (auto* c = node_cast<Control>(child.get())) {
            if (Control* found = c->find_control(name)) return found;
        } else if (Node* n = child->find_child(name, true)) {
            if (auto* found = node_cast<Control>(n)) return found;
        }
    }
    return nullptr;
}

void Control::place_by_anchors(Control& child, Vector2 parent_size) const {
    child.set_rect(anchored_rect(child.anchors_, child.offsets_, parent_size, child.get_combined_minimum_size(),
                                 child.grow_horizontal, child.grow_vertical));
}

// Default layout by anchors, which containers replace. Hidden children keep their old rects.
void Control::sort_children() {
    for (const auto& child : children())
        if (auto* c = node_cast<Control>(child.get()); c && c->visible_) place_by_anchors(*c, rect_.size);
}

// A hidden control is not laid out, nor anything under it: the menus stay in the tree behind a
// round, and their minimum sizes would be measured again every frame the HUD's texts change.
// Shown again, it is placed by the next layout, before the frame that draws it.
void Control::layout_children() {
    if (!visible_) return;
    // Runs before sorting, so that placement does not use a minimum measured from old field
    // values. Deeper controls are checked when the recursion reaches their parent.
    for (const auto& child : children())
        if (auto* c = node_cast<Control>(child.get())) c->check_minimum_inputs();
    // Must come before the recursion: each child needs its final size before it can place its own
    // children.
    sort_children();
    for (const auto& child : children())
        if (auto* c = node_cast<Control>(child.get())) c->layout_children();
}

// Draws the control, then its children, then `draw_over`, which therefore lands on top of the
// children. `modulate` passes down to the children, `self_modulate` colours only this control.
void Control::draw_tree(CanvasDrawList& list, Color inherited) {
    if (!visible_) return;
    list.push_transform(local_transform());
    const Color own = inherited * modulate;
    draw_list_ = &list;
    draw_modulate_ = own * self_modulate;
    draw();
    draw_list_ = nullptr;
    // Set after `draw`, so the control's own drawing is not clipped, while the children and
    // `draw_over` are.
    if (clip_contents) list.push_clip(Rect2({}, rect_.size));
    std::vector<Control*> kids;
    for (const auto& child : children())
        if (auto* c = node_cast<Control>(child.get())) kids.push_back(c);
    // Stable, so children with equal `z_index` stay in tree order. The index orders siblings only;
    // it cannot lift a control above its parent's siblings.
    std::stable_sort(kids.begin(), kids.end(), [](const Control* a, const Control* b) { return a->z_index < b->z_index; });
    for (Control* c : kids) c->draw_tree(list, own);
    draw_list_ = &list;
    draw_modulate_ = own * self_modulate;
    draw_over();
    draw_list_ = nullptr;
    // The clip was pushed inside the transform, so it has to be popped first.
    if (clip_contents) list.pop_clip();
    list.pop_transform();
}

// --- drawing helpers ---

void Control::draw_rect(const Rect2& rect, const Color& color, bool filled, float width) {
    // `draw_list_` is set only during `draw` and `draw_over`; called at any other time, these
    // helpers do nothing. Each applies `draw_modulate_` itself, so callers pass plain colours.
    if (!draw_list_) return;
    if (filled) draw_list_->add_rect(rect, color * draw_modulate_);
    else draw_list_->add_rect_outline(rect, color * draw_modulate_, width);
}

void Control::draw_line(Vector2 a, Vector2 b, const Color& color, float width) {
    if (draw_list_) draw_list_->add_line(a, b, color * draw_modulate_, width);
}

void Control::draw_polyline(const std::vector<Vector2>& points, const Color& color, float width, bool closed) {
    if (draw_list_) draw_list_->add_polyline(points, color * draw_modulate_, width, closed);
}

void Control::draw_colored_polygon(const std::vector<Vector2>& points, const Color& color) {
    if (draw_list_) draw_list_->add_polygon(points, {color * draw_modulate_});
}

void Control::draw_polygon(const std::vector<Vector2>& points, const std::vector<Color>& colors,
                           const std::vector<Vector2>& uvs, TextureRef texture) {
    if (!draw_list_) return;
    std::vector<Color> c = colors;
    for (Color& k : c) k = k * draw_modulate_;
    // One colour stands for the whole polygon and is repeated for each point.
    if (c.size() == 1 && points.size() > 1) c.assign(points.size(), c[0]);
    draw_list_->add_polygon(points, c, uvs, std::move(texture));
}

void Control::draw_circle(Vector2 center, float radius, const Color& color) {
    if (draw_list_) draw_list_->add_circle(center, radius, color * draw_modulate_);
}

void Control::draw_arc(Vector2 center, float radius, float a0, float a1, int segments, const Color& color, float width) {
    if (draw_list_) draw_list_->add_arc(center, radius, a0, a1, color * draw_modulate_, width, segments);
}

void Control::draw_texture_rect(const TextureRef& texture, const Rect2& rect, const Color& mod, Rect2 source) {
    if (draw_list_) draw_list_->add_texture_rect(texture, rect, mod * draw_modulate_, source);
}

void Control::draw_style_box(const StyleBox& style, const Rect2& rect) {
    if (draw_list_) style.draw(*draw_list_, rect, draw_modulate_);
}

float Control::draw_string(const FontRef& font, Vector2 baseline, const std::string& text, int font_size, const Color& color) {
    // Gives 0 outside drawing, so the result cannot be used to measure text beforehand.
    if (!draw_list_ || !font) return 0.0f;
    return font->draw(*draw_list_, baseline, text, font_size, color * draw_modulate_);
}

float Control::draw_string_outline(const FontRef& font, Vector2 baseline, const std::string& text, int font_size, int size,
                                   const Color& color) {
    if (!draw_list_ || !font || size <= 0) return 0.0f;
    // Eight offset copies: close enough to a stroked outline at the sizes the HUD uses.
    const float s = static_cast<float>(size);
    // The diagonals use 0.7, about 1/√2, so all eight copies lie at nearly the same distance from
    // the text.
    const Vector2 dirs[8] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-0.7f, -0.7f}, {0.7f, -0.7f}, {-0.7f, 0.7f}, {0.7f, 0.7f}};
    float w = 0.0f;
    // Draws only the offset copies; the caller draws the text itself afterwards, on top. The
    // result is that of the last copy, not a sum.
    for (const Vector2& d : dirs) w = font->draw(*draw_list_, baseline + d * s, text, font_size, color * draw_modulate_);
    return w;
}

}  // namespace velkstra
