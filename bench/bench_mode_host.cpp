// One server instance hosting a 15-car online Coliseum match on the earth floor: six people
// driving scripted inputs (the most a Coliseum match seats) and nine bots, from hello to the
// round's result. Figures: the CPU share of one core the match takes at real pace (CPU seconds
// over match seconds), how many such matches one core holds, and the bytes per second each client
// receives downstream, as JSON text and as the link sends it (large realtime messages in the
// "deflate-json-v1" frame, each message encoded once for all its recipients).
#include <benchmark/benchmark.h>

#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "game/online/modes.hpp"
#include "game/online/wire_codec.hpp"
#include "game/server/match_link.hpp"
#include "game/server/mode_host.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

double cpu_seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

class CountingChannel : public MatchLink {
public:
    CountingChannel() : MatchLink("CountingChannel") {}
    Result<bool> open(const WorkerJob&) override {
        report_joined();
        return Result<bool>::success(true);
    }
    void close() override {}
    void send_many(const std::vector<std::string>& pids, const Record& message, bool) override {
        // One message handed to several seats is encoded once, as the link does.
        const std::string plain = records::to_json(message);
        const std::size_t coded = wire_codec::encode(message, plain).size();
        for (const std::string& id : pids) {
            plain_bytes[id] += plain.size();
            coded_bytes[id] += coded;
        }
    }
    std::map<std::string, double> plain_bytes, coded_bytes;
};

Record job_record() {
    Record players = Record::array();
    for (int i = 0; i < 15; ++i)
        players.push_back(Record{{"pid", (i < 6 ? "p" : "bot") + std::to_string(i)}, {"bot", i >= 6},
                                 {"name", "Pilote " + std::to_string(i)}, {"vehicle", 1 + i % 8}});
    return Record{{"id", "bench-1"},   {"mode", "coliseum"},  {"build", std::string(modes::BUILD)},
                  {"match_id", "m"},   {"worker_token", "t"}, {"players", players},
                  {"options", Record{{"count", 15}, {"track", "earth"}, {"seed", 77}}}};
}

void BM_OnlineColiseumHost(benchmark::State& state) {
    double cpu = 0.0, match_seconds = 0.0, plain = 0.0, coded = 0.0;
    for (auto _ : state) {
        SceneTree tree;
        auto counting = std::make_unique<CountingChannel>();
        CountingChannel& channel = *counting;
        auto* host = static_cast<ModeHost*>(tree.set_current_scene_now(std::make_unique<ModeHost>(std::move(counting))));
        host->host_assignment(WorkerJob::from_record(job_record()).value());
        const double start = cpu_seconds();
        std::int64_t seq = 0;
        for (int p = 0; p < 6; ++p) {
            Record hello = host->envelope("hello");
            hello["build"] = std::string(modes::BUILD);
            host->receive("p" + std::to_string(p), hello);
            host->receive("p" + std::to_string(p), host->envelope("loaded"));
        }
        int frame = 0;
        while (host->final_message.is_null() && frame < 200 * 60) {
            // Each person steers a slow wave and sends at the clients' 30 Hz.
            if (frame % 2 == 0) {
                ++seq;
                for (int p = 0; p < 6; ++p) {
                    SlotInput input;
                    input.drive.gas = true;
                    input.drive.steer = ((frame / 90 + p) % 3 - 1) * 0.6;
                    host->receive("p" + std::to_string(p), InputPacket{seq, input}.framed(host->envelope("input")));
                }
            }
            tree.iteration(SceneTree::PHYSICS_DELTA);
            ++frame;
        }
        cpu += cpu_seconds() - start;
        match_seconds += host->clock;
        double p_sum = 0.0, c_sum = 0.0;
        for (const auto& [id, bytes] : channel.plain_bytes) p_sum += bytes;
        for (const auto& [id, bytes] : channel.coded_bytes) c_sum += bytes;
        plain += p_sum / 6.0 / host->clock;
        coded += c_sum / 6.0 / host->clock;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["match_s"] = match_seconds / runs;
    state.counters["core_percent"] = match_seconds > 0.0 ? 100.0 * cpu / match_seconds : 0.0;
    state.counters["matches_per_core"] = cpu > 0.0 ? match_seconds / cpu : 0.0;
    state.counters["client_json_kB_per_s"] = plain / runs / 1000.0;
    state.counters["client_link_kB_per_s"] = coded / runs / 1000.0;
}

}  // namespace

BENCHMARK(BM_OnlineColiseumHost)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
