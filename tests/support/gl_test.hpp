// The one set-up of the tests that draw with GL: a headless renderer opened for each test, and
// a plain scene (camera, environment, no ambient light) that the test fills.
//
// The rule for a machine without a headless GL context lives here and only here: outside CI the
// test is skipped with the reason; in CI (environment variable CI=true) it fails, so a CI run
// never passes by skipping its GL tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/node3d.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/render/camera_3d.hpp"
#include "engine/render/environment.hpp"
#include "engine/render/gl/gl_renderer.hpp"
#include "engine/render/material.hpp"

namespace velkstra::test_support {

// True in a CI run (CI=true), where a missing GL context is a failure, not a skip.
bool in_ci();

// Null when this machine has no headless GL; `why` then says what failed.
std::unique_ptr<gl::GlRenderer> headless_renderer(int width, int height, std::string* why);

// Ends the current test (or SetUp) for want of GL: a failure in CI, a skip elsewhere.
#define VELKSTRA_GL_UNAVAILABLE(why)                                                                   \
    do {                                                                                               \
        if (::velkstra::test_support::in_ci()) FAIL() << "GL unavailable in CI: " << (why);            \
        GTEST_SKIP() << "GL unavailable: " << (why);                                                   \
    } while (false)

// The fixture of every GL test: `renderer` is a headless renderer of the size given, opened
// before the test body runs (which does not run without one).
class GlTest : public ::testing::Test {
protected:
    GlTest(int width, int height) : width_(width), height_(height) {}
    void SetUp() override;

    std::unique_ptr<gl::GlRenderer> renderer;

private:
    int width_, height_;
};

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

// The standard deviation of the frame's luminance (0..255): near 0 for a flat, blank picture.
double spread(const Image& image);

// Where a test saves a picture for people to look at: <build>/<folder>/<name>, the folder made.
std::filesystem::path picture_path(const std::string& folder, const std::string& name);
// The colour of the frame's pixel at a point.
Color color_at(const Image& frame, Vector2 point);

// A flat colour that ignores the lights, so a pixel reads back exactly as authored.
std::shared_ptr<StandardMaterial3D> unshaded(Color color);

}  // namespace velkstra::test_support
