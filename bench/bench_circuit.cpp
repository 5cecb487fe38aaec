// Route queries run for every wheel ray of every car each physics step and for every vertex of
// the generated terrain: projection, surface and terrain height per track, and a whole verge.
#include <benchmark/benchmark.h>

#include <vector>

#include "game/tracks/circuit.hpp"
#include "game/tracks/selene_route.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// Points scattered around the road the way wheels and terrain vertices are.
std::vector<Vector3> query_points(const Circuit& c) {
    std::vector<Vector3> points;
    for (int i = 0; i < 512; ++i) {
        const double lane = ((i * 37) % 41) - 20.0;
        points.push_back(c.sample_path(c.length * i / 512.0, lane).origin);
    }
    return points;
}

// One route query, timed over points spread along the track of the benchmark's argument.
template <typename Query>
void time_route_query(benchmark::State& state, Query query) {
    const auto circuit = Circuit::create(static_cast<int>(state.range(0)));
    if (!circuit) {
        state.SkipWithError("track unavailable");
        return;
    }
    const auto points = query_points(*circuit);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(query(*circuit, points[i]));
        i = (i + 1) % points.size();
    }
    state.SetLabel(circuit->title);
}

void BM_Nearest(benchmark::State& state) {
    time_route_query(state, [](const Circuit& c, const Vector3& p) { return c.nearest(p); });
}
BENCHMARK(BM_Nearest)->DenseRange(0, 5);

void BM_SurfaceAt(benchmark::State& state) {
    time_route_query(state, [](const Circuit& c, const Vector3& p) { return c.surface_at(p); });
}
BENCHMARK(BM_SurfaceAt)->DenseRange(0, 5);

void BM_MoonVerge(benchmark::State& state) {
    const auto circuit = Circuit::create(Circuit::MOON_BASE);
    for (auto _ : state) benchmark::DoNotOptimize(selene_verge::create(*circuit));
}
BENCHMARK(BM_MoonVerge)->Unit(benchmark::kMillisecond);

void BM_BuildCircuit(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Circuit::create(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_BuildCircuit)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
