// The room's network path: throughput of the secure link on loopback, the per-message cost of
// the schema gate and of framing, and the size of a six-car King snapshot sent at 30 Hz (bytes
// per second per guest), with and without the fixed-fields cache.
//
// The snapshot is a plausible fixed record (tick, per car pose, velocity, controls, boost and
// contact state, the trailer, the deck-hold timers and the round's fixed fields), not the King
// replication's own encoder.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "engine/crypto/crypto.hpp"
#include "engine/net/secure_host.hpp"
#include "game/lan/lan_link.hpp"
#include "game/room/room_schema.hpp"
#include "game/room/state_cache.hpp"

namespace {

using namespace velkstra;
using namespace velkstra::game;

// Rounding fixes how many digits reach the JSON text, and so the measured sizes: r2(1.2345) is
// 1.23 and r3(1.2345) is about 1.234 or 1.235, depending on how the double falls.
double r2(double v) { return std::round(v * 100.0) / 100.0; }
double r3(double v) { return std::round(v * 1000.0) / 1000.0; }

// The record depends on the tick alone, so the same tick gives the same text on each run. Car i
// sits one radian further round an 80-unit circle than car i - 1, with a velocity of 20 along the
// tangent, which gives the six cars different digits.
Record king_snapshot(int tick) {
    Record cars = Record::array();
    for (int i = 0; i < 6; ++i) {
        const double a = tick * 0.01 + i;
        cars.push_back(Record::array({r2(std::sin(a) * 80.0), r2(1.2 + 0.1 * i), r2(std::cos(a) * 80.0),  // position
                                      r3(std::sin(a * 0.5)), r3(std::cos(a * 0.5)), 0.0, 0.0,          // rotation
                                      r2(std::cos(a) * 20.0), 0.0, r2(-std::sin(a) * 20.0),            // velocity
                                      r2(std::sin(a * 3.0)), 1, 0, i == 2 ? 1 : 0,                     // steer, gas, brake, on deck
                                      0, r3(0.0), 3, r2(0.4 * i)}));                                   // boost, impact, hold
    }
    // From grid_order to id nothing depends on the tick; these are the fields that stay the same
    // from one snapshot to the next.
    return {{"type", "snapshot"},
            {"epoch", 1},
            {"tick", tick},
            {"cars", cars},
            {"trailer", {r2(10.0 + tick * 0.1), 0.0, r2(5.0), r3(0.7), r3(0.71)}},
            {"holder", 2},
            {"hold", r2(2.25)},
            {"clock", r2(tick / 60.0)},
            {"grid_order", {0, 1, 2, 3, 4, 5}},
            {"round", {{"number", 1}, {"track", 2}, {"duration", 60}}},
            {"mode", "king"},
            {"rules", 13},
            {"id", "aaaaaaaaaaaaaaaabbbbbbbbbbbbbbbb:1"}};
}

// The counters are the result here: the timed loop also builds and serialises the record. The tick
// rises by 2 a frame while the clock is tick / 60, so thirty frames cover one second of match, in
// step with the 30 Hz of the last counter.
void BM_KingSnapshotSize(benchmark::State& state) {
    const bool cached = state.range(0) != 0;
    StateCache sender;
    double bytes = 0;
    int frames = 0;
    int tick = 0;
    for (auto _ : state) {
        Record message = king_snapshot(tick);
        tick += 2;
        if (cached) {
            // The reference is read from the encoded message, so encode comes first. Acknowledging
            // before the next frame is built models a guest whose answers arrive without delay or
            // loss, under the same "2" key.
            message = sender.encode("2", message);
            sender.acknowledge("2", {{"snapshot", message["_qz_ref"]}});
        }
        const std::string frame = LanLink::frame(records::to_json(message));
        bytes += static_cast<double>(frame.size());
        ++frames;
        benchmark::DoNotOptimize(frame);
    }
    // A mean over all frames, since the text's length varies with the tick. A mean of 900 bytes
    // would give 27,000 bytes per second.
    state.counters["frame_bytes"] = bytes / frames;
    state.counters["bytes_per_second_per_guest_30hz"] = bytes / frames * 30.0;
}
BENCHMARK(BM_KingSnapshotSize)->Arg(0)->Arg(1)->ArgNames({"fixed_fields_cache"});

// Parsing is timed together with the schema check, on JSON text serialised beforehand.
void BM_SchemaGate(benchmark::State& state) {
    const std::string input = R"({"type":"input","epoch":3,"seq":1234,"input":{"gas":true,"brake":false,"steering":-0.25,"boost":2}})";
    const std::string snapshot = records::to_json(king_snapshot(100));
    // Both operands are const strings, so the reference binds to one of them without a copy.
    const std::string& bytes = state.range(0) == 0 ? input : snapshot;
    for (auto _ : state) {
        const Record m = room_schema::message(room_schema::parse(bytes));
        benchmark::DoNotOptimize(m);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_SchemaGate)->Arg(0)->Arg(1)->ArgNames({"snapshot"});

// The payload is serialised once, outside the loop. The throughput counts payload bytes, not the
// framed length.
void BM_Frame(benchmark::State& state) {
    const std::string payload = records::to_json(king_snapshot(100));
    for (auto _ : state) benchmark::DoNotOptimize(LanLink::frame(payload));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload.size()));
}
BENCHMARK(BM_Frame);

struct Keys {
    std::string key, pem;
};
// The static is built on the first call and then shared, so the RSA key is generated once for all
// message sizes and repeated runs. Inside the lambda the key must exist before the certificate is
// made from it.
const Keys& keys() {
    static const Keys k = [] {
        Keys out{crypto::generate_rsa_key(2048), ""};
        out.pem = crypto::self_signed_certificate(out.key, {"bench.test", "Bench", "FR"}, 1'600'000'000, 4'000'000'000);
        return out;
    }();
    return k;
}

// Messages of `range(0)` bytes on the reliable channel, client to server, through DTLS.
void BM_LinkThroughput(benchmark::State& state) {
    // Port 0 lets the system pick a free port, which the client then reads from server->port().
    // The client is given the server's own certificate and the name written in it.
    auto server = net::SecureHost::server("127.0.0.1", 0, 2, 4, keys().key, keys().pem);
    auto client = net::SecureHost::client("bench.test", keys().pem, 4);
    const net::PeerId peer = client->connect("127.0.0.1", server->port(), 4);
    bool up_server = false, up_client = false;
    net::SecureEvent e;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // One thread plays both ends, so each pass services both until each has seen its Connect
    // event, for five seconds at most. This happens before the timed loop.
    while (!(up_server && up_client) && std::chrono::steady_clock::now() < deadline) {
        while (server->service(e)) up_server |= e.type == net::SecureEvent::Type::Connect;
        while (client->service(e)) up_client |= e.type == net::SecureEvent::Type::Connect;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!up_server || !up_client) {
        state.SkipWithError("no link");
        return;
    }
    const std::string payload(static_cast<std::size_t>(state.range(0)), 'x');
    constexpr int BATCH = 64;
    std::int64_t messages = 0;
    for (auto _ : state) {
        // A batch is queued whole and flushed once, so the figure is for grouped sends rather than
        // single round trips.
        for (int i = 0; i < BATCH; ++i) client->send(peer, 0, payload, true);
        client->flush();
        int got = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (got < BATCH && std::chrono::steady_clock::now() < end) {
            while (server->service(e)) got += e.type == net::SecureEvent::Type::Receive;
            // The client is serviced while the server catches up, because no other thread here
            // does it. Its events are dropped.
            while (client->service(e)) {}
        }
        // Messages received are counted, not messages sent, so a batch cut short by the deadline
        // does not inflate the rate. A full batch of 1024-byte messages adds 65,536 bytes.
        messages += got;
    }
    state.SetItemsProcessed(messages);
    state.SetBytesProcessed(messages * state.range(0));
}
// Rates are taken over elapsed time instead of this thread's CPU time, so time spent waiting for
// delivery counts.
BENCHMARK(BM_LinkThroughput)->Arg(64)->Arg(1024)->Arg(8192)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
