// The update service: for builds outside a store, fetches the signed release manifest of the
// update channel, verifies it whole before trusting any field, keeps the newest verified one in
// the per-user data directory, offers its release to the update requirement and drives the
// native updater (or opens the package in the browser where there is none).
//
// The manifest (an `UpdateEnvelope`, at most 65536 bytes) is a JSON object:
//   payload    Base64 (standard alphabet) of the UTF-8 JSON text of an `UpdateRelease`, at most
//              32768 bytes once decoded
//   signature  Base64 of the RSA PKCS#1 v1.5 SHA-256 signature of the decoded payload bytes,
//              made with the release key whose public half is the channel's setting
// other keys ignored. The release is an object with `schema` 1, `package_name`, `channel` and
// `certificate_sha256` equal to the channel's, `version_code` (1 to 2100000000), `version_name`
// (1 to 64 characters), `notes` (at most 2000), `apk_size_bytes` (1 to 536870912), `apk_sha256`
// (64 hex digits) and `apk_url` (https, approved origin, ending in ".apk" before any query);
// other keys pass through. Numbers may arrive as reals without fraction.
//
// The cache file (`online_requirement::cache_path()`) holds the raw body of the newest verified
// manifest newer than this build, exactly as received; it is written through the atomic writer
// and read back through the same verification.
//
// Invariants: nothing of a manifest is read before its signature verified; a verification failure
// is never retried; a check makes at most 2 requests, the second 2 s after a transient failure;
// every state change emits `state_changed`. Main thread only; `process` drives the request
// queue, the retry timer and the native updater's polling.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/record.hpp"
#include "engine/core/signal.hpp"
#include "engine/net/http.hpp"
#include "game/core/status.hpp"

namespace velkstra::game {

// The platform's package updater, where there is one (absent on desktop builds). `state()` is
// the JSON text {"state", "message", "done", "total"}.
class NativeUpdater {
public:
    virtual ~NativeUpdater() = default;
    virtual std::string state() = 0;
    virtual bool busy() = 0;
    virtual void prepare(const std::string& signed_release) = 0;
    virtual void download() = 0;
    virtual void install() = 0;
    virtual void cancel() = 0;
};

class UpdateService {
public:
    static constexpr std::size_t MAX_ENVELOPE_BYTES = 65536;
    static constexpr std::size_t MAX_PAYLOAD_BYTES = 32768;
    static constexpr double REQUEST_TIMEOUT_SECONDS = 25.0;
    static constexpr double RETRY_DELAY_SECONDS = 2.0;
    static constexpr int MAX_ATTEMPTS = 2;

    struct Options {
        std::shared_ptr<net::HttpTransport> transport;  // the libcurl one when null
        NativeUpdater* native = nullptr;                 // not owned
        std::function<bool(const std::string& url)> open_url;  // the browser; absent: the desktop's opener
    };

    UpdateService();
    explicit UpdateService(Options options);
    ~UpdateService();
    UpdateService(const UpdateService&) = delete;
    UpdateService& operator=(const UpdateService&) = delete;

    // Start-up: registers with the age gate, settles "external_store" or "disabled", or restores
    // the cached manifest.
    void start();
    void process(double delta);

    void check();
    Status open_download();
    Status open_full_download();
    void cancel_download();
    bool native_busy() const;
    std::string action_label() const;
    std::string progress_message() const;
    void age_access_changed();

    struct Verified {
        bool ok = false;
        bool newer = false;
        Record release = Record::object();
    };
    static Verified validate_envelope(std::string_view body, std::int64_t installed_code, std::string_view manifest_url);
    // "https://host[:port]" of an acceptable https URL (host lower-cased, port 443 dropped), or "".
    static std::string https_origin(std::string_view value);
    static bool approved_origins(std::string_view manifest_url, std::string_view apk_url);
    // The package URL on the download origin, or "".
    static std::string download_url(std::string_view signed_url);

    // "idle", "external_store", "disabled", "restricted", "checking", "error", "current", "available".
    const std::string& status() const { return status_; }
    const std::string& detail() const { return detail_; }
    const Record& available() const { return available_; }
    const std::string& native_state() const { return native_state_; }
    bool has_native() const { return native_ != nullptr; }

    Signal<> state_changed;

private:
    void set_state(std::string status, std::string detail);
    void restore_cache();
    void attempt();
    void retry();
    void answered(std::uint64_t generation, const Result<net::HttpResponse>& reply);
    void poll_native();
    void prepare_native(bool force);
    void continue_download();
    bool offered() const;

    Options options_;
    std::unique_ptr<net::HttpQueue> queue_;
    int observer_ = -1;
    bool inert_ = false;
    std::string status_ = "idle";
    std::string detail_;
    Record available_ = Record::object();
    std::string signed_release_;
    std::string prepared_release_;
    NativeUpdater* native_ = nullptr;
    std::string native_state_, native_message_, last_raw_state_;
    std::int64_t native_done_ = 0, native_total_ = 0;
    bool last_busy_ = false;
    bool polled_once_ = false;
    bool download_requested_ = false;
    int attempts_ = 0;
    std::uint64_t generation_ = 0;  // answers of an earlier check are dropped
    std::uint64_t retry_at_ms_ = 0;  // 0: no retry waiting
    bool check_due_ = false;
    double poll_time_ = 0.0;
};

}  // namespace velkstra::game
