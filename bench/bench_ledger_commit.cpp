// Cost of one round commit (statistics, evaluation, journal entry, atomic save) as the journal
// grows towards its budget, and of loading a pilot's statistics ledger.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/data_dir.hpp"
#include "engine/core/files.hpp"
#include "game/progression/achievements.hpp"
#include "game/progression/profiles.hpp"
#include "game/progression/shared_writer.hpp"
#include "game/progression/statistics_storage.hpp"

namespace {

using namespace velkstra;
using namespace velkstra::game;

using bench::DataDir;

Record king_round() {
    return Record{{"rounds", 1}, {"round_wins", 1}, {"parties", 0}, {"vehicle", 0}, {"useful_boardings", 2},
                  {"distance", 310.0}, {"occupied", 4.5}, {"_season", Record::object()}};
}

// The setup goes through the same commit call that BM_CommitKingRound times, so the ledger is
// built by real commits. Both callers construct their DataDir first.
std::string pilot_with_journal(int entries) {
    profiles::prepare_installation();
    const std::string pilot = profiles::create("Banc");
    profiles::select(pilot);
    for (int i = 0; i < entries; ++i) shared_writer::commit(pilot, "ramp", "seed:" + std::to_string(i), king_round());
    return pilot;
}

// The argument is only the starting point: with Arg(150), the first timed commit is the 151st, and
// each iteration adds another.
void BM_CommitKingRound(benchmark::State& state) {
    DataDir dir;
    const std::string pilot = pilot_with_journal(static_cast<int>(state.range(0)));
    int round = 0;
    for (auto _ : state) {
        // The "bench:" prefix and rising counter keep these identifiers distinct from each other
        // and from the setup's "seed:" ones. Building the record and the string is timed too.
        const Record report = shared_writer::commit(pilot, "ramp", "bench:" + std::to_string(round++), king_round());
        benchmark::DoNotOptimize(report);
    }
    // Read after the loop, so serialising stays untimed and the size includes the timed commits,
    // varying with the iteration count.
    state.counters["ledger_bytes"] = static_cast<double>(records::canonical_json(achievements::data(pilot)).size());
}
BENCHMARK(BM_CommitKingRound)->Arg(0)->Arg(150)->Unit(benchmark::kMillisecond);

void BM_LoadStatistics(benchmark::State& state) {
    DataDir dir;
    const std::string pilot = pilot_with_journal(static_cast<int>(state.range(0)));
    // No commits happen here, so the count stays at the argument throughout.
    for (auto _ : state) benchmark::DoNotOptimize(player_statistics::data(pilot));
}
BENCHMARK(BM_LoadStatistics)->Arg(10)->Arg(150)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
