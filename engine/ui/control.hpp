// Control: the base of every UI element, a Node with a rectangle in its parent's frame.
//
// Placement. A control inside a plain control (or directly under a CanvasLayer) is placed by its
// anchors (fractions of the parent's size, left/top/right/bottom) plus offsets in pixels; a
// control inside a Container is placed by the container, which reads the child's minimum size,
// size flags and stretch ratio. A control is never smaller than its combined minimum size (the
// larger of `custom_minimum_size` and what its content needs); the grow direction says which
// edge moves when it has to grow.
//
// Drawing. draw() runs every frame in the control's own frame (origin at its top-left corner,
// pivot/scale/rotation already applied) and uses the draw_* helpers, which apply the inherited
// modulate. Children draw after their parent, in tree order (then by z_index among siblings).
//
// Input. gui_input() receives the pointer events that the UI root routes to this control and the
// keys while it has the focus; call accept_event() (or set event.handled) to consume one. The
// mouse filter decides routing: Stop consumes every pointer event that reaches the control, Pass
// hands unconsumed events on to the parent, Ignore makes the control transparent (its children
// still take input).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <string>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/input/input_event.hpp"
#include "engine/math/color.hpp"
#include "engine/math/rect2.hpp"
#include "engine/render/canvas.hpp"
#include "engine/render/texture.hpp"

namespace velkstra {

class CanvasLayer;
class Font;
class StyleBox;
class UiRoot;
using FontRef = std::shared_ptr<Font>;

// A hash of the values a minimum size is computed from (see Control::minimum_inputs). Mixed a
// word at a time: the UI root asks every shown control for it on every frame it keeps.
class MinimumInputs {
public:
    template <typename T>
    MinimumInputs& operator<<(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        const auto* p = reinterpret_cast<const unsigned char*>(&value);
        std::size_t i = 0;
        for (; i + sizeof(std::uint64_t) <= sizeof(T); i += sizeof(std::uint64_t)) {
            std::uint64_t w = 0;
            std::memcpy(&w, p + i, sizeof w);
            mix(w);
        }
        if (i < sizeof(T)) {
            std::uint64_t w = 0;
            std::memcpy(&w, p + i, sizeof(T) - i);
            mix(w);
        }
        return *this;
    }
    std::uint64_t value() const { return hash_; }

private:
    void mix(std::uint64_t w) { hash_ = (hash_ ^ w) * 0x100000001b3ull + (hash_ >> 29); }
    std::uint64_t hash_ = 1469598103934665603ull;
};

enum class Side { Left = 0, Top = 1, Right = 2, Bottom = 3 };
enum class MouseFilter { Stop, Pass, Ignore };
enum class FocusMode { None, Click, All };
enum class GrowDirection { Begin, End, Both };
enum class HorizontalAlignment { Left, Center, Right, Fill };
enum class VerticalAlignment { Top, Center, Bottom, Fill };
enum class CursorShape { Arrow, PointingHand, IBeam, Drag };

// Size flags, combinable: Fill or a shrink position, optionally with Expand.
namespace size_flags {
inline constexpr int ShrinkBegin = 0;
inline constexpr int Fill = 1;
inline constexpr int Expand = 2;
inline constexpr int ExpandFill = Fill | Expand;
inline constexpr int ShrinkCenter = 4;
inline constexpr int ShrinkEnd = 8;
}  // namespace size_flags

enum class LayoutPreset {
    TopLeft, TopRight, BottomLeft, BottomRight, CenterLeft, CenterTop, CenterRight, CenterBottom, Center,
    LeftWide, TopWide, RightWide, BottomWide, VCenterWide, HCenterWide, FullRect,
};

class Control : public Node {
public:
    explicit Control(std::string name = "Control");
    ~Control() override;

    // --- placement ---
    float anchor(Side side) const { return anchors_[static_cast<int>(side)]; }
    float offset(Side side) const { return offsets_[static_cast<int>(side)]; }
    void set_anchor(Side side, float value);
    void set_offset(Side side, float value);
    void set_anchors(float left, float top, float right, float bottom);
    void set_offsets(float left, float top, float right, float bottom);
    void set_anchors_preset(LayoutPreset preset);
    // Anchors of the preset and offsets that give the control its minimum size there, `margin` px
    // inside the parent's edges; FullRect offsets are all `margin` inward.
    void set_anchors_and_offsets_preset(LayoutPreset preset, float margin = 0.0f);
    GrowDirection grow_horizontal = GrowDirection::End;
    GrowDirection grow_vertical = GrowDirection::End;

    // Position and size in the parent's frame, as last laid out (set_* adjusts the offsets).
    Vector2 position() const { return rect_.position; }
    Vector2 size() const { return rect_.size; }
    Rect2 rect() const { return rect_; }
    void set_position(Vector2 position);
    void set_size(Vector2 size);
    // Sets the rectangle directly (containers place their children with this).
    void set_rect(const Rect2& rect);

    Vector2 custom_minimum_size() const { return custom_minimum_size_; }
    void set_custom_minimum_size(Vector2 size);
    // What the content needs; overridden by widgets and containers.
    virtual Vector2 get_minimum_size() const { return {}; }
    Vector2 get_combined_minimum_size() const;
    // Widgets call this when their content changes (text, font, style), so layouts recompute: it
    // drops the cached minimum size of this control and of its ancestors, no other.
    void update_minimum_size();
    // True for controls whose minimum size follows their own width (wrapped text).
    virtual bool minimum_depends_on_size() const { return false; }
    // A hash of the plain fields get_minimum_size reads (a font size, a container's spacing):
    // callers set those without telling, so the cached minimum size is kept only while it stays
    // the same. Texts and children are not in it: they tell through update_minimum_size.
    virtual std::uint64_t minimum_inputs() const { return 0; }
    // The same for the plain fields draw() reads (colours, styles, textures): a shown control whose
    // hash changes is drawn again although nobody marked it.
    virtual std::uint64_t look_inputs() const { return 0; }

    int size_flags_horizontal = size_flags::Fill;
    int size_flags_vertical = size_flags::Fill;
    float size_flags_stretch_ratio = 1.0f;

    // --- transform ---
    Vector2 pivot_offset;
    Vector2 scale{1, 1};
    float rotation = 0.0f;
    // Parent frame <- this control's frame.
    Transform2D local_transform() const;
    // Window pixels <- this control's frame (the layer's transform included).
    Transform2D screen_transform() const;
    Rect2 global_rect() const;  // axis-aligned bounds in window pixels
    // Whether a point in window pixels falls inside (0, 0)-size in this control's own frame.
    bool contains_screen_point(Vector2 point) const;
    Vector2 to_local(Vector2 screen_point) const;

    // --- visibility and look ---
    bool is_visible() const { return visible_; }
    void set_visible(bool visible);
    void show() { set_visible(true); }
    void hide() { set_visible(false); }
    // Visible itself, every ancestor control visible, and its layer visible.
    bool is_visible_in_tree() const;
    Color modulate{1, 1, 1, 1};       // this control and its children
    Color self_modulate{1, 1, 1, 1};  // this control only
    bool clip_contents = false;
    // An opaque screen: while one is shown over the whole viewport, the 3D view behind it is
    // not drawn (nobody could see it).
    bool covers_view = false;
    int z_index = 0;                  // draw order among siblings; higher draws later
    CursorShape mouse_default_cursor_shape = CursorShape::Arrow;
    std::string tooltip_text;

    // --- input and focus ---
    MouseFilter mouse_filter = MouseFilter::Stop;
    FocusMode focus_mode = FocusMode::None;
    bool has_focus() const;
    void grab_focus();
    void release_focus();
    Signal<> focus_entered;
    Signal<> focus_exited;
    Signal<> mouse_entered;
    Signal<> mouse_exited;
    Signal<> resized;
    Signal<> visibility_changed;
    Signal<> minimum_size_changed;

    // Called by the UI root; returns whether the event is now handled.
    void run_gui_input(InputEvent& event);
    void accept_event() { if (current_event_) current_event_->handled = true; }
    // Hit test used by routing: false makes the point fall through (round buttons).
    // Controls that follow a drag themselves (sliders, text fields): a scroll container around
    // them leaves their presses alone.
    virtual bool keeps_own_drag() const { return false; }
    virtual bool has_point(Vector2 local_point) const { return Rect2({}, rect_.size).has_point(local_point); }

    // Translation of displayed texts: on by default, off for texts already translated.
    bool auto_translate = true;
    std::string translated(const std::string& text) const;
    // The tooltip as a player (or a screen reader) gets it: translated like the control's text.
    std::string tooltip() const { return translated(tooltip_text); }

    // --- drawing (inside draw() only) ---
    // Says this control looks different now. A window whose picture is kept while nothing changes
    // draws again only after such a mark: the setters make it; code that changes what draw() reads
    // without a setter calls this.
    void queue_redraw() { mark_changed(); }
    // The marks of every tree in this process, counted: the UI root compares the count between frames.
    static void mark_changed();
    static std::uint64_t change_count();
    void draw_rect(const Rect2& rect, const Color& color, bool filled = true, float width = 1.0f);
    void draw_line(Vector2 a, Vector2 b, const Color& color, float width = 1.0f);
    void draw_polyline(const std::vector<Vector2>& points, const Color& color, float width = 1.0f, bool closed = false);
    void draw_colored_polygon(const std::vector<Vector2>& points, const Color& color);
    void draw_polygon(const std::vector<Vector2>& points, const std::vector<Color>& colors,
                      const std::vector<Vector2>& uvs = {}, TextureRef texture = nullptr);
    void draw_circle(Vector2 center, float radius, const Color& color);
    void draw_arc(Vector2 center, float radius, float start_angle, float end_angle, int segments, const Color& color,
                  float width = 1.0f);
    void draw_texture_rect(const TextureRef& texture, const Rect2& rect, const Color& modulate = Color(1, 1, 1),
                           Rect2 source = Rect2());
    void draw_style_box(const StyleBox& style, const Rect2& rect);
    // `baseline` is the left end of the text's baseline; returns the advance width.
    float draw_string(const FontRef& font, Vector2 baseline, const std::string& text, int font_size,
                      const Color& color);
    float draw_string_outline(const FontRef& font, Vector2 baseline, const std::string& text, int font_size, int size,
                              const Color& color);
    // The draw list being filled (valid only inside draw()), for drawing the helpers do not cover.
    CanvasDrawList* draw_list() const { return draw_list_; }
    Color draw_modulate() const { return draw_modulate_; }

    // --- tree helpers ---
    Control* parent_control() const;
    // The CanvasLayer this control draws on, or null for the default layer.
    CanvasLayer* canvas_layer() const;
    // Finds a descendant control by name (depth first); null when absent.
    Control* find_control(std::string_view name) const;
    template <typename T>
    T* find_control_as(std::string_view name) const { return dynamic_cast<T*>(find_control(name)); }
    UiRoot* ui_root() const;

    // Layout pass (called by the UI root and by containers).
    void layout_children();
    // Drawing pass (called by the UI root).
    void draw_tree(CanvasDrawList& list, Color inherited_modulate);

protected:
    virtual void draw() {}
    // Drawn after the children, inside this control's clip: marks that must stay above the content.
    virtual void draw_over() {}
    virtual void gui_input(InputEvent& event) {}
    // Containers override this to place their children; the default places children by anchors.
    virtual void sort_children();
    // A focus change, the pointer entering or leaving, a visibility change.
    virtual void focus_changed(bool focused) {}
    virtual void hover_changed(bool hovered) {}
    virtual void visibility_notification() {}
    // The press this control was following was taken away (by a scroll drag or the app losing focus).
    virtual void pointer_cancelled() {}
    void engine_enter_tree() override;
    void engine_exit_tree() override;

    friend class UiRoot;

    // Places a child from its anchors and offsets in this control's size.
    void place_by_anchors(Control& child, Vector2 parent_size) const;

private:
    std::array<float, 4> anchors_{0, 0, 0, 0};
    std::array<float, 4> offsets_{0, 0, 0, 0};
    Rect2 rect_;
    Vector2 custom_minimum_size_;
    bool visible_ = true;

    // The combined minimum size, kept until this control's content changes (update_minimum_size
    // on it or on a descendant) or a node joins, leaves or moves below it.
    mutable bool min_cache_valid_ = false;
    mutable std::uint64_t min_cache_structure_ = 0;
    mutable std::uint64_t min_cache_inputs_ = 0;
    mutable Vector2 min_cache_;
    // Drops the cached minimum sizes of the controls whose own depends on this one's placement.
    void placement_changed();
    // Layout asks this of each control before its parent places it: a changed field of
    // minimum_inputs drops the cached minimum size here and up the chain, as a setter would.
    void check_minimum_inputs();

    InputEvent* current_event_ = nullptr;
    CanvasDrawList* draw_list_ = nullptr;
    Color draw_modulate_{1, 1, 1, 1};
};

// Computes a control's rectangle in a parent of `parent_size` from anchors and offsets, grown to
// `minimum` in the grow directions (shared by controls and layers).
Rect2 anchored_rect(const std::array<float, 4>& anchors, const std::array<float, 4>& offsets, Vector2 parent_size,
                    Vector2 minimum, GrowDirection grow_h, GrowDirection grow_v);

}  // namespace velkstra
