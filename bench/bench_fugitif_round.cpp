// A Fugitif duel round headless: two rigs and eight pursuers on the docks, driven by the scene's
// autopilot, from the end of the countdown for 20 simulated seconds. The figure to read is the
// counter `sim_per_cpu`: simulated seconds per CPU second of the round's own steps (target 50×).
#include <benchmark/benchmark.h>

#include <ctime>

#include "engine/core/scene_tree.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "game/fugitif/truck_input.hpp"
#include "game/scene/fugitif_match_scene.hpp"

namespace {

using namespace velkstra;
using namespace velkstra::game;

double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_FugitifDuelRound(benchmark::State& state) {
    double simulated = 0.0, spent = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        SceneTree tree;
        Node* root = tree.set_current_scene_now(std::make_unique<Node>("Scene"));
        auto made = std::make_unique<FugitifMatch>();
        FugitifSetup setup;
        setup.duel = true;
        setup.session_id = "bench";
        made->configure(std::move(setup));
        FugitifMatch* m = made.get();
        for (int slot = 0; slot < 2; ++slot)
            made->set_input_source(slot, std::make_unique<TruckDriver>([m, slot] {
                return FugitifMatchScene::autopilot(*m->rigs()[std::size_t(slot)], *m->circuit(), slot == 0 ? -5.0 : 5.0);
            }));
        root->add(std::move(made));
        for (int i = 0; i < 300; ++i) tree.iteration(SceneTree::PHYSICS_DELTA);
        state.ResumeTiming();
        const double start = cpu_seconds();
        const double begin = m->elapsed();
        for (int i = 0; i < 1200 && m->phase() != MatchPhase::Finished; ++i) tree.iteration(SceneTree::PHYSICS_DELTA);
        spent += cpu_seconds() - start;
        simulated += m->elapsed() - begin;
    }
    state.counters["sim_per_cpu"] = spent > 0 ? simulated / spent : 0.0;
}
BENCHMARK(BM_FugitifDuelRound)->Unit(benchmark::kMillisecond)->Iterations(3);

// The set-up of a duel round after one on the same course (a series' next round, a server's next
// match): the match's building and its first step, which hands the course to the physics engine.
void BM_FugitifSetUpOnTheSameCourse(benchmark::State& state) {
    const auto one_set_up = [] {
        SceneTree tree;
        Node* root = tree.set_current_scene_now(std::make_unique<Node>("Scene"));
        auto made = std::make_unique<FugitifMatch>();
        FugitifSetup setup;
        setup.duel = true;
        setup.session_id = "bench";
        made->configure(std::move(setup));
        FugitifMatch* m = made.get();
        root->add(std::move(made));
        tree.iteration(SceneTree::PHYSICS_DELTA);
        benchmark::DoNotOptimize(m->elapsed());
    };
    one_set_up();  // the course's first round
    double spent = 0.0;
    for (auto _ : state) {
        const double start = cpu_seconds();
        one_set_up();
        spent += cpu_seconds() - start;
    }
    state.counters["set_up_cpu_s"] = state.iterations() > 0 ? spent / double(state.iterations()) : 0.0;
}
BENCHMARK(BM_FugitifSetUpOnTheSameCourse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
