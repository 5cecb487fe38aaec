// How often the Coliseum's bots settle a round by fighting: 24 seeded 8-car rounds on the earth
// floor, every seat a bot, nothing drawn. Printed: rounds won by a last survivor before the time
// limit, rounds closed by the clock, the eliminations, the mean round length, and the damaging
// hits between cars and against the walls.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/scene_tree.hpp"
#include "game/coliseum/arena_match.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

void BM_ColiseumFights(benchmark::State& state) {
    const int rounds = static_cast<int>(state.range(0));
    int survivors = 0, clock = 0, eliminations = 0, car_hits = 0, wall_hits = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        for (int seed = 1; seed <= rounds; ++seed) {
            SceneTree tree;
            auto made = std::make_unique<ArenaMatch>();
            ArenaSetup setup;
            setup.auto_player = true;
            setup.count = 8;
            setup.surface = "earth";
            setup.match_seed = static_cast<std::uint64_t>(seed);
            made->set_up(std::move(setup));
            auto* scene = static_cast<ArenaMatch*>(tree.set_current_scene_now(std::move(made)));
            scene->impact.connect(scene, [&](const std::vector<ImpactEvent>& events) {
                for (const ImpactEvent& e : events) {
                    if (!e.environment) ++car_hits;
                    else if (e.kind == "boundary_hit") ++wall_hits;
                }
            });
            while (scene->phase() != MatchPhase::Finished) tree.iteration(SceneTree::PHYSICS_DELTA);
            const Combat& combat = scene->combat();
            if (combat.finish_reason == "last_survivor") ++survivors;
            if (combat.finish_reason == "time_limit") ++clock;
            eliminations += static_cast<int>(combat.eliminated.size());
            seconds += scene->elapsed();
        }
    }
    state.counters["rounds"] = rounds;
    state.counters["last_survivor"] = survivors;
    state.counters["time_limit"] = clock;
    state.counters["eliminations"] = eliminations;
    state.counters["car_hits"] = car_hits;
    state.counters["wall_hits"] = wall_hits;
    state.counters["mean_round_s"] = rounds > 0 ? seconds / rounds : 0.0;
}

}  // namespace

BENCHMARK(BM_ColiseumFights)->Arg(24)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_MAIN();
