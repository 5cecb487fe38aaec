// Helpers for render tests: a headless GL renderer (or a reason to skip), and a small scene
// with a camera and an environment that each test fills.
#pragma once

#include <memory>
#include <string>

#include "engine/core/node3d.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/render/camera_3d.hpp"
#include "engine/render/environment.hpp"
#include "engine/render/gl/gl_renderer.hpp"
#include "engine/render/material.hpp"

namespace velkstra::test_support {

// Null when this machine has no headless GL; `why` then says what failed.
std::unique_ptr<gl::GlRenderer> headless_renderer(int width, int height, std::string* why);

#define VELKSTRA_REQUIRE_GL(renderer, why) \
    if (!(renderer)) GTEST_SKIP() << "headless GL unavailable: " << (why)

// A scene with a camera at `eye` looking at `target`, and a WorldEnvironment with linear tone
// mapping and no ambient light, so colours come out as authored.
struct RenderScene3D {
    SceneTree tree;
    Node3D* root = nullptr;
    Camera3D* camera = nullptr;
    Environment* environment = nullptr;

    RenderScene3D(Vector3 eye = {0, 0, 5}, Vector3 target = {0, 0, 0});
    template <typename T, typename... A>
    T* add(A&&... args) {
        return root->emplace_child<T>(std::forward<A>(args)...);
    }
};

// Channels in 0..255 of a frame pixel.
struct Rgba8 {
    int r, g, b, a;
};
Rgba8 pixel(const Image& image, int x, int y);

// A flat colour that ignores the lights, so a pixel reads back exactly as authored.
std::shared_ptr<StandardMaterial3D> unshaded(Color color);

}  // namespace velkstra::test_support
