// A match-server instance's cost. Two kinds of figures:
//  - BM_KingMatchHosted: one public-format King match (six seats, two people sending inputs every
//    frame, two rounds of 90 s) hosted in this process as fast as it runs, every message the
//    host sends encoded once as the link would. Its CPU over the match's simulated length is the
//    share of a core the match takes at the real pace (`core_percent`), and `matches_per_core`.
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

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

void BM_KingMatchHosted(benchmark::State& state) {
    double cpu = 0.0, simulated = 0.0, bytes = 0.0;
    int complete = 0;
    for (auto _ : state) {
        SceneTree tree;
        EncodingLink* link = nullptr;
        ServerInstance::Hosts hosts;
        hosts["king"] = [&link](const WorkerJob&) -> std::unique_ptr<MatchHost> {
            auto made = std::make_unique<EncodingLink>();
            link = made.get();
            return std::make_unique<KingOnlineHost>(std::move(made), nullptr);
        };
        auto* server = static_cast<ServerInstance*>(tree.set_current_scene_now(std::make_unique<ServerInstance>(std::move(hosts))));
        bool reported = false;
        server->on_report = [&](const Record&) { reported = true; };
        const double start = cpu_seconds();
        server->host_assignment(WorkerJob::from_record(public_job(true)));
        auto* host = dynamic_cast<KingOnlineHost*>(server->host());
        for (const char* pid : {"pid-0", "pid-3"}) link->deliver(pid, Record{{"type", "hello"}, {"build", std::string(modes::BUILD)}, {"resume", ""}});
        std::int64_t seq = 0;
        int frames = 0;
        while (!reported && frames < 60 * 600) {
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
        cpu += cpu_seconds() - start;
        complete += host->phase() == "result" && server->report().value("type", "") == "result" ? 1 : 0;
        simulated += frames * SceneTree::PHYSICS_DELTA;
        bytes += static_cast<double>(link->bytes);
    }
    state.counters["core_percent"] = 100.0 * cpu / simulated;
    state.counters["matches_per_core"] = simulated / cpu;
    state.counters["match_seconds"] = simulated / static_cast<double>(state.iterations());
    state.counters["kb_sent_per_s"] = bytes / simulated / 1000.0;
    state.counters["complete"] = complete;
}
BENCHMARK(BM_KingMatchHosted)->Unit(benchmark::kSecond)->Iterations(1);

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
