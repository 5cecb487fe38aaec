// UiRoot: the per-tree UI service. Each frame (frame_end) it lays out every control and fills one
// CanvasDrawList per canvas layer; the renderer then draws draw_lists() in order. It also owns
// input routing to controls (installed as the GUI stage of Input), the focus, the hover and the
// translation hook for control texts.
//
// Layers: every CanvasLayer in the tree is one entry; controls whose parent is not a control and
// not a layer (a screen added straight under the scene) draw on the default layer 0, laid out in
// the viewport size. Entries are ordered by layer number, then tree order.
//
// Pointer routing: a press goes to the topmost control under it (highest layer first; within a
// layer the last-drawn child first) that does not ignore the mouse; the event then bubbles up
// through parents while each passes it on. The pressed control keeps that pointer (touch index
// or mouse) until its release, so several fingers can hold several controls at once. A press
// inside a ScrollContainer that moves more than its dead zone becomes a scroll drag: the pressed
// control is told the press was cancelled and never activates. Mouse events synthesised from a
// touch are left to the scene (the touch itself was routed already).
// Keys go to the focused control and bubble up; Tab / Shift+Tab and the arrows move the focus.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/input/input_event.hpp"
#include "engine/render/canvas.hpp"

namespace velkstra {

class CanvasLayer;
class Control;
class ScrollContainer;

struct CanvasLayerDraw {
    int layer = 0;
    CanvasDrawList list;  // in window pixels (the layer's transform is applied)
};

class UiRoot : public TreeService {
public:
    explicit UiRoot(SceneTree& tree);
    ~UiRoot() override;

    // The size controls lay out in, in logical pixels.
    void set_viewport_size(Vector2 size) { viewport_size_ = size; }
    // Frame pixels per logical pixel: the draw lists are scaled by it, so a screen laid out in
    // logical pixels fills the frame (1 on a desktop window, the screen's density on a phone).
    float content_scale = 1.0f;
    Vector2 viewport_size() const { return viewport_size_; }

    // Layout and drawing; frame_end runs both every frame, unless nobody sees the UI.
    void layout();
    const std::vector<CanvasLayerDraw>& build_draw_lists();
    const std::vector<CanvasLayerDraw>& draw_lists() const { return draw_lists_; }
    // Whether the last draw lists hold a shown `covers_view` control over the whole viewport.
    bool view_covered() const { return view_covered_; }
    void frame_end(double delta) override;
    int service_priority() const override { return 100; }  // after gameplay services

    // Routing entry point (the GUI stage of Input).
    void gui_input(InputEvent& event);

    // The topmost visible control at a window point that does not ignore the mouse, searching
    // every layer from the top; null over empty space.
    Control* control_at(Vector2 point);
    // The same search below one node (a control or a layer), without entering other layers.
    static Control* hit_control(Node* node, Vector2 point);

    // --- focus ---
    Control* focus_owner() const;
    void set_focus(Control* control);
    // Next / previous focusable visible control in tree order (wrapping).
    void focus_next(bool backwards);

    Control* hovered() const;

    // --- translation of control texts ---
    void set_translator(std::function<std::string(const std::string&)> translator) { translator_ = std::move(translator); }
    // The installed translator, else the translation layer (engine/core/translation).
    std::string translate(const std::string& text) const;
    // Tells every control its texts may read differently now (also done by layout() whenever the
    // translation layer's locale changed since the last frame).
    void notify_locale_changed();

    // A control leaving the tree drops the focus, hover and presses it held.
    void control_leaving(Control* control);

    float drag_deadzone = 8.0f;
    // Nobody sees this tree's UI (its renderer is idle, or holds this frame): frame_end neither
    // lays out nor fills draw lists, work that would walk the whole tree every frame for no one.
    bool unseen = false;
    // The screens are read (layout, hit tests, dumps) but never drawn: frame_end lays out and
    // builds no draw lists.
    bool undrawn = false;
    // The picture stays on screen until the next one is drawn (a window): frame_end then lays out
    // and fills the draw lists only on frames where something may have changed, and otherwise
    // keeps the last ones (held()). Changes are known from marks: the tree's shape, the controls'
    // change marks (setters, queue_redraw), input, focus, hover, the locale, the viewport, and the
    // plain fields of the shown controls and layers. Fields that draw() reads without a mark are
    // still caught: the draw lists are built again at least every REBUILD_SECONDS.
    bool hold_unchanged = false;
    static constexpr double REBUILD_SECONDS = 0.5;
    // Whether the last frame_end kept the draw lists of the frame before.
    bool held() const { return held_; }
    // Whether the last draw lists hold a command with an effect (those change with time).
    bool has_effect() const { return has_effect_; }


private:
    bool view_covered_ = false;
    bool has_effect_ = false;
    bool held_ = false;
    // What the last built frame was made of; a frame whose marks are all the same shows the same.
    struct Marks {
        std::uint64_t structure = 0, changes = 0, fields = 0;
        unsigned locale = 0;
        Vector2 viewport;
        float content_scale = 0.0f;
        bool operator==(const Marks& o) const {
            return structure == o.structure && changes == o.changes && fields == o.fields && locale == o.locale &&
                   viewport == o.viewport && content_scale == o.content_scale;
        }
    };
    Marks marks() const;
    // Every control below the layers in tree order, each with the index past its subtree (a
    // hidden control's fields are skipped with its children), found again when the tree reshapes.
    struct FlatControl {
        Control* control;
        std::size_t end;
    };
    mutable std::vector<FlatControl> flat_;
    mutable const Node* flat_root_ = nullptr;
    mutable std::uint64_t flat_structure_ = ~std::uint64_t{0};
    // The shown controls as the last walk found them, kept while no mark came since and the tree
    // kept its shape: a control is shown or hidden only through set_visible, which marks, so a
    // frame with no mark reads the fields of these alone, not every hidden page's root.
    mutable std::vector<const Control*> shown_;
    mutable std::uint64_t shown_changes_ = ~std::uint64_t{0};
    Marks built_marks_;
    bool built_ = false;
    double since_built_ = 0.0;
    struct LayerEntry {
        CanvasLayer* layer = nullptr;  // null: the default layer
        int number = 0;
        std::vector<Control*> tops;
    };
    struct Press {
        ObjectId target;
        ObjectId scroll;       // the innermost ScrollContainer above the target, if any
        ObjectId destination;  // the container the drag moves
        Vector2 start;
        Vector2 start_scroll;
        bool dragging = false;
    };

    // The layers in drawing order, found again only when the tree's shape or a layer's number
    // changed since the last call.
    const std::vector<LayerEntry>& collect_layers() const;
    void route_pointer(InputEvent& event);
    void route_key(InputEvent& event);
    void deliver(Control* control, InputEvent& event);
    void update_hover(Control* control);
    void cancel_press(int pointer, bool tell_target);
    void begin_drag(Press& press, Vector2 point);

    SceneTree& tree_;
    Vector2 viewport_size_{1280, 720};
    std::vector<CanvasLayerDraw> draw_lists_;
    std::map<int, Press> presses_;  // by pointer id
    ObjectId focus_;
    ObjectId hover_;
    std::function<std::string(const std::string&)> translator_;
    unsigned locale_revision_ = 0;
    mutable std::vector<LayerEntry> layers_in_tree_order_;
    mutable std::vector<LayerEntry> layers_;
    mutable const Node* layers_root_ = nullptr;
    mutable std::uint64_t layers_structure_ = 0;
};

}  // namespace velkstra
