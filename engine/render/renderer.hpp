// Renderer: draws the scene tree's frame. One interface, two backends: GL ES 3.0 (in a window,
// or headless through an off-screen EGL context) and null (dedicated server, tests without GL),
// created by `create_renderer` (renderer_factory.hpp). Game code never knows which.
//
// A frame: `draw_frame(root)` walks the tree (RenderScene), renders every SubViewport that is
// due, the main 3D view, then the canvas layers submitted since the last frame, in increasing
// layer order (equal layers in submission order), and presents. `submit_canvas` copies the
// list, so the caller may clear and refill its own list right away. The canvas has the frame's
// size in pixels, y down.
//
// Screenshots read back the finished frame (after the canvas) as an Image; `save_screenshot`
// writes it as PNG and returns 0 on success (see ScreenshotStatus for the other codes).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/render/canvas.hpp"
#include "engine/render/image.hpp"

namespace velkstra {

class Node;
class SceneTree;
class Window;

struct RenderCounters {
    std::uint64_t frames = 0;
    // Of the last frame: draw calls issued, triangles drawn, drawable instances in the scene.
    int draw_calls = 0;
    std::uint64_t triangles = 0;
    // The part of those drawn into shadow maps (the rest is what the views show).
    int shadow_draw_calls = 0;
    std::uint64_t shadow_triangles = 0;
    int instances = 0;
    double frame_time_ms = 0.0;    // CPU time of the last draw_frame
    double average_frame_ms = 0.0;  // running mean over all frames
};

enum class ScreenshotStatus : int { Ok = 0, NoFrame = 1, NoGpu = 2, ReadFailed = 3, WriteFailed = 4 };

class Renderer {
public:
    virtual ~Renderer() = default;

    // "gl" or "null".
    virtual const char* backend_name() const = 0;
    // The video adapter's name as the driver gives it ("" where there is none).
    virtual std::string adapter_name() const { return ""; }
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Headless targets change size here; a window reports its own size after a resize.
    virtual void resize(int width, int height) = 0;
    // The window when there is one (events, title); null headless and on the null backend.
    virtual Window* window() { return nullptr; }

    void submit_canvas(int layer, const CanvasDrawList& list);
    void clear_canvas() { canvas_.clear(); }

    virtual void draw_frame(Node* root) = 0;
    // The finished frame, top row first; nullopt before the first frame or without GL.
    virtual std::optional<Image> capture_frame() = 0;
    int save_screenshot(const std::filesystem::path& path);
    // Blocks until the GPU has finished the frames sent so far (timing runs).
    virtual void wait_idle() {}
    // A frame not drawn (nothing changed on screen): still a time to free what gone scenes left.
    virtual void release_unused() {}
    // Nobody reads this renderer's frames, counters or camera sizes (a headless run that
    // captures nothing, the server): the UI need not lay out nor the frame be drawn at all.
    virtual bool idle() const { return false; }
    // The UI's draw lists become pixels: false where the frames are read only for their layout
    // and camera sizes (a headless run whose test hooks read the screens), so none are built.
    virtual bool reads_canvas() const { return true; }
    // Off-screen views become pixels that can be read back (not the null backend, not idle).
    bool makes_pictures() const { return !idle() && std::string_view(backend_name()) != "null"; }

    // The clock shaders animate by (water, wind): the time the frames stand for, advanced by
    // whoever draws them with each frame's delta, so a picture of a moment depends on the
    // simulated time and never on how long the frames took to draw.
    void advance_clock(double delta) {
        if (delta > 0.0) clock_seconds_ += delta;
    }
    double clock_seconds() const { return clock_seconds_; }
    // Held frames are not drawn (their submissions are dropped): a headless capture simulates
    // up to its moment and draws only the frame it saves.
    void set_frames_held(bool held) { frames_held_ = held; }
    bool frames_held() const { return frames_held_; }
    // The frames drawn are read for their picture alone (a capture's last frame): off-screen
    // views that nothing on screen shows, such as a hidden menu's portraits, are left due.
    void set_picture_only(bool only) { picture_only_ = only; }
    bool picture_only() const { return picture_only_; }
    // While an opaque screen covers the whole frame, the main 3D view is not drawn (off-screen
    // views, such as a preview shown on that screen, still are).
    void set_world_covered(bool covered) { world_covered_ = covered; }
    bool world_covered() const { return world_covered_; }

    const RenderCounters& counters() const { return counters_; }

protected:
    struct CanvasLayer {
        int layer = 0;
        CanvasDrawList list;
    };
    // Sorted by layer (stable), then emptied by the backend after drawing.
    std::vector<CanvasLayer> take_canvas();
    void record_frame(double ms, int draw_calls, std::uint64_t triangles, int instances, int shadow_draw_calls = 0,
                      std::uint64_t shadow_triangles = 0);

private:
    std::vector<CanvasLayer> canvas_;
    RenderCounters counters_;
    double clock_seconds_ = 0.0;
    bool frames_held_ = false;
    bool picture_only_ = false;
    bool world_covered_ = false;
};

// Makes the tree draw through `renderer` at the end of every iteration.
void attach_renderer(SceneTree& tree, Renderer& renderer);

}  // namespace velkstra
