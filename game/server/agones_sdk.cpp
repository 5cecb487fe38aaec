/*
 * Runs a server instance's exchange with the local SDK server as a small state machine. `process`
 * polls the HTTP queue first, then advances the clocks and starts whichever requests the flags
 * allow. Each request goes through `post`, and its callback sets or clears the flags that gate the
 * next step. Watching waits for an accepted ready, shutdown waits for an accepted report, and
 * health runs alongside until shutdown is accepted.
 */
#include "game/server/agones_sdk.hpp"

#include <charconv>

#include "engine/core/log.hpp"
#include "engine/core/os.hpp"
#include "engine/net/http.hpp"

namespace velkstra::game {

AgonesSdk::AgonesSdk(int port, std::shared_ptr<net::HttpTransport> transport)
    : Node("AgonesSdk"), base_("http://127.0.0.1:" + std::to_string(port)),
      queue_(std::make_unique<net::HttpQueue>(std::move(transport))) {}

AgonesSdk::~AgonesSdk() = default;

int AgonesSdk::port_from_environment() {
    const std::string text = os::env(PORT_VARIABLE).value_or("");
    int port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    // An unset variable reads as empty text and fails with an error; "9358x" stops early and fails
    // the end check; "70000" parses but lies past 65535. All three give 0.
    if (error != std::errc() || end != text.data() + text.size() || port < 1 || port > 65535) return 0;
    return port;
}

void AgonesSdk::post(const std::string& path, const std::string& body, std::function<void(bool, const std::string&)> done) {
    net::HttpRequest request;
    // The path alone picks the verb. Only "/gameserver" is a GET, and its body argument is
    // dropped.
    request.method = path == "/metadata/annotation" ? "PUT" : (path == "/gameserver" ? "GET" : "POST");
    request.url = base_ + path;
    request.headers = {{"Content-Type", "application/json"}};
    if (request.method != "GET") request.body = body;
    request.timeout_s = REQUEST_SECONDS;
    // The GameServer carries the job: room for a whole job and the rest of the object.
    request.max_body_bytes = 1 << 20;
    queue_->start(std::move(request), [done = std::move(done)](Result<net::HttpResponse> reply) {
        // A transport failure and a status outside 200-299 look the same to `done`: false with an
        // empty text.
        const bool ok = reply.ok() && reply.value().status >= 200 && reply.value().status < 300;
        done(ok, ok ? reply.value().body : std::string());
    });
}

void AgonesSdk::ready() { set_process(true); }

void AgonesSdk::process(double delta) {
    queue_->poll();
    if (!ready_sent_) {
        // Raised before the answer comes, or every frame until then would post another ready.
        ready_sent_ = true;
        post("/ready", "{}", [this](bool ok, const std::string&) {
            ready_done_ = ok;
            if (!ok) ready_sent_ = false;  // again at the next frame
            else log::info("server: ready under the orchestrator");
        });
    }
    health_clock_ += delta;
    // One Health at a time: an SDK server that does not answer gets no queue of them.
    if (health_clock_ >= HEALTH_SECONDS && !shutdown_done_ && !health_pending_) {
        // Reset on sending, so the clock keeps running while the answer is pending. If an answer
        // takes 4 s, the next Health leaves in the same frame that receives it, because the poll
        // above clears the flag first.
        health_clock_ = 0.0;
        health_pending_ = true;
        post("/health", "{}", [this](bool, const std::string&) { health_pending_ = false; });
    }
    watch_clock_ += delta;
    if (ready_done_ && !job_taken_ && !watching_ && watch_clock_ >= WATCH_SECONDS) {
        watch_clock_ = 0.0;
        watch();
    }
    report_clock_ += delta;
    if (!report_text_.empty() && !report_done_ && !report_sending_ && report_clock_ >= WATCH_SECONDS) send_report();
    // Report and shutdown retries share `report_clock_`, which each attempt resets, so a failed
    // one is repeated no sooner than WATCH_SECONDS after it started.
    if (report_done_ && !shutdown_done_ && !shutdown_sending_ && report_clock_ >= WATCH_SECONDS) shut_down_now();
}

void AgonesSdk::watch() {
    watching_ = true;
    post("/gameserver", "", [this](bool ok, const std::string& body) {
        watching_ = false;
        if (!ok || job_taken_) return;
        const std::optional<Record> server = records::parse_json(body, 1 << 20);
        if (!server || !server->is_object()) return;
        const Record status = server->value("status", Record::object());
        if (!status.is_object() || status.value("state", "") != "Allocated") return;
        // The metadata is accepted under either spelling; the null default is what sends a missing
        // `object_meta` on to `objectMeta`.
        Record meta = server->value("object_meta", Record());
        if (!meta.is_object()) meta = server->value("objectMeta", Record::object());
        const Record annotations = meta.is_object() ? meta.value("annotations", Record::object()) : Record::object();
        const auto job = annotations.is_object() ? annotations.find(JOB_ANNOTATION) : annotations.end();
        // Set before `on_job` runs, and even when the annotation is missing or not a string: the
        // handler is then called once with an empty text, and watching ends.
        job_taken_ = true;
        const std::string text = annotations.is_object() && job != annotations.end() && job->is_string() ? job->get<std::string>() : "";
        log::info("server: allocated" + std::string(text.empty() ? " without a job annotation" : ""));
        if (on_job) on_job(text);
    });
}

void AgonesSdk::report(const Record& result) {
    // A non-empty text doubles as the mark that a report exists: the first result stands, later
    // calls are ignored, and `process` uses the same test to retry.
    if (!report_text_.empty()) return;
    report_text_ = records::to_json(result);
    send_report();
}

void AgonesSdk::send_report() {
    report_sending_ = true;
    report_clock_ = 0.0;
    // The report is already JSON text and goes in as a string value, so a reader of the annotation
    // must parse it a second time.
    const std::string body = records::to_json(Record{{"key", RESULT_KEY}, {"value", report_text_}});
    post("/metadata/annotation", body, [this](bool ok, const std::string&) {
        report_sending_ = false;
        if (!ok || report_done_) return;
        report_done_ = true;
        shut_down_now();
    });
}

void AgonesSdk::shut_down_now() {
    shutdown_sending_ = true;
    report_clock_ = 0.0;
    post("/shutdown", "{}", [this](bool done, const std::string&) {
        shutdown_sending_ = false;
        shutdown_done_ = done;
        if (done) log::info("server: shutdown asked of the orchestrator");
    });
}

}  // namespace velkstra::game
