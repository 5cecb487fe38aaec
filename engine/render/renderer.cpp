/*
 * Keeps what both backends share: the queue of canvas lists, the frame counters and the PNG
 * screenshot. Lists gather in canvas_ until a backend drains them with take_canvas, and
 * record_frame raises the frame count that save_screenshot needs above zero. attach_renderer hooks
 * a renderer to a tree by reference, so both must outlive the drawer it installs.
 */
#include "engine/render/renderer.hpp"

#include <algorithm>

#include "engine/core/scene_tree.hpp"

namespace velkstra {

void Renderer::submit_canvas(int layer, const CanvasDrawList& list) { canvas_.push_back({layer, list}); }

std::vector<Renderer::CanvasLayer> Renderer::take_canvas() {
    std::vector<CanvasLayer> out;
    // The swap empties the queue in one step, so no list is handed out twice.
    out.swap(canvas_);
    std::stable_sort(out.begin(), out.end(), [](const CanvasLayer& a, const CanvasLayer& b) { return a.layer < b.layer; });
    return out;
}

void Renderer::record_frame(double ms, int draw_calls, std::uint64_t triangles, int instances, int shadow_draw_calls,
                            std::uint64_t shadow_triangles) {
    ++counters_.frames;
    counters_.frame_time_ms = ms;
    counters_.draw_calls = draw_calls;
    counters_.triangles = triangles;
    counters_.instances = instances;
    counters_.shadow_draw_calls = shadow_draw_calls;
    counters_.shadow_triangles = shadow_triangles;
    // Running mean without a stored sum; the count is raised first, so the divisor is at least 1.
    // Frames of 10 and 20 ms give 10, then 10 + 10 / 2 = 15.
    counters_.average_frame_ms += (ms - counters_.average_frame_ms) / static_cast<double>(counters_.frames);
}

int Renderer::save_screenshot(const std::filesystem::path& path) {
    if (counters_.frames == 0) return static_cast<int>(ScreenshotStatus::NoFrame);
    if (std::string_view(backend_name()) == "null") return static_cast<int>(ScreenshotStatus::NoGpu);
    const std::optional<Image> frame = capture_frame();
    if (!frame || frame->empty()) return static_cast<int>(ScreenshotStatus::ReadFailed);
    return frame->save_png(path) ? static_cast<int>(ScreenshotStatus::Ok) : static_cast<int>(ScreenshotStatus::WriteFailed);
}

void attach_renderer(SceneTree& tree, Renderer& renderer) {
    tree.set_draws_pictures(renderer.makes_pictures());
    tree.set_frame_drawer([&tree, &renderer](double delta) {
        // The clock moves first, so the frame is drawn at the time it stands for.
        renderer.advance_clock(delta);
        renderer.draw_frame(tree.root());
    });
}

}  // namespace velkstra
