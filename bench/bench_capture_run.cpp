// Wall time of the built program's screenshot run, headless: `velkstra --diagnostic
// --capture=FILE` from start to exit (set-up, the simulated seconds up to the picture, the one
// frame drawn and its PNG). The figure a player's bug report or a CI picture waits for.
// Run with LP_NUM_THREADS fixed when comparing figures between machines.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include "program_paths.hpp"

namespace {

void BM_CaptureRun(benchmark::State& state) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "velkstra-bench-capture";
    std::filesystem::create_directories(folder);
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=true "
                                "XDG_DATA_HOME='" + folder.string() + "' '" VELKSTRA_BINARY "' --diagnostic '--capture=" +
                                (folder / "shot.png").string() + "' >/dev/null 2>&1";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int status = std::system(command.c_str());
        const auto end = std::chrono::steady_clock::now();
        if (status != 0) {
            state.SkipWithError("the capture run failed (no headless GL?)");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_CaptureRun)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
