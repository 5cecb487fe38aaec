// The built program in a window, on a virtual X server this bench starts (software GL), driven
// by a UI script through the first start:
// - idle home menu: the CPU share of one core the program takes while the home menu stays open
//   and untouched, over VELKSTRA_BENCH_IDLE_SECONDS (default 30) after a short settling time,
//   the wake-ups of all its threads a second then (on a virtual machine each costs more than the
//   little work a held frame or a sound block does), and its resident memory. Aim: at most 1 % of
//   a core.
// - RSS over rounds: VELKSTRA_BENCH_ROUNDS (default 20) solo King rounds, each started from the
//   home menu, played a few seconds and left through the pause panel; the resident memory each
//   time the home menu is back. Aim: after the last round within 40 MB of after the 2nd.
// Figures are read from /proc for the program's process.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "program_paths.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int env_int(const char* name, int fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    const int n = std::atoi(v);
    return n > 0 ? n : fallback;
}

// A virtual X server on a free display, ended with the object.
struct VirtualDisplay {
    pid_t pid = -1;
    std::string name;

    VirtualDisplay() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, 1);
                dup2(null, 2);
            }
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) name = ":" + number;
    }
    ~VirtualDisplay() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// The program in a window on `display`, playing `script`; ended (SIGTERM) with the object.
struct Program {
    pid_t pid = -1;

    Program(const std::string& display, const fs::path& data, const fs::path& script) {
        fs::remove_all(data);
        fs::create_directories(data);
        pid = fork();
        if (pid == 0) {
            setenv("DISPLAY", display.c_str(), 1);
            unsetenv("WAYLAND_DISPLAY");
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
            setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
            setenv("XDG_DATA_HOME", data.c_str(), 1);
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, 1);
                dup2(null, 2);
            }
            const std::string arg = "--ui-script=" + script.string();
            execl(VELKSTRA_BINARY, VELKSTRA_BINARY, arg.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Program() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    bool running() const { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }

    // User + system CPU seconds so far.
    double cpu_seconds() const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(in, line);
        const auto close_paren = line.rfind(')');
        if (close_paren == std::string::npos) return -1.0;
        std::istringstream rest(line.substr(close_paren + 2));
        std::string field;
        unsigned long long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14) utime = std::stoull(field);
            if (i == 15) stime = std::stoull(field);
        }
        return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    // Context switches of all its threads so far: each is a wake-up after a sleep or a preemption.
    long long switches() const {
        long long total = 0;
        const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
        std::error_code ec;
        for (const auto& task : fs::directory_iterator(tasks, ec)) {
            std::ifstream in(task.path() / "status");
            std::string line;
            while (std::getline(in, line))
                if (line.find("ctxt_switches:") != std::string::npos) total += std::atoll(line.c_str() + line.find(':') + 1);
        }
        return total;
    }
    double rss_mb() const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
        return -1.0;
    }
};

// Waits for a file the script writes (a dump) while the program runs; false at the timeout.
bool wait_for(const Program& program, const fs::path& file, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        if (fs::exists(file)) return true;
        if (!program.running()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

struct Script {
    std::ostringstream text;
    double at = 0.3;
    void add(const std::string& action) {
        text << "{\"at\": " << at << ", " << action << "}\n";
        at += 0.1;
    }
    // First start: the language, a guest, no age given; then the home menu.
    void first_start() {
        add(R"("wait": "Language_fr", "timeout": 120)");
        add(R"("tap": "Language_fr")");
        add(R"("wait": "ContinueGuest", "timeout": 60)");
        add(R"("tap": "ContinueGuest")");
        add(R"("wait": "AgeSecondary", "timeout": 60)");
        add(R"("tap": "AgeSecondary")");
    }
    void home_then_dump(const fs::path& file) {
        add(R"("wait": "HomePlay", "timeout": 120)");
        add("\"dump\": \"" + file.string() + "\"");
    }
};

fs::path bench_folder(const char* what) {
    // One folder per process: two suites on one machine would otherwise share (and remove) it.
    const fs::path folder = fs::temp_directory_path() / ("velkstra-bench-" + std::string(what) + "-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

void BM_IdleHomeMenu(benchmark::State& state) {
    const int seconds = env_int("VELKSTRA_BENCH_IDLE_SECONDS", 30);
    const fs::path folder = bench_folder("idle-menu");
    const fs::path home = folder / "home.json";
    Script script;
    script.first_start();
    script.home_then_dump(home);
    std::ofstream(folder / "idle.jsonl") << script.text.str();
    double share = 0.0, rss = 0.0, wakeups = 0.0;
    for (auto _ : state) {
        VirtualDisplay display;
        if (display.name.empty()) {
            state.SkipWithError("no virtual X server (Xvfb)");
            break;
        }
        fs::remove(home);
        Program program(display.name, folder / "data", folder / "idle.jsonl");
        if (!wait_for(program, home, 180.0)) {
            state.SkipWithError("the home menu never showed");
            break;
        }
        std::this_thread::sleep_for(std::chrono::seconds(3));  // the first frames and loads settle
        const double cpu0 = program.cpu_seconds();
        const long long switches0 = program.switches();
        const auto t0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const double cpu1 = program.cpu_seconds();
        const long long switches1 = program.switches();
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        share = 100.0 * (cpu1 - cpu0) / wall;
        wakeups = static_cast<double>(switches1 - switches0) / wall;
        rss = program.rss_mb();
    }
    state.counters["cpu_percent_of_core"] = share;
    state.counters["wakeups_per_second"] = wakeups;
    state.counters["rss_mb"] = rss;
    fs::remove_all(folder);
}
BENCHMARK(BM_IdleHomeMenu)->Unit(benchmark::kSecond)->Iterations(1);

void BM_RssOverRounds(benchmark::State& state) {
    const int rounds = std::max(2, env_int("VELKSTRA_BENCH_ROUNDS", 20));
    const fs::path folder = bench_folder("rounds");
    Script script;
    script.first_start();
    std::vector<fs::path> homes;
    for (int r = 0; r <= rounds; ++r) {
        homes.push_back(folder / ("home_" + std::to_string(r) + ".json"));
        script.home_then_dump(homes.back());
        if (r == rounds) break;
        script.add(R"("tap": "HomePlay")");
        script.add(R"("wait": "HomeMode_solo", "timeout": 60)");
        script.add(R"("tap": "HomeMode_solo")");
        script.add(R"("wait": "ModeAction", "timeout": 60)");
        script.add(R"("tap": "ModeAction")");
        script.at += 6.0;  // a few seconds of the round
        script.add(R"("key": "escape")");
        script.add(R"("wait": "Quit", "timeout": 120)");
        script.add(R"("tap": "Quit")");
    }
    std::ofstream(folder / "rounds.jsonl") << script.text.str();
    std::vector<double> rss(homes.size(), -1.0);
    for (auto _ : state) {
        VirtualDisplay display;
        if (display.name.empty()) {
            state.SkipWithError("no virtual X server (Xvfb)");
            break;
        }
        Program program(display.name, folder / "data", folder / "rounds.jsonl");
        for (std::size_t r = 0; r < homes.size(); ++r) {
            if (!wait_for(program, homes[r], 240.0)) {
                state.SkipWithError("the home menu did not come back after a round");
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            rss[r] = program.rss_mb();
        }
    }
    state.counters["rss_start_mb"] = rss.front();
    state.counters["rss_round2_mb"] = rss[2];
    state.counters["rss_last_mb"] = rss.back();
    state.counters["growth_after_round2_mb"] = rss.back() - rss[2];
    state.counters["rounds"] = rounds;
    fs::remove_all(folder);
}
BENCHMARK(BM_RssOverRounds)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
