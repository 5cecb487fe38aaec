// AgonesSdk: a server instance under the game-server orchestrator of a cluster, through the SDK
// server's local HTTP API (http://localhost:<AGONES_SDK_HTTP_PORT>, beside the instance in its
// pod). It says Ready once the instance has started, Health every HEALTH_SECONDS, reads the
// GameServer every WATCH_SECONDS until it is Allocated and carries its job in the annotation
// JOB_ANNOTATION (put there by the GameServerAllocation), hands that text on once, and after the
// instance's one report writes the report as the annotation RESULT_KEY (the SDK stores it as
// "agones.dev/sdk-" + RESULT_KEY) and then asks for Shutdown.
//
// Requests run on the HTTP queue's worker thread; their answers come back in `process`. A job
// annotation larger than WorkerJob::MAX_BYTES is handed on as it is and refused by the job's
// own check. A failed request is retried at its next turn; the report is retried until the SDK
// accepts it, and Shutdown follows only then.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/node.hpp"
#include "engine/core/record.hpp"

namespace velkstra::net {
class HttpTransport;
class HttpQueue;
}  // namespace velkstra::net

namespace velkstra::game {

class AgonesSdk : public Node {
public:
    static constexpr const char* PORT_VARIABLE = "AGONES_SDK_HTTP_PORT";
    static constexpr int DEFAULT_PORT = 9358;
    static constexpr const char* JOB_ANNOTATION = "velkstra/job";
    static constexpr const char* RESULT_KEY = "velkstra-result";
    static constexpr double HEALTH_SECONDS = 3.0;
    static constexpr double WATCH_SECONDS = 1.0;
    static constexpr double REQUEST_SECONDS = 5.0;

    AgonesSdk(int port, std::shared_ptr<net::HttpTransport> transport);
    ~AgonesSdk() override;

    /// The port in AGONES_SDK_HTTP_PORT, 0 when it is unset or not a port.
    static int port_from_environment();

    /// The job's text, once, when the GameServer is Allocated with a job annotation.
    std::function<void(const std::string& job)> on_job;
    /// The instance's one report: written back, then Shutdown.
    void report(const Record& result);

    bool readied() const { return ready_done_; }
    bool shut_down() const { return shutdown_done_; }

protected:
    void ready() override;
    void process(double delta) override;

private:
    void post(const std::string& path, const std::string& body, std::function<void(bool ok, const std::string& body)> done);
    void watch();
    void send_report();
    void shut_down_now();

    std::string base_;
    std::unique_ptr<net::HttpQueue> queue_;
    double health_clock_ = 0.0;
    double watch_clock_ = 0.0;
    bool ready_sent_ = false, ready_done_ = false;
    bool watching_ = false, job_taken_ = false, health_pending_ = false;
    std::string report_text_;
    bool report_sending_ = false, report_done_ = false;
    bool shutdown_sending_ = false, shutdown_done_ = false;
    double report_clock_ = 0.0;
};

}  // namespace velkstra::game
