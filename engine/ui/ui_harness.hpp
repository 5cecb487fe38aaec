// UiHarness: drives a screen the way a player would, for tests. Build controls under the tree,
// lay them out at a window size, then tap, drag, click and type, and read back texts,
// visibility and disabled state by control name. Every gesture lays out first, so positions
// are those the player would see; taps land at the centre of the named control.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/control.hpp"
#include "engine/ui/ui_root.hpp"

namespace velkstra {

class UiHarness {
public:
    explicit UiHarness(SceneTree& tree, Vector2 window_size = {1280, 720});

    UiRoot& ui() { return ui_; }
    Input& input() { return input_; }
    SceneTree& tree() { return tree_; }

    void resize(Vector2 window_size);
    // Lays out and builds the draw lists, as a frame would.
    void layout();
    // One frame of the tree (process, deferred calls, frees), then layout.
    void frame(double delta = 1.0 / 60.0);

    Control* find(std::string_view name) const;
    template <typename T>
    T* find_as(std::string_view name) const { return dynamic_cast<T*>(find(name)); }
    // The centre of a control in window pixels (layout first).
    Vector2 center_of(std::string_view name);

    // --- gestures ---
    // False when the control is missing or not visible (nothing is sent then).
    bool tap(std::string_view name, int finger = 0);
    void tap_at(Vector2 point, int finger = 0);
    bool click(std::string_view name);  // real mouse, left button
    // One notch of the mouse wheel at a point (WheelUp/Down/Left/Right).
    void wheel(Vector2 point, MouseButton notch);
    void press(Vector2 point, int finger = 0);
    void move(Vector2 point, int finger = 0);
    void release(Vector2 point, int finger = 0, bool canceled = false);
    // Press at `from`, `steps` moves to `to`, release there.
    void drag(Vector2 from, Vector2 to, int steps = 8, int finger = 0);
    void key(Key key, bool shift = false);
    void type(const std::string& text);

    // --- reading ---
    // The text a Label, Button or LineEdit holds ("" for other controls or a missing one).
    std::string text_of(std::string_view name) const;
    bool is_visible(std::string_view name) const;   // visible in the tree
    bool is_disabled(std::string_view name) const;  // a disabled button (false otherwise)
    bool exists(std::string_view name) const { return find(name) != nullptr; }

private:
    SceneTree& tree_;
    Input& input_;
    UiRoot& ui_;
    std::map<int, Vector2> last_;
};

}  // namespace velkstra
