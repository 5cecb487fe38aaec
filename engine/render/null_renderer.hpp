// NullRenderer: the backend without GL (dedicated server, tests). It walks the same scene as the
// GL backend, keeps the counters (no draw calls) and the camera sizes, and draws nothing.
#pragma once

#include "engine/render/renderer.hpp"

namespace velkstra {

class NullRenderer : public Renderer {
public:
    NullRenderer(int width = 1280, int height = 720) : width_(width), height_(height) {}
    const char* backend_name() const override { return "null"; }
    int width() const override { return width_; }
    int height() const override { return height_; }
    void resize(int width, int height) override;
    void draw_frame(Node* root) override;
    std::optional<Image> capture_frame() override { return std::nullopt; }

private:
    int width_;
    int height_;
};

}  // namespace velkstra
