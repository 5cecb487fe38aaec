// Cost of parsing a settings file as it grows (20 k, 40 k, 80 k keys, in sections of 1000 and in
// one section): it must stay linear, an 80 k-key file well under 0.1 s; and of the pilot
// registry queries a screen makes each frame (parsed once per change, not per query).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/data_dir.hpp"
#include "engine/core/config_file.hpp"
#include "engine/core/files.hpp"
#include "game/progression/profiles.hpp"

namespace {

using namespace velkstra;
using namespace velkstra::game;

// Keys in sections of `per_section`; every fourth value a small map, the others numbers, texts
// and booleans in turn (as in the pilot files), or all maps when `maps`.
std::string settings_text(int keys, int per_section, bool maps) {
    std::string text;
    for (int k = 0; k < keys; ++k) {
        if (k % per_section == 0) text += "[section_" + std::to_string(k / per_section) + "]\n\n";
        text += "key_" + std::to_string(k) + "=";
        switch (maps ? 3 : k % 4) {
            case 0: text += std::to_string(k * 7); break;
            case 1: text += "\"text " + std::to_string(k) + "\""; break;
            case 2: text += k % 3 ? "true" : "0.25"; break;
            default: text += "{\"v\":" + std::to_string(k) + ",\"t\":\"x\"}"; break;
        }
        text += "\n";
    }
    return text;
}

void BM_ParseSettings(benchmark::State& state) {
    const int keys = static_cast<int>(state.range(0));
    const std::string text = settings_text(keys, static_cast<int>(state.range(1)), state.range(2) != 0);
    for (auto _ : state) {
        ConfigFile cfg;
        const ConfigStatus s = cfg.parse(text, 64u << 20);
        if (!s.ok) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(cfg);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseSettings)
    ->ArgNames({"keys", "per_section", "maps"})
    ->Args({20000, 1000, 0})
    ->Args({40000, 1000, 0})
    ->Args({80000, 1000, 0})
    ->Args({80000, 80000, 0})
    ->Args({80000, 1000, 1})
    ->Unit(benchmark::kMillisecond);

void BM_RegistryQueries(benchmark::State& state) {
    const bench::DataDir dir;
    profiles::reset_state();
    profiles::prepare_installation();
    const std::string id = profiles::create("Bench");
    profiles::select(id);
    // A registry carrying many saved rosters of other accounts.
    profiles::update_registry([](ConfigFile& r) {
        Record rosters = Record::object();
        for (int i = 0; i < 2000; ++i) rosters["account_" + std::to_string(i)] = Record{{"ids", Record::array()}, {"active", "pending"}};
        r.set_value("accounts", "rosters", rosters);
        return Status::Ok;
    });
    for (auto _ : state) {
        benchmark::DoNotOptimize(profiles::active());
        benchmark::DoNotOptimize(profiles::ids());
        benchmark::DoNotOptimize(profiles::listed(id));
    }
    profiles::reset_state();
}
BENCHMARK(BM_RegistryQueries)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
