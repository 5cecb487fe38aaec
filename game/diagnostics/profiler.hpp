// Profiler: the performance capture node ("PerformanceCapture", a child of a game scene). After a
// warm-up it counts the interval between successive frames into one FrameStats per segment key
// (mode, track, phase, pause, kind of session), takes a render sample once a second, and writes
// one PerformanceCaptureReport when it ends. A capture starts only on a developer's request
// ("--qz-performance-profile" for every mode, "--qz-coliseum-profile" for Coliseum) or when the
// admin lab has armed one; otherwise `attach` only hands the scene to the lab.
//
// Report file: "coliseum-performance/capture-<unix seconds, point as '-'>-<monotonic usec>.json"
// in the per-user data directory (one directory for every mode); compact JSON, keys ascending:
// `metadata` (schema 2, game_mode, versions, platform and viewport facts, warmup_seconds,
// duration_seconds, scenario, source_revision, the fixed wording of interval_metric,
// render_counters, gpu_ms null, gpu_timing_status), `stop_reason`, `elapsed_focused_s`,
// `skipped_background_intervals`, `segments` (key -> FrameStats report), `render_samples` (one a
// second: elapsed_s, context, counters, physics_frames, game_clock_s, fps_last_second,
// process_monitor_ms, physics_monitor_ms) and `observer` (the capture's own cost). Once saved,
// "QZ_COLISEUM_CAPTURE <path>" is printed.
//
// Only focused time counts: losing the focus (or the application pausing) skips intervals until
// it returns. Stop reasons: "duration", "scene_exit", "manual", and the lab's "account_changed",
// "session_expired", "app_exit".
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/node.hpp"
#include "engine/core/record.hpp"
#include "engine/core/signal.hpp"
#include "game/diagnostics/frame_stats.hpp"

namespace velkstra::game {

class ObservedScene;

class Profiler : public Node {
public:
    static constexpr const char* NODE_NAME = "PerformanceCapture";
    static constexpr const char* DIRECTORY = "coliseum-performance";

    struct Options {
        std::string game_mode = "coliseum";
        double warmup_seconds = 10.0;     // clamped to 0..120
        double duration_seconds = 60.0;   // clamped to 1..900
        std::string scenario = "live";
        std::string source_revision = "unrecorded";
    };

    // What the program knows of its display, handed over once at start-up: the names it also
    // reports to the crash trace, its settings, and readers of the sizes (they follow the window).
    // Unset readers give (0, 0) and 0.
    struct Platform {
        std::string renderer;
        std::string driver;
        std::string adapter;
        int msaa_3d = 0;
        int max_fps = 0;  // 0: no cap
        int vsync = 0;    // 0 off, 1 on
        std::function<std::pair<int, int>()> window_size;    // points
        std::function<std::pair<int, int>()> viewport_size;  // pixels (also the render target's)
        // The last physics step's time in ms.
        std::function<double()> physics_step_ms;
    };
    static void set_platform(Platform platform);
    static const Platform& platform();

    Profiler();
    ~Profiler() override;

    // What the command line asked for (the program sets it once): a capture of every game scene,
    // or of Coliseum scenes only.
    static void set_request(bool every_mode, bool coliseum);
    // A capture of this mode was asked for.
    static bool requested(const std::string& mode = "coliseum");
    // Called by each game scene once built; the capture node, or null.
    static Profiler* attach(ObservedScene& scene, const std::string& mode = "coliseum");

    bool start(ObservedScene& scene, const Options& options);
    // Ends the capture; the report's path ("" when it could not be saved).
    std::string stop(const std::string& reason = "manual");

    bool active = false;
    std::string game_mode;
    std::string output_path;
    Record completed_report;
    Signal<std::string> completed;
    // Where the "QZ_COLISEUM_CAPTURE" line goes (standard output unless a test listens).
    std::function<void(std::string_view prefix, std::string_view text)> output;

    // The focus of the application (the input's focus and pause signals call it).
    void set_focused(bool value);
    bool focused() const { return focused_; }
    double focused_seconds() const { return focused_s_; }
    const std::map<std::string, FrameStats>& segments() const { return segments_; }
    const Record& samples() const { return samples_; }

protected:
    void enter_tree() override;
    void exit_tree() override;
    void process(double delta) override;

private:
    void frame();
    Record render_sample() const;
    Record metadata() const;

    ObjectId scene_node_;
    ObservedScene* scene_ = nullptr;
    Options options_;
    double focused_s_ = 0.0;
    std::uint64_t last_usec_ = 0;
    double since_sample_ = 0.0;
    bool focused_ = true;
    std::uint64_t skipped_ = 0;
    std::map<std::string, FrameStats> segments_;
    Record samples_ = Record::array();
    Record metadata_ = Record::object();
    std::uint64_t observer_calls_ = 0;
    std::uint64_t observer_total_usec_ = 0;
    std::uint64_t observer_max_usec_ = 0;
    // Frames counted since the last sample, for its frames per second.
    std::uint64_t frames_since_sample_ = 0;
};

}  // namespace velkstra::game
