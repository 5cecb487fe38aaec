/*
 * Drives one report at a time through preparation, upload and receipt check, as a state machine
 * stepped by process on the main thread. begin either sends a file at once or waits for the native
 * bridge to name one, and transmit then hands the bytes to a detached thread. That thread shares
 * only an Exchange with the node: it stores the reply under the mutex, process collects it and
 * on_reply judges it. The age gate is asked again at each of these stages, and fail is the common
 * way out.
 */
#include "game/diagnostics/report_upload.hpp"

#include <charconv>
#include <system_error>
#include <thread>

#include "engine/core/files.hpp"
#include "engine/core/hash.hpp"
#include "engine/core/os.hpp"
#include "engine/net/http.hpp"
#include "engine/os/native_recorder.hpp"
#include "game/diagnostics/crash_trace.hpp"
#include "game/services/age_access.hpp"

namespace velkstra::game {
namespace {

namespace fs = std::filesystem;

// The length must match exactly and upper-case digits are refused.
bool lower_hex(const std::string& text, std::size_t length) {
    if (text.size() != length) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

fs::path cache_dir() {
    // A variable that is set but empty counts as unset. With neither usable the result is an empty
    // path, which the constructor leaves out of the allowed roots.
    if (const auto xdg = os::env("XDG_CACHE_HOME"); xdg && !xdg->empty()) return fs::path(*xdg) / "velkstra";
    if (const auto home = os::env("HOME"); home && !home->empty()) return fs::path(*home) / ".cache" / "velkstra";
    return {};
}

}  // namespace

ReportUpload::ReportUpload(CrashTrace& trace) : Node("ReportUpload"), trace_(trace) {
    set_process_mode(ProcessMode::Always);
    endpoint = std::string(DEFAULT_HOST) + PATH;
    if (os::is_debug_build() && !local_port.empty()) {
        const std::string local = local_endpoint(local_port);
        if (!local.empty()) endpoint = local;
    }
    network_allowed = [] { return age_access::allows("network"); };
    allowed_roots.push_back(files::user_data_dir());
    if (const fs::path cache = cache_dir(); !cache.empty()) allowed_roots.push_back(cache);
}

ReportUpload::~ReportUpload() = default;

std::string ReportUpload::local_endpoint(const std::string& port_text) {
    int port = 0;
    const auto [end, error] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
    // The whole text must be the number: "8080" is accepted, while "8080x", " 8080", "80" and
    // "70000" all give an empty string, and the constructor then keeps the default endpoint.
    if (error != std::errc() || end != port_text.data() + port_text.size() || port < 1024 || port > 65535) return "";
    return "http://127.0.0.1:" + std::to_string(port) + PATH;
}

// Each field's presence and type are tested before its value is used, so a malformed receipt gives
// false.
bool ReportUpload::receipt_confirms(const Record& receipt, const std::string& digest, std::uint64_t bytes) {
    if (!receipt.is_object()) return false;
    const auto schema = records::as_integer(receipt.value("schema", Record()));
    if (!schema || *schema != 1) return false;
    if (!receipt.contains("received") || !receipt["received"].is_boolean() || !receipt["received"].get<bool>()) return false;
    if (!receipt.contains("sha256") || !receipt["sha256"].is_string() || receipt["sha256"].get<std::string>() != digest)
        return false;
    const auto count = records::as_integer(receipt.value("bytes", Record()));
    // A negative count is refused before the cast, which would turn -1 into a huge unsigned
    // number.
    if (!count || *count < 0 || static_cast<std::uint64_t>(*count) != bytes) return false;
    return receipt.contains("report_id") && receipt["report_id"].is_string() &&
           lower_hex(receipt["report_id"].get<std::string>(), 24);
}

void ReportUpload::enter_tree() {
    gate_token_ = age_access::add_observer([this] { age_access_changed(); });
}

void ReportUpload::exit_tree() {
    // The observer captures this, so it must not stay registered once the node has left the tree.
    if (gate_token_) age_access::remove_observer(gate_token_);
    gate_token_ = 0;
    exchange_.reset();  // a reply still on its way is dropped
    set_process(false);
}

void ReportUpload::set_state(const std::string& value) {
    state = value;
    changed.emit();
}

void ReportUpload::fail(const std::string& reason) {
    exchange_.reset();  // a request in flight is abandoned: its answer goes nowhere
    set_process(false);
    // Set before the state changes, because changed handlers may read it. prepared_ is left alone
    // so that begin can send the same file again.
    failure = reason;
    set_state("failed");
}

void ReportUpload::clear() {
    if (running()) return;
    // Only the state is reset. Since begin reuses a file only from the failed state, the next
    // begin prepares a new report.
    set_state("idle");
}

void ReportUpload::age_access_changed() {
    if (running() && !network_allowed()) {
        fail("restricted");
        return;
    }
    // The signal goes out even when no upload is affected, so listeners can follow the gate.
    changed.emit();
}

bool ReportUpload::allowed_file(const fs::path& path) const {
    std::error_code error;
    // The file itself, not what a link points at.
    const fs::file_status status = fs::symlink_status(path, error);
    if (error || !fs::is_regular_file(status)) return false;
    // Resolves links in the parent folders as well, so the comparison below works on the real
    // location.
    const fs::path real = fs::canonical(path, error);
    if (error) return false;
    for (const fs::path& root : allowed_roots) {
        const fs::path base = fs::weakly_canonical(root, error);
        if (error || base.empty()) continue;
        // Compares whole path components, not characters: a root of /data/app admits
        // /data/app/a.zip but not /data/app2/a.zip. The second condition also refuses the root
        // itself.
        const auto mismatch = std::mismatch(base.begin(), base.end(), real.begin(), real.end());
        if (mismatch.first == base.end() && mismatch.second != real.end()) return true;
    }
    return false;
}

void ReportUpload::begin() {
    if (running()) return;
    if (!network_allowed()) {
        fail("restricted");
        return;
    }
    // transmit reads the file again and repeats its checks, so a retry does not rely on the
    // earlier attempt.
    if (state == "failed" && !prepared_.empty() && files::exists(prepared_)) {
        transmit();
        return;
    }
    prepared_.clear();
    reference.clear();
    failure.clear();
    if (!ok(trace_.share_report(false))) {
        fail("prepare");
        return;
    }
    // Without a native bridge the archive is sent right away; with one, process polls until the
    // bridge reports a path.
    if (!trace_.native_bridge()) {
        prepared_ = files::user_path(CrashTrace::ARCHIVE_FILE).string();
        transmit();
        return;
    }
    prepare_elapsed_ = 0.0;
    poll_ = 0.0;
    set_process(true);
    set_state("preparing");
}

void ReportUpload::process(double delta) {
    if (state == "uploading") {
        if (!exchange_) return;
        std::optional<Result<net::HttpResponse>> reply;
        {
            // The worker writes reply and done under this same mutex, so once done is seen the
            // reply is complete. The lock is held just long enough to move it out.
            std::lock_guard lock(exchange_->mutex);
            if (!exchange_->done) return;
            reply = std::move(exchange_->reply);
        }
        // Released before on_reply, whose state change may lead a listener to begin a new upload;
        // a later reset would discard that upload's exchange.
        exchange_.reset();
        if (reply) on_reply(*reply);
        return;
    }
    if (state != "preparing") return;
    if (!network_allowed()) {
        fail("restricted");
        return;
    }
    prepare_elapsed_ += delta;
    // Checked on each frame, ahead of the slower poll, so a bridge that never becomes ready ends
    // in failure after 30 s.
    if (prepare_elapsed_ > PREPARE_LIMIT_S) {
        fail("prepare");
        return;
    }
    poll_ += delta;
    if (poll_ < POLL_S) return;
    poll_ = 0.0;
    const auto plugin = trace_.native_bridge();
    if (!plugin) {
        fail("prepare");
        return;
    }
    const auto answer = records::parse_json(plugin->getDiagnosticReportState(), 1u << 16);
    if (!answer || !answer->is_object()) return;  // still preparing
    const std::string s = records::get_text(*answer, "state");
    if (s == "preparing") return;
    if (s != "ready") {
        fail("prepare");
        return;
    }
    prepared_ = records::get_text(*answer, "path");
    transmit();
}

void ReportUpload::transmit() {
    // The gate may have closed since begin, as preparation can take many frames.
    if (!network_allowed()) {
        fail("restricted");
        return;
    }
    const fs::path path(prepared_);
    if (prepared_.empty() || !allowed_file(path)) {
        fail("prepare");
        return;
    }
    // The limit is 6 MiB, and an empty file fails like an unreadable one.
    const files::ReadResult read = files::read_file(path, MAX_REPORT_BYTES);
    if (!read.ok() || read.bytes.empty()) {
        fail("prepare");
        return;
    }
    // Digest and count come from the bytes in memory that are also sent, so a later change of the
    // file cannot affect the receipt check.
    digest_ = hash::sha256_hex(read.bytes);
    bytes_ = read.bytes.size();
    net::HttpRequest request;
    request.method = "POST";
    request.url = endpoint;
    request.headers = {{"Content-Type", "application/zip"}, {"X-QZ-Report-SHA256", digest_}};
    request.body = read.bytes;
    request.timeout_s = TIMEOUT_S;
    request.max_body_bytes = MAX_REPLY_BYTES;
    failure.clear();
    if (!transport) transport = net::curl_transport();
    set_process(true);
    set_state("uploading");
    auto exchange = std::make_shared<Exchange>();
    exchange_ = exchange;
    try {
        // The thread captures the exchange, the transport and the request but not this, so the
        // node may be destroyed while send is still waiting. If the node has dropped its exchange
        // by then, the answer is freed unread.
        std::thread([exchange, sender = transport, request = std::move(request)] {
            Result<net::HttpResponse> reply = sender->send(request);
            std::lock_guard lock(exchange->mutex);
            exchange->reply = std::move(reply);
            exchange->done = true;
        }).detach();
    } catch (const std::system_error&) {
        // std::thread throws when no thread can be started. No answer would ever come, so the
        // upload must fail here instead of staying in uploading.
        fail("unconfirmed");
    }
}

void ReportUpload::on_reply(const Result<net::HttpResponse>& reply) {
    if (state != "uploading") return;
    if (!network_allowed()) return fail("restricted");
    if (!reply.ok()) return fail("unconfirmed");
    const net::HttpResponse& response = reply.value();
    if (response.status == 429) return fail("limited");
    if (response.status != 200 && response.status != 201) return fail("unconfirmed");
    const auto receipt = records::parse_json(response.body, MAX_REPLY_BYTES);
    if (!receipt || !receipt_confirms(*receipt, digest_, bytes_)) return fail("unconfirmed");
    // Stored before the state changes, so a changed handler that sees received can already show
    // the reference.
    reference = records::get_text(*receipt, "report_id");
    set_process(false);
    set_state("received");
}

}  // namespace velkstra::game
