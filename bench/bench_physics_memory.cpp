// What the physics of a King round costs in memory: allocations per step, and the frame's cost
// when each frame finds its data evicted, as on a node packed with matches, against the same
// frames on warm caches. The round is the headless diagnostic King round (six cars, the moving
// truck, the deck score).
//   BM_KingRoundAllocations: heap blocks taken per physics frame (`per_frame`), of which inside
//     the world's step (`in_step`: the step itself and the bodies' force hooks it calls), and
//     their bytes; C++ `new` and Bullet's own allocator both counted.
//   BM_KingRoundEvicted/0: frames on warm caches; /1: a 64 MB sweep before every frame pushes the
//     round's data out of every cache level first (the sweep is not timed). `frame_us`: CPU per
//     frame; `physics_us`: the tree's physics step (the nodes' physics and the world's step).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/physics/physics_world.hpp"
#include "game/scene/game_shell.hpp"

// Bullet's hook for its allocator (LinearMath/btAlignedAllocator.h; the engine keeps Bullet's
// headers to itself).
void btAlignedAllocSetCustom(void* (*alloc)(std::size_t), void (*release)(void*));

using namespace velkstra;

namespace {

std::atomic<std::uint64_t> g_blocks{0}, g_bytes{0}, g_step_blocks{0}, g_step_bytes{0};
std::atomic<const PhysicsWorld*> g_world{nullptr};

void count(std::size_t size) {
    g_blocks.fetch_add(1, std::memory_order_relaxed);
    g_bytes.fetch_add(size, std::memory_order_relaxed);
    const PhysicsWorld* world = g_world.load(std::memory_order_relaxed);
    if (world && world->is_stepping()) {
        g_step_blocks.fetch_add(1, std::memory_order_relaxed);
        g_step_bytes.fetch_add(size, std::memory_order_relaxed);
    }
}

void* counted(std::size_t size) {
    count(size);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* bullet_alloc(std::size_t size) {
    count(size);
    return std::malloc(size);
}
void bullet_free(void* p) { std::free(p); }

// Bullet's blocks come from malloc either way; counting them is all this changes.
[[maybe_unused]] const bool bullet_counted = [] {
    btAlignedAllocSetCustom(bullet_alloc, bullet_free);
    return true;
}();

double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The diagnostic King round, as `--headless --diagnostic` runs it, after its first frame.
struct KingRound {
    SceneTree tree;
    game::GameShell* shell = nullptr;
    KingRound() {
        auto scene = std::make_unique<game::GameShell>();
        scene->run_profile.display = game::RunProfile::Display::Headless;
        scene->run_profile.diagnostic = true;
        scene->status_output = [](const std::string&) {};
        shell = static_cast<game::GameShell*>(tree.set_current_scene_now(std::move(scene)));
        tree.iteration(SceneTree::PHYSICS_DELTA);
    }
    bool running(int frames) const { return !tree.quit_requested() && frames < 2000; }
};

void BM_KingRoundAllocations(benchmark::State& state) {
    std::uint64_t blocks = 0, bytes = 0, step_blocks = 0, step_bytes = 0;
    int frames = 0;
    for (auto _ : state) {
        KingRound round;
        // The set-up's first frames build the world and grow its kept buffers; the round's
        // frames after them are what a match pays for as it goes.
        for (int i = 0; i < 60 && round.running(i); ++i) round.tree.iteration(SceneTree::PHYSICS_DELTA);
        g_world.store(&round.tree.service<PhysicsWorld>());
        const std::uint64_t b0 = g_blocks, y0 = g_bytes, s0 = g_step_blocks, t0 = g_step_bytes;
        int n = 0;
        while (round.running(60 + n)) {
            round.tree.iteration(SceneTree::PHYSICS_DELTA);
            ++n;
        }
        g_world.store(nullptr);
        blocks += g_blocks - b0;
        bytes += g_bytes - y0;
        step_blocks += g_step_blocks - s0;
        step_bytes += g_step_bytes - t0;
        frames += n;
    }
    const double f = frames > 0 ? static_cast<double>(frames) : 1.0;
    state.counters["frames"] = frames;
    state.counters["per_frame"] = static_cast<double>(blocks) / f;
    state.counters["bytes_per_frame"] = static_cast<double>(bytes) / f;
    state.counters["in_step"] = static_cast<double>(step_blocks) / f;
    state.counters["in_step_bytes"] = static_cast<double>(step_bytes) / f;
}
BENCHMARK(BM_KingRoundAllocations)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_KingRoundEvicted(benchmark::State& state) {
    const bool evicted = state.range(0) != 0;
    // Larger than the last-level cache, written a word per line.
    std::vector<std::uint64_t> sweep(evicted ? (64u << 20) / sizeof(std::uint64_t) : 0);
    double cpu = 0.0, physics = 0.0;
    int frames = 0;
    for (auto _ : state) {
        KingRound round;
        int n = 0;
        while (round.running(n)) {
            for (std::size_t i = 0; i < sweep.size(); i += 8) sweep[i] += 1;
            benchmark::ClobberMemory();
            const double from = thread_cpu_seconds();
            round.tree.iteration(SceneTree::PHYSICS_DELTA);
            cpu += thread_cpu_seconds() - from;
            physics += round.tree.last_physics_step_seconds();
            ++n;
        }
        frames += n;
    }
    benchmark::DoNotOptimize(sweep.data());
    const double f = frames > 0 ? static_cast<double>(frames) : 1.0;
    state.SetLabel(evicted ? "caches evicted before each frame" : "warm caches");
    state.counters["frames"] = frames;
    state.counters["frame_us"] = 1e6 * cpu / f;
    state.counters["physics_us"] = 1e6 * physics / f;
}
BENCHMARK(BM_KingRoundEvicted)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    count(size);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    count(size);
    return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

BENCHMARK_MAIN();
