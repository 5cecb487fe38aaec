// CPU of the built program per simulated second: a headless run driven by a UI script (the
// black-box tests' kind: first start, the menus, then a solo King round played for a minute)
// against the headless diagnostic round (1,080 steps, 18 s). Both run unpaced; the figures are
// the children's user + system time from getrusage, start-up included. Aim: the scripted run at
// most twice the diagnostic's cost per simulated second.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include "program_paths.hpp"

namespace {

namespace fs = std::filesystem;

double children_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The CPU seconds one run of the program took, or a negative number when it failed.
double run_cpu(const fs::path& data, const std::string& arguments) {
    fs::remove_all(data);
    fs::create_directories(data);
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=true "
                                "XDG_DATA_HOME='" + data.string() + "' '" VELKSTRA_BINARY "' --headless " + arguments +
                                " >/dev/null 2>&1";
    const double before = children_cpu_seconds();
    const int status = std::system(command.c_str());
    return status == 0 ? children_cpu_seconds() - before : -1.0;
}

void BM_ScriptedRunAgainstTheDiagnostic(benchmark::State& state) {
    constexpr double DIAGNOSTIC_SECONDS = 1080.0 / 60.0;
    constexpr double SCRIPTED_SECONDS = 60.0;
    // One folder per process: two suites on one machine would otherwise share (and remove) it.
    const fs::path folder = fs::temp_directory_path() / ("velkstra-bench-scripted-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path script = folder / "king.jsonl";
    std::ofstream(script) << "{\"at\": 0.5, \"tap\": \"Language_fr\"}\n"
                             "{\"at\": 0.6, \"tap\": \"ContinueGuest\"}\n"
                             "{\"at\": 0.7, \"tap\": \"AgeSecondary\"}\n"
                             "{\"at\": 0.8, \"tap\": \"HomePlay\"}\n"
                             "{\"at\": 0.9, \"tap\": \"HomeMode_solo\"}\n"
                             "{\"at\": 1.0, \"tap\": \"Mode_ramp\"}\n"
                             "{\"at\": 1.2, \"tap\": \"ModeAction\"}\n"
                             "{\"at\": " << SCRIPTED_SECONDS << ", \"quit\": true}\n";
    double diagnostic = 0.0, scripted = 0.0;
    for (auto _ : state) {
        const double d = run_cpu(folder / "diagnostic", "--diagnostic");
        const double s = run_cpu(folder / "scripted", "--ui-script=" + script.string());
        if (d < 0.0 || s < 0.0) {
            state.SkipWithError("a run of the program failed");
            break;
        }
        diagnostic += d;
        scripted += s;
    }
    const double runs = static_cast<double>(state.iterations());
    if (runs > 0.0 && diagnostic > 0.0) {
        const double per_diagnostic = diagnostic / runs / DIAGNOSTIC_SECONDS;
        const double per_scripted = scripted / runs / SCRIPTED_SECONDS;
        state.counters["diagnostic_cpu_ms_per_s"] = per_diagnostic * 1000.0;
        state.counters["scripted_cpu_ms_per_s"] = per_scripted * 1000.0;
        state.counters["scripted_over_diagnostic"] = per_scripted / per_diagnostic;
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_ScriptedRunAgainstTheDiagnostic)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
