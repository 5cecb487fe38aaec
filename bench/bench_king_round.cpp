// The diagnostic King round headless: six cars, the moving truck, the deck score, without
// drawing. Reports how many simulated seconds one CPU second runs (the round must run well
// above real time on one core for a server instance to host several matches).
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

#include "engine/core/os.hpp"
#include "engine/core/scene_tree.hpp"
#include "game/scene/game_shell.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

double cpu_seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// Three figures: the racing steps alone (after the first step, which also hands the new world's
// meshes to the physics engine), the whole run from the scene's set-up to its status line, and
// the set-up alone.
void BM_DiagnosticKingRound(benchmark::State& state) {
    double simulated = 0.0, racing_cpu = 0.0, whole_cpu = 0.0;
    for (auto _ : state) {
        const double set_up = cpu_seconds();
        SceneTree tree;
        auto scene = std::make_unique<game::GameShell>();
        // As `--headless --diagnostic` runs it: nobody watches, so no presentation, camera or HUD.
        scene->run_profile.display = game::RunProfile::Display::Headless;
        scene->run_profile.diagnostic = true;
        scene->status_output = [](const std::string&) {};
        auto* king = static_cast<game::GameShell*>(tree.set_current_scene_now(std::move(scene)));
        tree.iteration(SceneTree::PHYSICS_DELTA);
        const double start = cpu_seconds();
        int steps = 1;
        while (!tree.quit_requested() && steps < 2000) {
            tree.iteration(SceneTree::PHYSICS_DELTA);
            ++steps;
        }
        const double end = cpu_seconds();
        racing_cpu += end - start;
        whole_cpu += end - set_up;
        simulated += (steps - 1) * SceneTree::PHYSICS_DELTA;
        benchmark::DoNotOptimize(king->round().frames());
    }
    state.counters["simulated_s_per_cpu_s"] = racing_cpu > 0.0 ? simulated / racing_cpu : 0.0;
    state.counters["with_set_up"] = whole_cpu > 0.0 ? simulated / whole_cpu : 0.0;
    // CPU seconds of one set-up: the scene's ready, the match's start and the first step.
    state.counters["set_up_cpu_s"] = state.iterations() > 0 ? (whole_cpu - racing_cpu) / double(state.iterations()) : 0.0;
}

// The set-up of a match after one on the same track (a server's next round): the scene's ready,
// the match's start and the first step, in CPU seconds.
void BM_KingSetUpOnTheSameTrack(benchmark::State& state) {
    const auto one_set_up = [] {
        SceneTree tree;
        auto scene = std::make_unique<game::GameShell>();
        scene->run_profile.display = game::RunProfile::Display::Headless;
        scene->run_profile.diagnostic = true;
        scene->status_output = [](const std::string&) {};
        auto* king = static_cast<game::GameShell*>(tree.set_current_scene_now(std::move(scene)));
        tree.iteration(SceneTree::PHYSICS_DELTA);
        benchmark::DoNotOptimize(king->round().frames());
    };
    one_set_up();  // the track's first match
    double cpu = 0.0;
    for (auto _ : state) {
        const double start = cpu_seconds();
        one_set_up();
        cpu += cpu_seconds() - start;
    }
    state.counters["set_up_cpu_s"] = state.iterations() > 0 ? cpu / double(state.iterations()) : 0.0;
}

}  // namespace

BENCHMARK(BM_DiagnosticKingRound)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KingSetUpOnTheSameTrack)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
