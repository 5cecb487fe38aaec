// The downstream bytes of an online match per client: the snapshots of a seeded six-car King
// match and of a seeded fifteen-car Coliseum match, each serialised once and passed through the
// wire codec as a server instance sends them. Times one encode (serialise + compress) and one
// client's receive (parse + inflate), and reports the application bytes per second a client
// receives at the sending cadences: King snapshots 30 a second plus its auxiliary record 5 a
// second, Coliseum snapshots 30 a second. Aims: at most 16 kB/s per King client and 48 kB/s per
// Coliseum client. The King online host packs its realtime snapshots (KingReplica::packed): the
// "Packed" King figures are what a phone receives.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/data_dir.hpp"
#include "engine/core/record.hpp"
#include "engine/core/scene_tree.hpp"
#include "game/coliseum/arena_match.hpp"
#include "game/network/king_replica.hpp"
#include "game/online/wire_codec.hpp"
#include "game/scene/game_shell.hpp"

namespace {

using namespace velkstra;
using namespace velkstra::game;

constexpr double SNAPSHOTS_PER_SECOND = 30.0;
constexpr double KING_AUX_PER_SECOND = 5.0;
constexpr int SECONDS_PLAYED = 8;

using bench::DataDir;

// The messages of a match after some seconds of play, as a server would send them.
struct Messages {
    Record snapshot;
    Record auxiliary;  // King only
};

Messages king_messages() {
    DataDir data;
    SceneTree tree;
    auto made = std::make_unique<GameShell>();
    made->run_profile.display = RunProfile::Display::Headless;
    made->round().set_match_seed(20261231);
    auto* scene = static_cast<GameShell*>(tree.set_current_scene_now(std::move(made)));
    scene->round().start_game(Record{{"name", "Testeur"}, {"vehicle", 1}, {"track", 0}, {"participants", 6}}, true, false);
    for (int i = 0; i < SECONDS_PLAYED * 60; ++i) tree.iteration(SceneTree::PHYSICS_DELTA);
    const std::int64_t tick = SECONDS_PLAYED * 30;
    return {KingReplica::snapshot(scene->round(), 1, tick, false), KingReplica::auxiliary(scene->round(), 1, tick)};
}

Messages coliseum_messages() {
    SceneTree tree;
    auto made = std::make_unique<ArenaMatch>();
    ArenaSetup setup;
    setup.auto_player = true;
    setup.count = 15;
    setup.surface = "earth";
    setup.match_seed = 11;
    made->set_up(std::move(setup));
    auto* scene = static_cast<ArenaMatch*>(tree.set_current_scene_now(std::move(made)));
    for (int i = 0; i < SECONDS_PLAYED * 60; ++i) tree.iteration(SceneTree::PHYSICS_DELTA);
    return {Record{{"type", "snapshot"}, {"physics_tick", SECONDS_PLAYED * 60}, {"state", scene->to_record()}}, Record()};
}

const Messages& king() {
    static const Messages messages = king_messages();
    return messages;
}
const Messages& coliseum() {
    static const Messages messages = coliseum_messages();
    return messages;
}

// What a server instance sends online: every real rounded to thousandths (the match link's).
Record rounded(const Record& value) { return wire_codec::rounded(value); }

const Messages& rounded_king() {
    static const Messages messages{rounded(king().snapshot), rounded(king().auxiliary)};
    return messages;
}
// What the King online host sends: its realtime snapshots packed, then rounded by the link.
const Messages& packed_king() {
    static const Messages messages{rounded(KingReplica::packed(king().snapshot)), rounded(king().auxiliary)};
    return messages;
}
const Messages& rounded_coliseum() {
    static const Messages messages{rounded(coliseum().snapshot), Record()};
    return messages;
}

std::size_t sent_bytes(const Record& message) {
    return message.is_null() ? 0 : wire_codec::encode(message, records::to_json(message)).size();
}

void encode(benchmark::State& state, const Messages& messages, double aux_per_second) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string plain = records::to_json(messages.snapshot);
        const std::string sent = wire_codec::encode(messages.snapshot, plain);
        bytes = sent.size();
        benchmark::DoNotOptimize(sent.data());
    }
    const double plain = static_cast<double>(records::to_json(messages.snapshot).size());
    const double aux = static_cast<double>(sent_bytes(messages.auxiliary));
    state.counters["plain_bytes"] = plain;
    state.counters["sent_bytes"] = static_cast<double>(bytes);
    state.counters["aux_sent_bytes"] = aux;
    // Application bytes a client receives per second, downstream.
    state.counters["kB_per_s_per_client"] = (static_cast<double>(bytes) * SNAPSHOTS_PER_SECOND + aux * aux_per_second) / 1000.0;
    state.counters["plain_kB_per_s_per_client"] =
        (plain * SNAPSHOTS_PER_SECOND +
         (messages.auxiliary.is_null() ? 0.0 : static_cast<double>(records::to_json(messages.auxiliary).size())) * aux_per_second) /
        1000.0;
}

void receive(benchmark::State& state, const Messages& messages) {
    const std::string sent = wire_codec::encode(messages.snapshot, records::to_json(messages.snapshot));
    for (auto _ : state) {
        const Record received = wire_codec::receive(sent);
        benchmark::DoNotOptimize(received.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(sent.size()));
}

void BM_KingSnapshotEncode(benchmark::State& state) { encode(state, king(), KING_AUX_PER_SECOND); }
void BM_ColiseumSnapshotEncode(benchmark::State& state) { encode(state, coliseum(), 0.0); }
void BM_KingRoundedSnapshotEncode(benchmark::State& state) { encode(state, rounded_king(), KING_AUX_PER_SECOND); }
void BM_ColiseumRoundedSnapshotEncode(benchmark::State& state) { encode(state, rounded_coliseum(), 0.0); }
void BM_KingPackedSnapshotEncode(benchmark::State& state) { encode(state, packed_king(), KING_AUX_PER_SECOND); }
void BM_KingSnapshotReceive(benchmark::State& state) { receive(state, king()); }
void BM_KingPackedSnapshotReceive(benchmark::State& state) {
    const std::string sent = wire_codec::encode(packed_king().snapshot, records::to_json(packed_king().snapshot));
    for (auto _ : state) {
        const Record received = KingReplica::unpacked(wire_codec::receive(sent));
        benchmark::DoNotOptimize(received.size());
    }
}
void BM_ColiseumSnapshotReceive(benchmark::State& state) { receive(state, coliseum()); }

}  // namespace

BENCHMARK(BM_KingSnapshotEncode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ColiseumSnapshotEncode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KingRoundedSnapshotEncode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ColiseumRoundedSnapshotEncode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KingPackedSnapshotEncode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KingSnapshotReceive)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KingPackedSnapshotReceive)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ColiseumSnapshotReceive)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
