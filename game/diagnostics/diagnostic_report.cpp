// The report operations of the CrashTrace node: the manifest, the ZIP archive, the native share,
// and clearing every report file.
//
// Manifest "qz-diagnostic-report.json" (JSON indented by two spaces, keys ascending):
// `capture_active`, `created_unix_s`, `enabled_since_unix_s`, `error_limit_bytes` (262144),
// `note`, `retained_sessions` (3), `schema` (1), `session_limit_minutes` (5), `stop_reason`,
// `system_logcat` ("not_available_in_app"), `trace_limit_bytes` (1048576).
//
// Archive "qz-diagnostic-report.zip": at its root, those of the three trace files, the three
// error files and the manifest that exist, in that order; the archive and its entries are the
// owner's only (0600). On a desktop its path is logged once it is written.
#include <cstdio>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/core/clock.hpp"
#include "engine/core/config_file.hpp"
#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/os.hpp"
#include "engine/core/zip_archive.hpp"
#include "engine/os/native_recorder.hpp"
#include "game/diagnostics/crash_trace.hpp"
#include "game/diagnostics/error_log.hpp"
#include "game/diagnostics/report_upload.hpp"

namespace velkstra::game {
namespace {

const char* const REPORT_FILES[] = {CrashTrace::TRACE_FILE,  CrashTrace::TRACE_PREVIOUS,  CrashTrace::TRACE_OLDER,
                                    CrashTrace::ERRORS_FILE, CrashTrace::ERRORS_PREVIOUS, CrashTrace::ERRORS_OLDER,
                                    CrashTrace::MANIFEST_FILE};

}  // namespace

std::string CrashTrace::manifest_text() const {
    // nlohmann's plain json keeps its keys sorted.
    nlohmann::json m = nlohmann::json::object();
    m["schema"] = 1;
    m["created_unix_s"] = clock::unix_time();
    m["enabled_since_unix_s"] = since_s;
    m["capture_active"] = active;
    m["stop_reason"] = stop_reason;
    m["trace_limit_bytes"] = TRACE_LIMIT_BYTES;
    m["error_limit_bytes"] = ErrorLog::LIMIT_BYTES;
    m["session_limit_minutes"] = SESSION_LIMIT_MS / 60000;
    m["retained_sessions"] = RETAINED_SESSIONS;
    m["system_logcat"] = "not_available_in_app";
    m["note"] =
        "Missing trace_exit does not prove a crash. Match Android exit timestamp and PID to trace_start. Zero "
        "counters may mean unsupported.";
    return m.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::shared_ptr<NativeRecorder> CrashTrace::native_bridge() const {
    auto plugin = native_recorder();
    if (plugin && plugin->has_method("shareDiagnosticReport")) return plugin;
    return nullptr;
}

ReportUpload* CrashTrace::uploader() {
    if (!uploader_) uploader_ = add(std::make_unique<ReportUpload>(*this));
    return uploader_;
}

Status CrashTrace::share_report(bool choose_app) {
    if (!has_report()) return Status::DoesNotExist;
    if (file_) std::fflush(file_);
    if (!files::write_file(files::user_path(MANIFEST_FILE), manifest_text())) return Status::CantOpen;
    const std::string directory = files::user_data_dir().string();
    if (const auto plugin = native_bridge()) {
        if (choose_app) return plugin->shareDiagnosticReport(directory) ? Status::Ok : Status::Busy;
        if (!plugin->has_method("prepareDiagnosticReport")) return Status::Unavailable;
        return plugin->prepareDiagnosticReport(directory) ? Status::Ok : Status::Busy;
    }
    if (os::has_feature("android")) return Status::Unavailable;
    std::vector<ZipEntry> entries;
    for (const char* name : REPORT_FILES) {
        const files::ReadResult read = files::read_file(files::user_path(name), 64u << 20);
        if (read.status == files::ReadStatus::Absent) continue;
        if (!read.ok()) return Status::CantWrite;
        entries.push_back({name, read.bytes});
    }
    const auto archive = files::user_path(ARCHIVE_FILE);
    const std::string written = write_zip(archive, entries);
    if (written.empty()) {
        // With no share sheet on a desktop, the log is where the player learns where the file is.
        log::info("diagnostic report written to " + archive.string());
        return Status::Ok;
    }
    return written == "cant_open" ? Status::CantOpen : Status::CantWrite;
}

Status CrashTrace::clear_reports() {
    if (uploader_ && uploader_->running()) return Status::Busy;
    if (const auto plugin = native_bridge())
        if (!plugin->clearDiagnosticReports()) return Status::Busy;
    const Status off = set_enabled(false);
    if (!ok(off)) return off;
    Status first_failure = Status::Ok;
    std::vector<const char*> names(std::begin(REPORT_FILES), std::end(REPORT_FILES));
    names.push_back(ARCHIVE_FILE);
    for (const char* name : names) {
        std::error_code error;
        const auto path = files::user_path(name);
        if (!std::filesystem::exists(path, error)) continue;
        std::filesystem::remove(path, error);
        // Every file is tried; the first that stays is what the caller hears of.
        if (error && ok(first_failure)) first_failure = Status::CantWrite;
    }
    since_s = 0.0;
    ConfigFile settings;
    settings.set_value("capture", "enabled", false);
    const bool saved = files::write_file_replacing(files::user_path(SETTINGS_FILE), settings.encode_to_text());
    if (uploader_) uploader_->clear();
    changed.emit();
    if (!ok(first_failure)) return first_failure;
    return saved ? Status::Ok : Status::CantWrite;
}

}  // namespace velkstra::game
