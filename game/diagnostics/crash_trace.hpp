// CrashTrace: the global node "CrashTrace" that writes the opt-in crash trace, a bounded record of
// what the game was doing, written so that it survives an abrupt end: every record is flushed at
// once and the three latest traces are kept. While a trace runs, an ErrorLog beside it records
// every error the engine reports. The node also owns the report operations (pack, share, clear)
// and the uploader of the diagnostic report.
//
// Files, all in the per-user data directory:
//   "qz-crash-trace.jsonl"        the current (or last) trace, one record per line
//   "qz-crash-trace.previous.jsonl", "qz-crash-trace.older.jsonl"   the two before it
//   "qz-crash-errors.jsonl" (and ".previous", ".older")              the error logs, likewise
//   "qz-crash-diagnostic.cfg"     section `capture`: `enabled` (bool), `since_s` (Unix seconds,
//                                 when the capture was first enabled since the last clearing);
//                                 written whole through a temporary file and a rename
//
// Trace record (one compact JSON object per line, keys ascending at every level, "\n"):
// `context` (object: the stage's own fields), `counters` (resource_counters), `monotonic_ms`
// (integer, since the program started), `schema` (1), `sequence` (1, then +1 per written record),
// `stage` (text), `unix_s` (real). Stages: "trace_start" (first record: engine, project_version,
// os, os_version, model, renderer, driver, adapter, headless, pid, file_available, physics_hz),
// "scene_enter", "scene_ready", "first_post_draw", "scene_exiting" (scene_id, mode: "home" for
// the main scene, "coliseum" for the arena), "sample" (every 2 s), "vehicle_node_added",
// "world_node_added", "garage_back", "garage_open", "arena_button", "vehicle_selected",
// "os_notification" (code), "trace_exit".
//
// Each written record is also printed as "QZ_CRASH <json>"; each stop prints "QZ_CRASH_STOP
// <reason>". Limits: 1048576 bytes per trace file (line ends included), 300000 ms per trace.
// Stop reasons: "disabled", "time_limit", "byte_limit", "storage_error", "tree_exit".
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "engine/core/node.hpp"
#include "engine/core/record.hpp"
#include "engine/core/signal.hpp"
#include "game/core/status.hpp"
#include "game/diagnostics/resource_counters.hpp"

namespace velkstra {
class BaseButton;
class NativeRecorder;
}

namespace velkstra::game {

class ErrorLog;
class ReportUpload;

class CrashTrace : public Node {
public:
    static constexpr const char* NODE_NAME = "CrashTrace";
    static constexpr const char* SETTINGS_FILE = "qz-crash-diagnostic.cfg";
    static constexpr const char* TRACE_FILE = "qz-crash-trace.jsonl";
    static constexpr const char* TRACE_PREVIOUS = "qz-crash-trace.previous.jsonl";
    static constexpr const char* TRACE_OLDER = "qz-crash-trace.older.jsonl";
    static constexpr const char* ERRORS_FILE = "qz-crash-errors.jsonl";
    static constexpr const char* ERRORS_PREVIOUS = "qz-crash-errors.previous.jsonl";
    static constexpr const char* ERRORS_OLDER = "qz-crash-errors.older.jsonl";
    static constexpr const char* MANIFEST_FILE = "qz-diagnostic-report.json";
    static constexpr const char* ARCHIVE_FILE = "qz-diagnostic-report.zip";
    static constexpr std::uint64_t TRACE_LIMIT_BYTES = 1048576;
    static constexpr std::uint64_t SESSION_LIMIT_MS = 300000;
    static constexpr std::uint64_t SAMPLE_MS = 2000;
    static constexpr int RETAINED_SESSIONS = 3;

    // Codes of "os_notification", fixed for the build.
    enum OsEvent { PAUSED = 1, RESUMED = 2, FOCUS_IN = 3, FOCUS_OUT = 4, LOW_MEMORY = 5, BACK_REQUEST = 6, CLOSE_REQUEST = 7 };

    CrashTrace();
    ~CrashTrace() override;

    // --- state ---
    bool enabled = false;
    double since_s = 0.0;
    bool active = false;
    std::string stop_reason;
    // After every change of enabled, active or stop_reason.
    Signal<> changed;

    // Facts of the renderer for "trace_start" (`renderer`, `driver`, `adapter`), set by the program.
    Record render_facts = Record::object();
    // Where the "QZ_CRASH" and "QZ_CRASH_STOP" lines go (standard output unless a test listens).
    std::function<void(std::string_view prefix, std::string_view text)> output;

    // --- the trace ---
    // Saves the setting, then starts or stops the trace; a failed save changes nothing.
    Status set_enabled(bool value);
    void start();
    void stop(const std::string& reason);
    void record(const std::string& stage, Record fields = Record::object());
    // Any of the three trace files exists.
    bool has_report() const;
    // The program's "--qz-crash-trace" (set before the node enters the tree).
    bool developer_switch = false;
    // A developer asked for a trace: the switch, or QZ_CRASH_TRACE=1.
    bool developer_requested() const;
    // The operating system told the program something (a code of OsEvent).
    void os_notification(int code);

    // --- the report (diagnostic_report.cpp) ---
    // Prepares the report: the manifest, then the native share (or upload preparation), or the
    // ZIP archive where there is no native plugin. DoesNotExist without a trace file; Unavailable,
    // Busy, CantOpen or CantWrite otherwise.
    Status share_report(bool choose_app = true);
    // Deletes every report file and switches the capture off; Busy while uploading.
    Status clear_reports();
    // The native plugin when it offers the report share, else null.
    std::shared_ptr<NativeRecorder> native_bridge() const;
    // The uploader child, made on first use.
    ReportUpload* uploader();
    // The report's manifest text (JSON indented by two, keys ascending).
    std::string manifest_text() const;

    std::uint64_t trace_bytes() const { return trace_bytes_; }
    std::uint64_t sequence() const { return sequence_; }

protected:
    void enter_tree() override;
    void exit_tree() override;
    void process(double delta) override;

private:
    void emit_line(std::string_view prefix, std::string_view text);
    bool rotate(const char* current, const char* previous, const char* older);
    void fail_start();
    Status save_settings(bool value, double since);
    void inspect(Node* node);
    void observe_scene(Node* node, const std::string& mode);
    void hook_menu(Node* node);
    void hook_button(BaseButton* button, const std::string& stage, Record fields);
    void frame_drawn();
    Record scene_fields() const;
    void write_sample();

    std::FILE* file_ = nullptr;
    std::uint64_t trace_bytes_ = 0;
    std::uint64_t sequence_ = 0;
    std::uint64_t post_draws_ = 0;
    resource_counters::ObserverCounts observer_;
    ObjectId scene_;
    std::uint64_t scene_id_ = 0;
    std::string scene_mode_;
    bool pending_first_draw_ = false;
    std::uint64_t started_ms_ = 0;
    std::uint64_t next_sample_ms_ = 0;
    std::unique_ptr<ErrorLog> error_log_;
    ConnectionId node_watch_ = 0;
    ConnectionId draw_watch_ = 0;
    std::set<ObjectId> hooked_buttons_;
    ReportUpload* uploader_ = nullptr;
};

}  // namespace velkstra::game
