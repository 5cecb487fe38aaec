// UiRuntime: joins the UI to the running program, once per tree. Attached to a renderer it
//   - keeps the UI root's viewport at the frame's size in pixels (the window's drawable size, or
//     the off-screen target's size), following resizes, before the UI lays out each frame;
//   - takes the window's platform events and hands them to Input (through SdlInput), with mouse
//     positions turned from screen points into logical pixels, so Input, the UI root's routing
//     (focus, mouse filter) and the controls all count in the same logical pixels; the draw lists
//     are scaled by the content scale (the screen's density) to the frame's pixels;
//   - at the end of every iteration submits the UI root's draw lists, one per canvas layer in
//     layer order, then draws the frame: the 3D view first, the canvas over it;
//   - with an idle renderer (nobody sees the frames) has the UI root skip its layout and draw
//     lists.
//
// The window polls its events at the start of each iteration (the tree's input poller, which the
// program sets); this object only listens to them. Without a window (headless, server) the size
// comes from the renderer, which callers resize themselves.
//
// Lifetime: the renderer (and its window) must outlive the tree this is attached to.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/core/signal.hpp"
#include "engine/math/vector2.hpp"
#include "engine/ui/ui_root.hpp"

namespace velkstra {

class Input;
class Renderer;
class SdlInput;
class UiRoot;
class Window;

class UiRuntime : public TreeService {
public:
    explicit UiRuntime(SceneTree& tree);
    ~UiRuntime() override;

    // Takes over the tree's frame drawer and the renderer's window events (if it has a window).
    void attach(Renderer& renderer);
    bool attached() const { return renderer_ != nullptr; }
    const Renderer* renderer() const { return renderer_; }

    // One platform event: a `const SDL_Event*`, opaque here so this header stays free of SDL.
    void handle_event(const void* sdl_event);

    // Re-reads the frame size; runs before every layout and on the window's resize events.
    void sync_size();
    // The frame size in pixels.
    Vector2 viewport_size() const { return size_; }
    // Frame pixels per logical pixel (1 without a window), and the logical size the UI lays out in. Controls, pointer
    // positions and the compact rules of the screens all count in logical pixels.
    float content_scale() const { return content_scale_; }
    Vector2 logical_size() const { return size_ / content_scale_; }
    // The content scale of a frame of `pixels` shown in a window of `points`: the screen's
    // density (pixels per point, at least 1), times points height / MIN_LOGICAL_HEIGHT on a screen
    // lower than that, so the logical height is never below it (a phone in landscape, 390 points
    // high, lays out 540 logical pixels high and keeps the proportions of the HUD and the menus).
    static constexpr float MIN_LOGICAL_HEIGHT = 540.0f;
    static float content_scale_for(Vector2 pixels, Vector2 points);
    // Pixels per screen point of mouse positions (1 but on high-density screens).
    Vector2 pointer_scale() const { return scale_; }

    // A desktop window's full screen: F11 and Alt+Enter toggle it, as desktop programs do; a
    // setting can ask for it. Without a window nothing changes and `fullscreen` stays false.
    bool has_window() const { return window_ != nullptr; }
    bool fullscreen() const;
    void set_fullscreen(bool on);
    // The window went full screen (true) or back to a window (false), by a key or by set_fullscreen.
    Signal<bool> fullscreen_changed;

    // A window frame that would show exactly the last one (the 3D view hidden behind opaque
    // screens, the same draw lists, no preview to refresh, no effect) is not drawn again: an
    // open menu that does not change costs nothing, as a phone's battery needs. The program's
    // loop then paces itself (`frame_held`). A resize, an exposure or the full screen redraws.
    bool frame_held() const { return frame_held_; }
    // Waits up to `seconds`, returning as soon as the window has input waiting or another thread
    // woke the loop (loop_wake), and no later than a change asked for by wake_within (a plain
    // sleep without a window).
    void wait_for_input(double seconds);
    // A timed change (a countdown's next tick) is due in `seconds`: a held window's wait ends by
    // then, however slow its frames. The earliest such time is kept until it has passed; whoever
    // keeps the time asks again each frame while it runs.
    void wake_within(double seconds);

    void frame_end(double delta) override;
    // Before the UI root's layout (100).
    int service_priority() const override { return 90; }

private:
    void draw(double delta);
    bool shows_the_last_frame();
    // Whether a preview (a SubViewport shown through its texture) renders this frame.
    bool preview_due();

    SceneTree& tree_;
    Input& input_;
    UiRoot& ui_;
    std::unique_ptr<SdlInput> sdl_;
    Renderer* renderer_ = nullptr;
    Window* window_ = nullptr;
    Vector2 size_;
    Vector2 scale_{1, 1};
    float content_scale_ = 1.0f;
    bool sized_ = false;
    bool frame_held_ = false;
    bool redraw_ = true;
    std::uint64_t due_usec_ = ~std::uint64_t{0};  // monotonic time of the earliest timed change
    std::vector<CanvasLayerDraw> last_lists_;  // the last lists built, to tell a new picture
    // The tree's SubViewports, found again when the tree reshapes.
    std::vector<ObjectId> previews_;
    const Node* previews_root_ = nullptr;
    std::uint64_t previews_structure_ = ~std::uint64_t{0};
};

// The one call the program makes: the tree's UI runs on `renderer` (and its window's events).
UiRuntime& attach_ui(SceneTree& tree, Renderer& renderer);

}  // namespace velkstra
