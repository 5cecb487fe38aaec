// A server instance under the cluster's orchestrator, against a stand-in of the SDK server's
// local HTTP API on loopback: Ready at start, Health on its interval, the job from the
// GameServer's annotation once Allocated, the report written back, then Shutdown.
#include "game/server/agones_sdk.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "engine/core/scene_tree.hpp"
#include "engine/net/http.hpp"
#include "game/server/king_online_host.hpp"
#include "game/server/relay_standin_link.hpp"
#include "game/server/server_instance.hpp"
#include "support/loopback_server.hpp"

namespace velkstra::game {
namespace {

using test_support::answer;
using test_support::LoopbackServer;
using test_support::ServedReply;
using test_support::ServedRequest;

// One player and one bot for a single round. The match id is what the first test reads back to
// know that this job arrived.
const char* KING_JOB =
    R"({"id":"s-1","mode":"king","build":"qz-modes-v11-g1-coliseum","rules":"r","match_id":"m-1","worker_token":"t",)"
    R"("options":{"participants":2,"rounds":1},"players":[{"pid":"a","name":"Alice","vehicle":1},{"pid":"b","bot":true,"name":"Bot","vehicle":2}]})";

// The SDK server: Ready until `allocate`, then Allocated with the given annotations.
struct SdkStandIn {
    LoopbackServer server;
    // Guards allocated, annotations and written, which the request handlers share with the test's
    // own calls.
    std::mutex lock;
    bool allocated = false;
    Record annotations = Record::object();
    Record written = Record::object();  // annotations the instance set
    // Atomic because the test sets it and the handler counts it down without taking the lock.
    std::atomic<int> annotation_failures{0};

    SdkStandIn() {
        for (const char* path : {"/ready", "/health", "/shutdown"}) server.on(path, [](const ServedRequest&) { return answer(200, "{}"); });
        // State and annotations are read under one lock, so a poll can't see Allocated without the
        // annotations that came with it.
        server.on("/gameserver", [this](const ServedRequest&) {
            std::lock_guard<std::mutex> hold(lock);
            const Record gs{{"object_meta", Record{{"name", "velkstra-king-x"}, {"annotations", annotations}}},
                            {"status", Record{{"state", allocated ? "Allocated" : "Ready"}}}};
            return answer(200, records::to_json(gs));
        });
        server.on("/metadata/annotation", [this](const ServedRequest& request) {
            // The refusal comes before the body is parsed, so a refused write leaves nothing in
            // written, though it still counts as a request.
            if (annotation_failures > 0) {
                --annotation_failures;
                return answer(503, "busy");
            }
            const std::optional<Record> body = records::parse_json(request.body);
            std::lock_guard<std::mutex> hold(lock);
            if (body && body->is_object()) written[body->value("key", "")] = body->value("value", "");
            return answer(200, "{}");
        });
    }
    // Both fields change under the lock, so the next poll sees the whole allocation or none of it.
    void allocate(Record with) {
        std::lock_guard<std::mutex> hold(lock);
        annotations = std::move(with);
        allocated = true;
    }
    int count(const std::string& method, const std::string& path) const {
        int n = 0;
        for (const auto& r : server.requests()) n += r.method == method && r.path == path;
        return n;
    }
    // Index of the earliest request for a path. A path never requested gives the log's size,
    // beyond any real index, so a missing annotation write can't pass for one that came before the
    // shutdown.
    std::size_t first(const std::string& path) const {
        const auto all = server.requests();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].path == path) return i;
        return all.size();
    }
};

struct Orchestrated {
    SdkStandIn sdk;
    SceneTree tree;
    // Both pointers are borrowed: the nodes are handed to the tree as unique pointers.
    ServerInstance* server = nullptr;
    AgonesSdk* agones = nullptr;
    std::vector<Record> reports;

    Orchestrated() {
        ServerInstance::Hosts hosts;
        // The only mode with a host is "king". The device id has to be set before the link is
        // moved into the host.
        hosts["king"] = [](const WorkerJob&) -> std::unique_ptr<MatchHost> {
            auto link = std::make_unique<RelayStandInLink>();
            link->device_id = [] { return std::string("worker-device"); };
            return std::make_unique<KingOnlineHost>(std::move(link), nullptr);
        };
        server = static_cast<ServerInstance*>(tree.set_current_scene_now(std::make_unique<ServerInstance>(std::move(hosts))));
        agones = static_cast<AgonesSdk*>(tree.add_global(std::make_unique<AgonesSdk>(sdk.server.port(), net::curl_transport())));
        // Keeps a copy for the tests to count, then passes the report on to the SDK client, which
        // writes it back.
        server->on_report = [this](const Record& report) {
            reports.push_back(report);
            agones->report(report);
        };
        // The way in: the annotation's text is read into a job and handed to the instance. Reports
        // take the opposite way through on_report.
        agones->on_job = [this](const std::string& text) { server->host_assignment(WorkerJob::read(text)); };
    }
    // Frames at the fixed rate, as fast as the SDK's answers allow, until `done` (or 10 s).
    bool run_until(const std::function<bool()>& done, double real_seconds = 10.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(real_seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (done()) return true;
            tree.iteration(SceneTree::PHYSICS_DELTA);
            // Leaves real time for the HTTP answers to arrive between frames.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return done();
    }
};

TEST(AgonesSdk, ReadyHealthJobReportAndShutdownInThatOrder) {
    Orchestrated run;
    ASSERT_TRUE(run.sdk.server.running());
    ASSERT_TRUE(run.run_until([&] { return run.agones->readied(); }));
    EXPECT_EQ(run.sdk.count("POST", "/ready"), 1);
    EXPECT_FALSE(run.server->assigned()) << "no job before the allocation";

    // Health keeps coming while the instance waits; it polls the GameServer meanwhile.
    ASSERT_TRUE(run.run_until([&] { return run.sdk.count("POST", "/health") >= 2 && run.sdk.count("GET", "/gameserver") >= 2; }));
    EXPECT_FALSE(run.server->assigned());

    // The second annotation makes the client pick the job by its key and not take whatever it
    // finds.
    run.sdk.allocate(Record{{AgonesSdk::JOB_ANNOTATION, KING_JOB}, {"other", "x"}});
    ASSERT_TRUE(run.run_until([&] { return run.server->assigned(); }));
    auto* host = dynamic_cast<KingOnlineHost*>(run.server->host());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->phase(), "lobby");
    EXPECT_EQ(run.server->job().match_id, "m-1");

    // Nobody joins through the stand-in relay: abandoned after 20 s, written back, then Shutdown.
    ASSERT_TRUE(run.run_until([&] { return run.agones->shut_down(); }, 30.0));
    ASSERT_EQ(run.reports.size(), 1u);
    // The report travels as JSON text in the annotation's value, so it is compared as a string.
    EXPECT_EQ(run.sdk.written[AgonesSdk::RESULT_KEY], R"({"abandoned":true})");
    EXPECT_LT(run.sdk.first("/metadata/annotation"), run.sdk.first("/shutdown"));
    EXPECT_EQ(run.sdk.count("POST", "/shutdown"), 1);
    const int polls = run.sdk.count("GET", "/gameserver");
    // The condition never holds, so this simply runs the tree for 1.5 s, and the false it returns
    // is of no interest. A client still polling would raise the count.
    run.run_until([] { return false; }, 1.5);
    EXPECT_EQ(run.sdk.count("GET", "/gameserver"), polls) << "the job is read once";
    EXPECT_FALSE(run.tree.quit_requested()) << "the orchestrator ends the pod";
}

TEST(AgonesSdk, ABadOrMissingJobIsReportedAbandonedAndTheReportIsRetried) {
    // The first case has an annotation that parses as JSON but holds only an id, the second has no
    // annotation at all.
    for (const Record& annotations : {Record{{AgonesSdk::JOB_ANNOTATION, "{\"id\":\"x\"}"}}, Record::object()}) {
        Orchestrated run;
        // Set before any frame has run, so the very first write is refused.
        run.sdk.annotation_failures = 2;
        run.sdk.allocate(annotations);
        ASSERT_TRUE(run.run_until([&] { return run.agones->shut_down(); }, 20.0)) << annotations.dump();
        EXPECT_EQ(run.server->host(), nullptr) << "nothing is built";
        EXPECT_EQ(run.sdk.written[AgonesSdk::RESULT_KEY], R"({"abandoned":true})");
        EXPECT_EQ(run.sdk.count("PUT", "/metadata/annotation"), 3) << "refused twice, then accepted; Shutdown only after";
        EXPECT_LT(run.sdk.first("/metadata/annotation"), run.sdk.first("/shutdown"));
    }
}

TEST(AgonesSdk, ThePortComesFromTheEnvironment) {
    // Zero means no usable port. 70000 is above the highest port, 65535, and "93x" starts with
    // digits but does not end with them.
    const struct {
        const char* value;
        int port;
    } cases[] = {{"9358", 9358}, {"", 0}, {"0", 0}, {"70000", 0}, {"93x", 0}, {"-1", 0}};
    for (const auto& c : cases) {
        // The last argument makes setenv replace the value left by the previous case.
        setenv(AgonesSdk::PORT_VARIABLE, c.value, 1);
        EXPECT_EQ(AgonesSdk::port_from_environment(), c.port) << c.value;
    }
    // Unset is a different case from the empty string above, and later tests find the variable
    // gone.
    unsetenv(AgonesSdk::PORT_VARIABLE);
    EXPECT_EQ(AgonesSdk::port_from_environment(), 0);
}

}  // namespace
}  // namespace velkstra::game
