// A King room seen from the host: the CPU of one host frame with five guests (the scene's step,
// the 30 Hz snapshot and the 0.2 s auxiliary record encoded once for all), the bytes per second
// each guest receives (deflated as the LAN link sends them), and how far behind the newest
// snapshot a guest draws with receipts that arrive irregularly.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

#include "engine/core/scene_tree.hpp"
#include "engine/net/zlib_stream.hpp"
#include "game/network/king_replica.hpp"
#include "game/session/render_timeline.hpp"
#include "game/scene/game_shell.hpp"

namespace {

using namespace velkstra;
using namespace velkstra::game;

struct HostRound {
    SceneTree tree;
    GameShell* scene = nullptr;
    HostRound() {
        auto made = std::make_unique<GameShell>();
        made->run_profile.display = RunProfile::Display::Headless;
        made->round().set_match_seed(4242);
        scene = static_cast<GameShell*>(tree.set_current_scene_now(std::move(made)));
        scene->round().start_game(Record{{"name", "Hôte"}, {"vehicle", 1}, {"participants", 6}, {"track", 0}}, true, false);
        for (int i = 0; i < 120; ++i) tree.iteration(SceneTree::PHYSICS_DELTA);
    }
};

// One host frame at 60 Hz: the step, then every second frame a snapshot and every twelfth an
// auxiliary record, each encoded once for the five guests.
void BM_HostFrameFiveGuests(benchmark::State& state) {
    HostRound round;
    std::int64_t tick = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        round.tree.iteration(SceneTree::PHYSICS_DELTA);
        ++tick;
        if (tick % 2 == 0) bytes += KingReplica::snapshot(round.scene->round(), 1, tick, false).dump().size();
        if (tick % 12 == 0) bytes += KingReplica::auxiliary(round.scene->round(), 1, tick).dump().size();
    }
    benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_HostFrameFiveGuests)->Unit(benchmark::kMillisecond);

// Bytes per second per guest: 30 snapshots and 5 auxiliary records a second, each deflated.
void BM_BytesPerSecondPerGuest(benchmark::State& state) {
    HostRound round;
    std::int64_t tick = 0;
    double wire = 0, plain = 0;
    int seconds = 0;
    for (auto _ : state) {
        for (int frame = 0; frame < 60; ++frame) {
            round.tree.iteration(SceneTree::PHYSICS_DELTA);
            ++tick;
            std::string text;
            if (tick % 2 == 0) text = KingReplica::snapshot(round.scene->round(), 1, tick, false).dump();
            if (tick % 12 == 0) text += KingReplica::auxiliary(round.scene->round(), 1, tick).dump();
            if (text.empty()) continue;
            plain += static_cast<double>(text.size());
            wire += static_cast<double>(net::zlib_stream::compress(text).size());
        }
        ++seconds;
    }
    state.counters["wire_bytes_per_s"] = wire / std::max(1, seconds);
    state.counters["json_bytes_per_s"] = plain / std::max(1, seconds);
}
BENCHMARK(BM_BytesPerSecondPerGuest)->Unit(benchmark::kMillisecond)->Iterations(5);

// Guest render delay: snapshots every second tick with receipt jitter of up to `range(0)` ms;
// the mean distance between the newest tick and the drawn one, in milliseconds.
void BM_GuestRenderDelay(benchmark::State& state) {
    const double jitter = static_cast<double>(state.range(0)) / 1000.0;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(0.0, jitter);
    double delay = 0;
    long samples = 0;
    for (auto _ : state) {
        RenderTimeline timeline;
        double now = 0;
        for (long tick = 0; tick < 3600; ++tick) {
            now += 1.0 / 60.0;
            if (tick % 2 == 0) timeline.receive(tick, now + noise(random));
            const double cursor = timeline.advance(1.0 / 60.0, now);
            if (tick > 120) {
                delay += (static_cast<double>(timeline.latest) - cursor) / RenderTimeline::TICKS_PER_SECOND * 1000.0;
                ++samples;
            }
        }
    }
    state.counters["delay_ms"] = delay / std::max(1L, samples);
}
BENCHMARK(BM_GuestRenderDelay)->Arg(0)->Arg(10)->Arg(40);

}  // namespace

BENCHMARK_MAIN();
