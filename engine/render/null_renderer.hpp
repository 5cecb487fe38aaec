// NullRenderer: the backend without GL (dedicated server, tests). It walks the same scene as the
// GL backend's views, keeps the counters (no draw calls) and the camera sizes, and draws nothing:
// it walks only what those need (the views and their cameras, a count of the geometry), not the
// lists a GL frame is drawn from. An idle one (nobody reads any of that) only counts its frames.
#pragma once

#include "engine/core/object.hpp"
#include "engine/render/render_scene.hpp"
#include "engine/render/renderer.hpp"

namespace velkstra {

class NullRenderer : public Renderer {
public:
    NullRenderer(int width = 1280, int height = 720, bool idle = false) : width_(width), height_(height), idle_(idle) {}
    const char* backend_name() const override { return "null"; }
    int width() const override { return width_; }
    int height() const override { return height_; }
    void resize(int width, int height) override;
    void draw_frame(Node* root) override;
    std::optional<Image> capture_frame() override { return std::nullopt; }
    bool idle() const override { return idle_; }
    bool reads_canvas() const override { return !canvas_unread_; }
    void set_canvas_unread(bool unread) { canvas_unread_ = unread; }

private:
    int width_;
    int height_;
    bool idle_;
    bool canvas_unread_ = false;
    // The last walk's views, kept while the tree has the same root and shape and no Node3D was
    // shown or hidden: a scripted run would walk the whole 3D scene every frame otherwise.
    RenderScene views_;
    ObjectId views_root_;
    std::uint64_t views_structure_ = 0;
    std::uint64_t views_visibility_ = 0;
};

}  // namespace velkstra
