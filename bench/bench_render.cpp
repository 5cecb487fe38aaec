// Headless GL frame cost: a 1280 × 720 frame of about 50k triangles lit by a sun with its shadow
// pass (spheres and boxes on a ground plane), and the same scene through the null backend.
// The real time per iteration is the time per frame, GPU work included.
// Run with LP_NUM_THREADS fixed when comparing figures between machines.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/core/scene_tree.hpp"
#include "engine/os/headless_gl_context.hpp"
#include "engine/render/camera_3d.hpp"
#include "engine/render/environment.hpp"
#include "engine/render/gl/gl_renderer.hpp"
#include "engine/render/light_3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/null_renderer.hpp"
#include "engine/render/primitive_meshes.hpp"

using namespace velkstra;

namespace {

// Returns the triangle count of the scene it builds.
std::uint64_t build_scene(SceneTree& tree) {
    Node* root = tree.set_current_scene_now(std::make_unique<Node3D>("Bench"));
    auto* camera = root->emplace_child<Camera3D>("Camera");
    camera->fov = 61.0f;
    camera->far = 260.0f;
    camera->set_transform(Transform3D::looking_at({0, 9, 24}, {0, 0, 0}));
    auto* env = root->emplace_child<WorldEnvironment>("Environment")->environment.get();
    env->ambient_light_color = Color::hex("#D7E6F3");
    env->ambient_light_energy = 0.48f;
    env->tonemap_mode = ToneMapper::Filmic;
    env->fog_enabled = true;
    env->fog_density = 0.002f;
    auto* sun = root->emplace_child<DirectionalLight3D>("Sun");
    sun->set_rotation({-0.84f, -0.56f, 0});
    sun->light_energy = 1.35f;
    sun->shadow_enabled = true;
    sun->shadow_max_distance = 75.0f;

    std::uint64_t triangles = 0;
    auto ground = std::make_shared<PlaneMesh>(Vector2(200, 200));
    auto* g = root->emplace_child<MeshInstance3D>("Ground", ground);
    g->material_override = std::make_shared<StandardMaterial3D>(Color::hex("#6C7854"));
    triangles += ground->triangle_count();
    auto sphere = std::make_shared<SphereMesh>(0.6f, 1.2f, 24, 12);
    auto box = std::make_shared<BoxMesh>(Vector3(1, 1, 1));
    const Color colours[4] = {Color::hex("#E8553A"), Color::hex("#3A8EE8"), Color::hex("#F4F0E5"), Color::hex("#58B368")};
    std::shared_ptr<StandardMaterial3D> materials[4];
    for (int i = 0; i < 4; ++i) materials[i] = std::make_shared<StandardMaterial3D>(colours[i]);
    for (int i = 0; i < 80; ++i) {
        auto* s = root->emplace_child<MeshInstance3D>("Sphere", sphere);
        s->set_position({static_cast<float>(i % 10) * 2.5f - 11.0f, 0.6f, static_cast<float>(i / 10) * -2.5f + 6.0f});
        s->material_override = materials[i % 4];
        triangles += sphere->triangle_count();
    }
    for (int i = 0; i < 300; ++i) {
        auto* b = root->emplace_child<MeshInstance3D>("Box", box);
        b->set_position({static_cast<float>(i % 30) * 1.6f - 24.0f, 0.5f, static_cast<float>(i / 30) * -3.0f - 16.0f});
        b->material_override = materials[(i / 7) % 4];
        triangles += box->triangle_count();
    }
    return triangles;
}

void BM_GlFrameWithShadows(benchmark::State& state) {
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    std::string why;
    auto context = HeadlessGlContext::create(&why);
    std::unique_ptr<gl::GlRenderer> renderer = context ? gl::GlRenderer::create(std::move(context), 1280, 720, &why) : nullptr;
    if (!renderer) {
        state.SkipWithError(("headless GL unavailable: " + why).c_str());
        return;
    }
    SceneTree tree;
    const std::uint64_t built = build_scene(tree);
    renderer->draw_frame(tree.root());  // uploads and shader builds out of the timing
    renderer->wait_idle();
    for (auto _ : state) {
        renderer->draw_frame(tree.root());
        renderer->wait_idle();
    }
    state.counters["scene_triangles"] = static_cast<double>(built);
    // Both passes: the shadow map and the view.
    state.counters["drawn_triangles"] = static_cast<double>(renderer->counters().triangles);
    state.counters["draw_calls"] = renderer->counters().draw_calls;
}
BENCHMARK(BM_GlFrameWithShadows)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NullFrame(benchmark::State& state) {
    SceneTree tree;
    build_scene(tree);
    NullRenderer renderer(1280, 720);
    for (auto _ : state) renderer.draw_frame(tree.root());
}
BENCHMARK(BM_NullFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
