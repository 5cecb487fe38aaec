// A match-server instance's cost. Two kinds of figures:
//  - BM_KingMatchHosted: one public-format King match (six seats, two people sending inputs every
//    frame, two rounds of 90 s) hosted in this process as fast as it runs, every message the
//    host sends encoded once as the link would. Its CPU over the match's simulated length is the
//    share of the core the match's simulation and encoding take (`core_percent`), and
//    `matches_per_core`, labelled "in-process, unpaced": no socket, no sleep between frames. What
//    a real instance costs at the real pace under the launcher is bench_launcher_king's figure.
//  - BM_KingMatchHostedPaced: the same match at the server loop's real pace (two steps, then a
//    sleep to the schedule), labelled "in-process, paced": /0 on whatever CPU the scheduler
//    picks, which has usually halted since the last wake; /1 on one CPU kept awake by a
//    lowest-priority filler, as on a node packed with matches. /0 less BM_KingMatchHosted is
//    what the pace adds in-process; /0 less /1, how much of that a halted CPU costs.
//  - BM_InstanceProgram: the built program under a stand-in of the orchestrator's SDK server:
//    the time from its start to Ready (`ready_ms`), the share of a core it takes while it waits
//    for its job (`idle_percent`), and its peak resident memory once its match's world is built
//    (`peak_rss_mb`). While it waits for its job the instance wakes 10 times a second; most of its
//    idle cost is the waking and the SDK's requests, not the frame (BM_IdleFrame).
#include <benchmark/benchmark.h>

#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/cpu_packing.hpp"
#include "engine/core/record.hpp"
#include "engine/core/scene_tree.hpp"
#include "game/online/modes.hpp"
#include "game/server/king_online_host.hpp"
#include "game/server/match_link.hpp"
#include "game/server/server_instance.hpp"
#include "game/server/worker_job.hpp"
#include "program_paths.hpp"

extern char** environ;

using namespace velkstra;
using namespace velkstra::game;

namespace {

double cpu_seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

Record public_job(bool humans) {
    Record players = Record::array();
    for (int slot = 0; slot < 6; ++slot) {
        const bool person = humans && (slot == 0 || slot == 3);
        players.push_back(Record{{"pid", "pid-" + std::to_string(slot)}, {"bot", !person}, {"name", "Pilote " + std::to_string(slot)}, {"vehicle", slot + 1}});
    }
    return Record{{"id", "bench-1"},
                  {"mode", "king"},
                  {"build", std::string(modes::BUILD)},
                  {"rules", "king-online-v4-forest-glacier-draft"},
                  {"match_id", "m-1"},
                  {"worker_token", "t"},
                  {"options", Record{{"track", 0}, {"participants", 6}, {"rounds", 2}, {"duration", 90}, {"difficulty", 1}, {"public_version", 1}}},
                  {"players", players}};
}

// Encodes what it is given once, as the relay's link does, and keeps nothing.
class EncodingLink : public MatchLink {
public:
    EncodingLink() : MatchLink("EncodingLink") {}
    Result<bool> open(const WorkerJob&) override {
        report_joined();
        return Result<bool>::success(true);
    }
    void close() override {}
    void send_many(const std::vector<std::string>& pids, const Record& message, bool) override {
        bytes += records::to_json(message).size() * (pids.empty() ? 0 : 1);
    }
    std::size_t bytes = 0;
};

// One public King match hosted in a tree of its own, fed as phones feed it, a frame at a time.
struct HostedKing {
    SceneTree tree;
    EncodingLink* link = nullptr;
    ServerInstance* server = nullptr;
    KingOnlineHost* host = nullptr;
    bool reported = false;
    std::int64_t seq = 0;
    int frames = 0;

    HostedKing() {
        ServerInstance::Hosts hosts;
        hosts["king"] = [this](const WorkerJob&) -> std::unique_ptr<MatchHost> {
            auto made = std::make_unique<EncodingLink>();
            link = made.get();
            return std::make_unique<KingOnlineHost>(std::move(made), nullptr);
        };
        server = static_cast<ServerInstance*>(tree.set_current_scene_now(std::make_unique<ServerInstance>(std::move(hosts))));
        server->on_report = [this](const Record&) { reported = true; };
    }
    void start() {
        server->host_assignment(WorkerJob::from_record(public_job(true)));
        host = dynamic_cast<KingOnlineHost*>(server->host());
        for (const char* pid : {"pid-0", "pid-3"}) link->deliver(pid, Record{{"type", "hello"}, {"build", std::string(modes::BUILD)}, {"resume", ""}});
    }
    bool running(int frame_limit = 60 * 600) const { return !reported && frames < frame_limit; }
    void frame() {
        // As phones do: loaded, inputs every frame while racing, `next` after a round.
        for (const char* pid : {"pid-0", "pid-3"}) {
            if (host->phase() == "loading") link->deliver(pid, Record{{"type", "loaded"}, {"epoch", host->epoch()}});
            else if (host->phase() == "racing")
                link->deliver(pid, Record{{"type", "input"}, {"epoch", host->epoch()}, {"seq", ++seq}, {"input", {{"gas", true}, {"brake", false}, {"steering", 0.1}}}});
            else if (host->phase() == "result" && frames % 30 == 0)
                link->deliver(pid, Record{{"type", "next"}, {"epoch", host->epoch()}});
        }
        tree.iteration(SceneTree::PHYSICS_DELTA);
        ++frames;
    }
    bool complete() { return host->phase() == "result" && server->report().value("type", "") == "result"; }
};

void BM_KingMatchHosted(benchmark::State& state) {
    double cpu = 0.0, simulated = 0.0, bytes = 0.0;
    int complete = 0;
    for (auto _ : state) {
        HostedKing match;
        const double start = cpu_seconds();
        match.start();
        while (match.running()) match.frame();
        cpu += cpu_seconds() - start;
        complete += match.complete() ? 1 : 0;
        simulated += match.frames * SceneTree::PHYSICS_DELTA;
        bytes += static_cast<double>(match.link->bytes);
    }
    // Not what an instance costs under its launcher at the real pace (bench_launcher_king).
    state.SetLabel("in-process, unpaced");
    state.counters["core_percent"] = 100.0 * cpu / simulated;
    state.counters["matches_per_core"] = simulated / cpu;
    state.counters["match_seconds"] = simulated / static_cast<double>(state.iterations());
    state.counters["kb_sent_per_s"] = bytes / simulated / 1000.0;
    state.counters["complete"] = complete;
}
BENCHMARK(BM_KingMatchHosted)->Unit(benchmark::kSecond)->Iterations(1);

double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

bool smoke() {
    const char* v = std::getenv("VELKSTRA_BENCH_SMOKE");
    return v && *v && std::string(v) != "0";
}

// The same match at the real pace, as the server's loop runs it: two fixed steps per wake, then
// a sleep to a fixed schedule (a wake more than a quarter of a second late starts the schedule
// again). Its CPU over the simulated length is what the match costs at that pace in-process:
// no socket, no other process. Arg 0: wherever the scheduler runs this thread, so that it
// usually wakes on a CPU that halted since its last wake. Arg 1: confined to one CPU that a
// lowest-priority (SCHED_IDLE) filler keeps awake, as on a node packed with matches; the
// filler's CPU is its own process's; filler_percent is its share of that CPU, the rest less
// this match's went to other processes. The difference between the two is the halted-CPU
// penalty; between arg 1 and BM_KingMatchHosted, what remains of the pace's cost.
//   core_percent: this thread's CPU (the match's work); process_core_percent: the process's.
//   late_p50/p99/max_ms: how late each wake came after its scheduled time; sim_per_wall.
// VELKSTRA_BENCH_SMOKE plays 3 s of it.
void BM_KingMatchHostedPaced(benchmark::State& state) {
    const bool kept_awake = state.range(0) == 1;
    using Clock = std::chrono::steady_clock;
    constexpr int STEPS_PER_WAKE = 2;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(SceneTree::PHYSICS_DELTA * STEPS_PER_WAKE));
    cpu_set_t before;
    CPU_ZERO(&before);
    sched_getaffinity(0, sizeof before, &before);
    std::optional<bench::IdleFiller> filler;
    if (kept_awake) {
        filler.emplace(bench::pack_cpu());
        if (!bench::confine_to(bench::pack_cpu())) {
            state.SkipWithError("could not confine the thread to one CPU");
            return;
        }
    }
    double work = 0.0, process = 0.0, simulated = 0.0, wall = 0.0, filler_cpu = 0.0;
    std::vector<double> late;
    int complete = 0;
    for (auto _ : state) {
        HostedKing match;
        const double filler_from = filler ? filler->cpu_seconds() : 0.0;
        const double thread_from = thread_cpu_seconds(), process_from = cpu_seconds();
        const Clock::time_point started = Clock::now();
        Clock::time_point wake = started;
        match.start();
        const int limit = smoke() ? 180 : 60 * 600;
        while (match.running(limit)) {
            for (int step = 0; step < STEPS_PER_WAKE && match.running(limit); ++step) match.frame();
            wake += period;
            const Clock::time_point after = Clock::now();
            if (after - wake > std::chrono::milliseconds(250)) {
                wake = after;
            } else if (after < wake) {
                std::this_thread::sleep_until(wake);
                late.push_back(std::chrono::duration<double>(Clock::now() - wake).count());
            } else {
                late.push_back(std::chrono::duration<double>(after - wake).count());
            }
        }
        work += thread_cpu_seconds() - thread_from;
        process += cpu_seconds() - process_from;
        wall += std::chrono::duration<double>(Clock::now() - started).count();
        if (filler) filler_cpu += filler->cpu_seconds() - filler_from;
        complete += match.complete() ? 1 : 0;
        simulated += match.frames * SceneTree::PHYSICS_DELTA;
    }
    const bool filler_ran = filler && filler->running();
    filler.reset();
    sched_setaffinity(0, sizeof before, &before);
    std::sort(late.begin(), late.end());
    const auto at = [&late](double fraction) {
        return late.empty() ? 0.0 : 1000.0 * late[std::min(late.size() - 1, static_cast<std::size_t>(fraction * late.size()))];
    };
    state.SetLabel(kept_awake ? "in-process, paced, on a CPU kept awake" : "in-process, paced, idle CPUs");
    state.counters["core_percent"] = 100.0 * work / simulated;
    state.counters["process_core_percent"] = 100.0 * process / simulated;
    state.counters["matches_per_core"] = simulated / work;
    state.counters["match_seconds"] = simulated / static_cast<double>(state.iterations());
    state.counters["sim_per_wall"] = simulated / wall;
    state.counters["late_p50_ms"] = at(0.50);
    state.counters["late_p99_ms"] = at(0.99);
    state.counters["late_max_ms"] = at(1.0);
    state.counters["complete"] = complete;
    if (kept_awake) {
        state.counters["packed_cpu"] = bench::pack_cpu();
        state.counters["filler_percent"] = filler_ran ? 100.0 * filler_cpu / wall : -1.0;
    }
}
BENCHMARK(BM_KingMatchHostedPaced)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// One frame of an instance that waits for its job (no SDK): what a frame of the loop costs alone.
void BM_IdleFrame(benchmark::State& state) {
    SceneTree tree;
    tree.set_current_scene_now(std::make_unique<ServerInstance>(ServerInstance::Hosts{}));
    for (auto _ : state) tree.iteration(SceneTree::PHYSICS_DELTA);
}
BENCHMARK(BM_IdleFrame);

// The SDK server's stand-in: Ready until allocated, then Allocated with the job.
struct SdkStandIn {
    httplib::Server http;
    std::thread thread;
    int port = 0;
    std::mutex lock;
    std::chrono::steady_clock::time_point ready_at{};
    std::atomic<bool> ready{false}, allocated{false};
    std::string job;

    SdkStandIn() {
        http.Post("/ready", [this](const httplib::Request&, httplib::Response& r) {
            {
                std::lock_guard<std::mutex> hold(lock);
                if (!ready) ready_at = std::chrono::steady_clock::now();
            }
            ready = true;
            r.set_content("{}", "application/json");
        });
        for (const char* path : {"/health", "/shutdown"})
            http.Post(path, [](const httplib::Request&, httplib::Response& r) { r.set_content("{}", "application/json"); });
        http.Put("/metadata/annotation", [](const httplib::Request&, httplib::Response& r) { r.set_content("{}", "application/json"); });
        http.Get("/gameserver", [this](const httplib::Request&, httplib::Response& r) {
            Record annotations = Record::object();
            if (allocated) annotations[AgonesSdkJob()] = job;
            const Record gs{{"object_meta", Record{{"annotations", annotations}}}, {"status", Record{{"state", allocated ? "Allocated" : "Ready"}}}};
            r.set_content(records::to_json(gs), "application/json");
        });
        port = http.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { http.listen_after_bind(); });
    }
    ~SdkStandIn() {
        http.stop();
        if (thread.joinable()) thread.join();
    }
    static const char* AgonesSdkJob() { return "velkstra/job"; }
};

// CPU seconds a process ran, all its threads (the scheduler's nanoseconds: clock ticks would be
// too coarse for an idle process), and its peak resident memory in MB.
double process_cpu(pid_t pid) {
    double total = 0.0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream stat(task.path() / "schedstat");
        double ns = 0.0;
        if (stat >> ns) total += ns / 1e9;
    }
    return total;
}

double peak_rss_mb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0.0;
}

void BM_InstanceProgram(benchmark::State& state) {
    for (auto _ : state) {
        SdkStandIn sdk;
        sdk.job = records::to_json(public_job(false));
        char data[] = "/tmp/velkstra-bench-XXXXXX";
        if (!mkdtemp(data)) {
            state.SkipWithError("no temporary folder");
            return;
        }
        std::vector<std::string> env_text = {"AGONES_SDK_HTTP_PORT=" + std::to_string(sdk.port), "QZ_WORKER_DEVICE_ID=bench-worker",
                                             std::string("XDG_DATA_HOME=") + data, "SDL_AUDIODRIVER=dummy"};
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("AGONES_", 0) != 0 && entry.rfind("QZ_WORKER", 0) != 0 && entry.rfind("DISPLAY=", 0) != 0 &&
                entry.rfind("XDG_DATA_HOME=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0)
                env_text.push_back(entry);
        }
        std::vector<char*> envp;
        for (auto& e : env_text) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string binary = VELKSTRA_BINARY, flag = "--server";
        char* argv[] = {binary.data(), flag.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const auto started = std::chrono::steady_clock::now();
        if (posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv, envp.data()) != 0) {
            state.SkipWithError("the program did not start");
            return;
        }
        posix_spawn_file_actions_destroy(&actions);
        const auto deadline = started + std::chrono::seconds(10);
        while (!sdk.ready && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const double ready_ms = sdk.ready ? std::chrono::duration<double, std::milli>(sdk.ready_at - started).count() : -1.0;

        // Waiting for its job: settle, then a few seconds of the idle loop.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const double idle_from = process_cpu(pid);
        const auto idle_start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(4));
        const double idle_wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - idle_start).count();
        const double idle_percent = 100.0 * (process_cpu(pid) - idle_from) / idle_wall;

        // Allocated: nobody can join through the stand-in relay, so the world is built after the
        // fill delay and its bots race; the peak memory is read a few seconds into that.
        sdk.allocated = true;
        std::this_thread::sleep_for(std::chrono::seconds(19));
        const double rss = peak_rss_mb(pid);
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        std::error_code ignored;
        std::filesystem::remove_all(data, ignored);
        state.counters["ready_ms"] = ready_ms;
        state.counters["idle_percent"] = idle_percent;
        state.counters["peak_rss_mb"] = rss;
    }
}
BENCHMARK(BM_InstanceProgram)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
