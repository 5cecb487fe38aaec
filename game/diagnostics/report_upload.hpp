// ReportUpload: sends the diagnostic report, by hand, to the game's diagnostics service and checks
// the service's receipt. A child of the CrashTrace node; runs also while the game is paused.
//
// Wire: POST <endpoint> with the report's bytes (a ZIP), headers "Content-Type: application/zip"
// and "X-QZ-Report-SHA256: <lower-case hex SHA-256 of the body>"; time-out 45 s, reply body at
// most 4096 bytes. The endpoint is the public API host's "/diagnostics/v1/reports" over HTTPS; in
// debug builds "--qz-diagnostic-upload-local=PORT" (1024..65535) sends it to
// "http://127.0.0.1:PORT/diagnostics/v1/reports" instead. An accepted upload answers 200 or 201
// with the receipt {"schema":1,"received":true,"sha256":<the digest sent>,"bytes":<the count
// sent>,"report_id":<24 characters of 0-9a-f>}; 429 means "try later"; anything else is
// unconfirmed.
//
// Only a regular file inside the game's own data or cache folder is ever read and sent: a path
// the native plugin reports elsewhere (or a link, or a directory) fails the preparation.
//
// The request runs on a thread of its own; its answer is taken on the main thread, and an answer
// that arrives after the upload failed or was cancelled is dropped.
//
// States: "idle", "preparing", "uploading", "received", "failed" (failure "restricted",
// "prepare", "unconfirmed" or "limited"). A retry after a failure re-sends the same prepared file
// when it still exists. Nothing is sent while the age gate refuses `network`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>
#include <memory>
#include <string>

#include "engine/core/node.hpp"
#include "engine/core/record.hpp"
#include "engine/core/signal.hpp"

#include "engine/net/http.hpp"

namespace velkstra::game {

class CrashTrace;

class ReportUpload : public Node {
public:
    static constexpr const char* PATH = "/diagnostics/v1/reports";
    static constexpr const char* DEFAULT_HOST = "https://api.velkstra.app";
    static constexpr std::uint64_t MAX_REPORT_BYTES = 6291456;
    static constexpr std::size_t MAX_REPLY_BYTES = 4096;
    static constexpr double TIMEOUT_S = 45.0;
    static constexpr double PREPARE_LIMIT_S = 30.0;
    static constexpr double POLL_S = 0.25;

    explicit ReportUpload(CrashTrace& trace);
    ~ReportUpload() override;

    std::string state = "idle";
    std::string reference;
    std::string failure;
    Signal<> changed;

    // The HTTP seam: the libcurl transport unless a test sets another before the first upload.
    std::shared_ptr<net::HttpTransport> transport;
    // Where reports go; the default host with PATH, or the loopback port of a debug build.
    std::string endpoint;
    // Whether the age gate allows `network` (age_access unless a test answers).
    std::function<bool()> network_allowed;
    // The folders whose regular files may be sent (the data folder and its cache by default).
    std::vector<std::filesystem::path> allowed_roots;

    void begin();
    bool running() const { return state == "preparing" || state == "uploading"; }
    void clear();
    void age_access_changed();

    const std::string& prepared_path() const { return prepared_; }
    const std::string& digest() const { return digest_; }

    // The program's "--qz-diagnostic-upload-local=" value; honoured in debug builds only.
    static inline std::string local_port;
    // The debug build's loopback endpoint for a "--qz-diagnostic-upload-local=" value, or "".
    static std::string local_endpoint(const std::string& port_text);
    // A receipt that confirms exactly these bytes.
    static bool receipt_confirms(const Record& receipt, const std::string& digest, std::uint64_t bytes);

protected:
    void enter_tree() override;
    void exit_tree() override;
    void process(double delta) override;

private:
    // A request running on its own thread; its answer is taken on the main thread.
    struct Exchange {
        std::mutex mutex;
        bool done = false;
        std::optional<Result<net::HttpResponse>> reply;
    };

    void fail(const std::string& reason);
    void transmit();
    void on_reply(const Result<net::HttpResponse>& reply);
    void set_state(const std::string& value);
    bool allowed_file(const std::filesystem::path& path) const;

    CrashTrace& trace_;
    std::shared_ptr<Exchange> exchange_;
    std::string prepared_;
    std::string digest_;
    std::uint64_t bytes_ = 0;
    double prepare_elapsed_ = 0.0;
    double poll_ = 0.0;
    int gate_token_ = 0;
};

}  // namespace velkstra::game
