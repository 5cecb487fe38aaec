// Frame time of a docks round at 1280 × 720, headless GL: the King scene's diagnostic round on
// the docks (six cars, the moving truck, the world and its scenery, the track's lighting), with
// the chase camera, the driving feedback and the whole in-race HUD (card, clock, pads, joystick,
// hold and slipstream overlays) drawn over the 3D view through the UI runtime. One iteration is
// one whole frame of the loop: frame work, the fixed step, UI layout, draw lists and the GPU's
// drawing. The countdown-free diagnostic round starts racing at once; set-up and the first
// frames (uploads, shader builds) stay out of the timing.
// Run with LP_NUM_THREADS fixed when comparing figures between machines.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "engine/core/os.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/os/headless_gl_context.hpp"
#include "engine/render/gl/gl_renderer.hpp"
#include "engine/ui/ui_runtime.hpp"
#include "game/scene/game_shell.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

struct DocksRound {
    SceneTree tree;
    game::GameShell* scene = nullptr;
    explicit DocksRound(Renderer& renderer) {
        attach_ui(tree, renderer);
        auto made = std::make_unique<game::GameShell>();
        made->run_profile.diagnostic = true;
        made->status_output = [](const std::string&) {};
        scene = static_cast<game::GameShell*>(tree.set_current_scene_now(std::move(made)));
    }
};

void BM_DocksRoundFrame(benchmark::State& state) {
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    std::string why;
    auto context = HeadlessGlContext::create(&why);
    std::unique_ptr<gl::GlRenderer> renderer = context ? gl::GlRenderer::create(std::move(context), 1280, 720, &why) : nullptr;
    if (!renderer) {
        state.SkipWithError(("headless GL unavailable: " + why).c_str());
        return;
    }
    auto round = std::make_unique<DocksRound>(*renderer);
    for (int i = 0; i < 3; ++i) round->tree.iteration(SceneTree::PHYSICS_DELTA);
    renderer->wait_idle();
    double draws = 0, shadow_draws = 0, triangles = 0, seen_triangles = 0, frames = 0;
    for (auto _ : state) {
        // The diagnostic round ends after 18 s of racing: a fresh one takes over, untimed.
        if (round->tree.quit_requested()) {
            state.PauseTiming();
            round = std::make_unique<DocksRound>(*renderer);
            round->tree.iteration(SceneTree::PHYSICS_DELTA);
            renderer->wait_idle();
            state.ResumeTiming();
        }
        round->tree.iteration(SceneTree::PHYSICS_DELTA);
        renderer->wait_idle();
        const RenderCounters& c = renderer->counters();
        draws += c.draw_calls;
        triangles += static_cast<double>(c.triangles);
        seen_triangles += static_cast<double>(c.triangles - c.shadow_triangles);
        shadow_draws += c.shadow_draw_calls;
        ++frames;
    }
    // Means over the timed frames: the still casters' shadow map is redrawn only now and then.
    const double n = std::max(1.0, frames);
    state.counters["draw_calls"] = draws / n;
    state.counters["shadow_draws"] = shadow_draws / n;
    state.counters["triangles"] = triangles / n;
    state.counters["on_screen_triangles"] = seen_triangles / n;
}
BENCHMARK(BM_DocksRoundFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
