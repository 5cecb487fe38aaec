#include "support/gl_test.hpp"

#include "engine/core/files.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "engine/os/headless_gl_context.hpp"

namespace velkstra::test_support {

bool in_ci() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string_view(ci) == "true";
}

std::unique_ptr<gl::GlRenderer> headless_renderer(int width, int height, std::string* why) {
    // Tests must not share or fill the user's shader cache.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    auto context = HeadlessGlContext::create(why);
    if (!context) return nullptr;
    return gl::GlRenderer::create(std::move(context), width, height, why);
}

void GlTest::SetUp() {
    std::string why;
    renderer = headless_renderer(width_, height_, &why);
    if (!renderer) VELKSTRA_GL_UNAVAILABLE(why);
}

RenderScene3D::RenderScene3D(Vector3 eye, Vector3 target) {
    root = static_cast<Node3D*>(tree.set_current_scene_now(std::make_unique<Node3D>("Scene")));
    camera = root->emplace_child<Camera3D>("Camera");
    camera->fov = 60.0f;
    camera->near = 0.1f;
    camera->far = 200.0f;
    camera->set_transform(Transform3D::looking_at(eye, target, std::abs(eye.x - target.x) + std::abs(eye.z - target.z) < 1e-4f ? Vector3(0, 0, -1) : Vector3::up()));
    auto* env = root->emplace_child<WorldEnvironment>("Environment");
    environment = env->environment.get();
    environment->ambient_light_energy = 0.0f;
    environment->tonemap_mode = ToneMapper::Linear;
}

Rgba8 pixel(const Image& image, int x, int y) {
    const auto& p = image.pixels();
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width()) + static_cast<std::size_t>(x)) * 4;
    return {p[i], p[i + 1], p[i + 2], p[i + 3]};
}

double spread(const Image& image) {
    const auto& p = image.pixels();
    const std::size_t n = p.size() / 4;
    if (n == 0) return 0.0;
    double sum = 0, sum2 = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double l = 0.3 * p[i * 4] + 0.59 * p[i * 4 + 1] + 0.11 * p[i * 4 + 2];
        sum += l;
        sum2 += l * l;
    }
    const double mean = sum / n;
    return std::sqrt(std::max(0.0, sum2 / n - mean * mean));
}

std::shared_ptr<StandardMaterial3D> unshaded(Color color) {
    auto material = std::make_shared<StandardMaterial3D>(color);
    material->unshaded = true;
    return material;
}

std::filesystem::path picture_path(const std::string& folder, const std::string& name) {
    const std::filesystem::path dir = files::assets_dir().parent_path() / folder;
    std::filesystem::create_directories(dir);
    return dir / name;
}

Color color_at(const Image& frame, Vector2 point) {
    return frame.get_pixel(static_cast<int>(point.x), static_cast<int>(point.y));
}

}  // namespace velkstra::test_support
