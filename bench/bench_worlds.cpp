// Builds each King world on the null backend (scene data only, as a dedicated server does) and
// reports the build time, the triangles drawn and the draw calls the static merge leaves:
// one per mesh surface, instanced mesh and text label.
#include <benchmark/benchmark.h>

#include <functional>

#include "engine/core/node3d.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/multimesh.hpp"
#include "game/tracks/circuit.hpp"
#include "game/world/docks_base.hpp"
#include "game/world/world_builder.hpp"
#include "game/world/world_host.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// Doubles throughout, so the totals can go straight into benchmark counters.
struct Figures {
    double triangles = 0;
    double draw_calls = 0;
    double obstacles = 0;
};

// Walks the tree depth first and adds up what each node would draw. Visibility isn't checked, so
// hidden nodes count too, and a mesh node with no mesh adds nothing.
Figures measure(Node* root) {
    Figures f;
    std::function<void(Node*)> visit = [&](Node* n) {
        if (auto* mi = dynamic_cast<MeshInstance3D*>(n); mi && mi->mesh) {
            f.triangles += static_cast<double>(mi->mesh->triangle_count());
            f.draw_calls += mi->mesh->surface_count();
        } else if (auto* mm = dynamic_cast<MultiMeshInstance3D*>(n); mm && mm->multimesh && mm->multimesh->mesh) {
            // A 12-triangle mesh with 50 drawn instances adds 600 triangles but one draw call,
            // however many surfaces the mesh has.
            f.triangles += static_cast<double>(mm->multimesh->mesh->triangle_count()) * mm->multimesh->drawn_instance_count();
            f.draw_calls += 1;
        } else if (dynamic_cast<Label3D*>(n)) {
            f.triangles += 2;
            f.draw_calls += 1;
        }
        // Runs whichever branch matched, so nodes parented under a mesh or label are still
        // counted.
        for (const auto& c : n->children()) visit(c.get());
    };
    visit(root);
    return f;
}

void BM_BuildWorld(benchmark::State& state) {
    const int track = static_cast<int>(state.range(0));
    auto circuit = Circuit::create(track);
    if (!circuit) {
        state.SkipWithError("route unavailable");
        return;
    }
    // Outlives the loop; each iteration overwrites it, so the counters describe the last build.
    Figures figures;
    for (auto _ : state) {
        state.PauseTiming();
        auto arena = std::make_unique<Node3D>("Circuit");
        WorldHost host;
        host.arena = arena.get();
        host.circuit = circuit.get();
        host.track_id = track;
        const Circuit* c = circuit.get();
        // Integer division pairs the slots into rows: i = 0 and 1 sit 9 behind d at -2.6 and 2.6,
        // i = 2 and 3 sit 14 behind.
        host.grid_pose = [c](int i, double d) { return c->sample(d - 9.0 - 5.0 * (i / 2), i % 2 == 0 ? -2.6 : 2.6); };
        state.ResumeTiming();
        if (track == Circuit::DOCKS) docks_base::lay(host);
        world_builder::build(host);
        state.PauseTiming();
        // Must come before the reset, which destroys the tree. Both stay untimed, so neither
        // counting nor teardown inflates the build time.
        figures = measure(arena.get());
        figures.obstacles = static_cast<double>(host.solid_objects.size());
        arena.reset();
        state.ResumeTiming();
    }
    state.SetLabel(Circuit::TITLES[static_cast<std::size_t>(track)]);
    state.counters["triangles"] = figures.triangles;
    state.counters["draw_calls"] = figures.draw_calls;
    state.counters["obstacles"] = figures.obstacles;
}
// Both ends are included: six runs, tracks 0 to 5.
BENCHMARK(BM_BuildWorld)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
