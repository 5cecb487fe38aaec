// A Coliseum round headless, every seat a bot, nothing drawn: how many simulated seconds one CPU
// second runs, for 6, 15 (the most an online instance hosts) and 25 cars (the most offline), on
// the flat earth floor and on the dune relief (the heaviest floor for the physics).
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

#include "engine/core/scene_tree.hpp"
#include "game/coliseum/arena_match.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

double cpu_seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// From the end of the countdown to the end of the round (at most 120 s of racing).
void BM_ColiseumRound(benchmark::State& state, const char* surface) {
    const int cars = static_cast<int>(state.range(0));
    double simulated = 0.0, cpu = 0.0;
    for (auto _ : state) {
        SceneTree tree;
        auto made = std::make_unique<ArenaMatch>();
        ArenaSetup setup;
        setup.auto_player = true;
        setup.count = cars;
        setup.surface = surface;
        setup.match_seed = 17;
        made->set_up(std::move(setup));
        auto* scene = static_cast<ArenaMatch*>(tree.set_current_scene_now(std::move(made)));
        while (scene->phase() == MatchPhase::Countdown) tree.iteration(SceneTree::PHYSICS_DELTA);
        const double start = cpu_seconds();
        const double begin = scene->elapsed();
        while (scene->phase() == MatchPhase::Racing) tree.iteration(SceneTree::PHYSICS_DELTA);
        cpu += cpu_seconds() - start;
        simulated += scene->elapsed() - begin;
        benchmark::DoNotOptimize(scene->combat().winner);
    }
    state.counters["simulated_s_per_cpu_s"] = cpu > 0.0 ? simulated / cpu : 0.0;
}

}  // namespace

BENCHMARK_CAPTURE(BM_ColiseumRound, earth, "earth")->Arg(6)->Arg(15)->Arg(25)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_ColiseumRound, dune, "dune")->Arg(6)->Arg(15)->Arg(25)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
