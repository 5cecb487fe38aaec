/*
 * Measures the time between frame callbacks of a running scene and turns it into a saved JSON
 * report. attach decides whether a scene gets a capture and start resets the counters; after that
 * process calls frame on each tick, which files intervals by segment key and adds samples until
 * the focused time runs out. stop then builds the report, writes it and emits the path. The
 * request flags and the platform facts are shared by all profilers, so they must be set before a
 * capture starts to have an effect on it.
 */
#include "game/diagnostics/profiler.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "engine/core/clock.hpp"
#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/os.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/os/os_info.hpp"
#include "game/diagnostics/admin_capture.hpp"
#include "game/diagnostics/observed_scene.hpp"
#include "game/diagnostics/performance_context.hpp"
#include "game/game_version.hpp"

namespace velkstra::game {
namespace {

const char* const INTERVAL_METRIC =
    "The measured interval is the monotonic time between successive per-frame callbacks; it includes CPU work, "
    "GPU waits and frame pacing, and it is not GPU time.";

bool headless() { return os::has_feature("headless") || os::has_feature("server"); }

// A function-local static is built on first use, so set_platform and platform work in whatever
// order other statics are initialised.
Profiler::Platform& platform_facts() {
    static Profiler::Platform facts;
    return facts;
}

// A reader that is not set gives "(0, 0)"; one that returns 1280 and 720 gives "(1280, 720)".
std::string size_text(const std::function<std::pair<int, int>()>& reader) {
    const std::pair<int, int> size = reader ? reader() : std::pair<int, int>(0, 0);
    return "(" + std::to_string(size.first) + ", " + std::to_string(size.second) + ")";
}

// The name is taken by value because it is lowered in place. The unsigned char parameter matters:
// std::tolower has undefined behaviour for a negative char, which a non-ASCII adapter name could
// hold.
bool software_adapter(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos;
}

}  // namespace

// Processing goes on while the game is paused, so those frames are counted too, under keys whose
// paused part is true.
Profiler::Profiler() : Node(NODE_NAME) { set_process_mode(ProcessMode::Always); }

Profiler::~Profiler() = default;

namespace {
bool request_every_mode = false;
bool request_coliseum = false;
}  // namespace

void Profiler::set_request(bool every_mode, bool coliseum) {
    request_every_mode = every_mode;
    request_coliseum = coliseum;
}

bool Profiler::requested(const std::string& mode) { return request_every_mode || (mode == "coliseum" && request_coliseum); }

// Without a request the scene is only handed to the lab, and the result is the lab's capture if it
// is running under this very node. With a request the scene gets a capture of its own, started
// with the default options apart from the mode.
Profiler* Profiler::attach(ObservedScene& scene, const std::string& mode) {
    if (!performance_context::known_mode(mode)) return nullptr;
    // An absent value counts as rendering; only an explicit false refuses the capture.
    if (!scene.observed_render_enabled().value_or(true)) return nullptr;
    Node* node = scene.observed_node();
    if (!node) return nullptr;
    if (!requested(mode)) {
        if (!node->is_inside_tree()) return nullptr;
        auto* admin = dynamic_cast<AdminCapture*>(node->tree()->root()->find_child(AdminCapture::NODE_NAME, false));
        if (!admin) return nullptr;
        admin->watch(scene, mode);
        Profiler* capture = admin->capture();
        if (admin->state == "capturing" && capture && capture->parent() == node) return capture;
        return nullptr;
    }
    // A second attach on the same scene returns the first capture, so frames are not counted by
    // two nodes.
    if (auto* existing = dynamic_cast<Profiler*>(node->find_child(NODE_NAME, false))) return existing;
    Profiler* capture = node->add(std::make_unique<Profiler>());
    Options options;
    options.game_mode = mode;
    if (!capture->start(scene, options)) {
        // A node that failed to start must go, or the name lookup above would return it, inactive,
        // on the next attach.
        node->remove_child(capture);
        return nullptr;
    }
    return capture;
}

bool Profiler::start(ObservedScene& scene, const Options& options) {
    // Refusing here, before any field is touched, keeps the data of a running capture intact.
    // After stop the same node can start again, since the lines below reset its counters.
    if (active || !performance_context::known_mode(options.game_mode)) return false;
    options_ = options;
    // The finite test comes first because std::clamp passes NaN through. A warm-up of 500 becomes
    // 120, and NaN becomes 10.
    options_.warmup_seconds = std::clamp(std::isfinite(options.warmup_seconds) ? options.warmup_seconds : 10.0, 0.0, 120.0);
    options_.duration_seconds = std::clamp(std::isfinite(options.duration_seconds) ? options.duration_seconds : 60.0, 1.0, 900.0);
    if (options_.scenario.empty()) options_.scenario = "live";
    if (options_.source_revision.empty()) options_.source_revision = "unrecorded";
    game_mode = options_.game_mode;
    scene_ = &scene;
    // The id is stored beside the raw pointer so that frame can tell whether the scene's node
    // still exists before it uses scene_.
    scene_node_ = scene.observed_node() ? scene.observed_node()->instance_id() : ObjectId{};
    focused_s_ = 0.0;
    last_usec_ = 0;
    since_sample_ = 0.0;
    frames_since_sample_ = 0;
    skipped_ = 0;
    segments_.clear();
    samples_ = Record::array();
    completed_report = Record();
    observer_calls_ = observer_total_usec_ = observer_max_usec_ = 0;
    // Taken after the options are clamped, so the report shows the values in force; sizes and
    // settings are those at the start of the capture, not at its end.
    metadata_ = metadata();
    std::error_code error;
    const auto directory = files::user_path(DIRECTORY);
    // An existing directory is not an error here. On failure the method returns with active still
    // false, so no frame is counted.
    std::filesystem::create_directories(directory, error);
    if (error || !std::filesystem::is_directory(directory, error)) {
        log::error("Cannot create profiling directory");
        return false;
    }
    char stamp[64];
    // A time of 1700000000.250000 becomes 1700000000-250000 in the file name, and the monotonic
    // count after it tells apart captures with equal wall-clock times.
    std::snprintf(stamp, sizeof stamp, "%.6f", clock::unix_time());
    std::string unix_text = stamp;
    std::replace(unix_text.begin(), unix_text.end(), '.', '-');
    output_path = (directory / ("capture-" + unix_text + "-" + std::to_string(clock::monotonic_usec()) + ".json")).string();
    active = true;
    set_process(true);
    return true;
}

void Profiler::set_platform(Platform platform) { platform_facts() = std::move(platform); }

const Profiler::Platform& Profiler::platform() { return platform_facts(); }

Record Profiler::metadata() const {
    const Platform& p = platform();
    Record m = Record::object();
    m["schema"] = 2;
    m["game_mode"] = options_.game_mode;
    m["project_version"] = version();
    m["engine"] = std::string("velkstra-engine ") + version();
    m["os"] = "Linux";
    m["os_version"] = os_info::os_version();
    m["device_model"] = os_info::device_model();
    m["renderer"] = p.renderer;
    m["rendering_driver"] = p.driver;
    m["adapter"] = p.adapter;
    m["software_renderer"] = software_adapter(p.adapter);
    m["headless"] = headless();
    m["debug_build"] = os::is_debug_build();
    m["viewport"] = size_text(p.viewport_size);
    m["window_size"] = size_text(p.window_size);
    m["render_target_size"] = size_text(p.viewport_size);
    m["msaa_3d"] = p.msaa_3d;
    m["max_fps"] = p.max_fps;
    m["physics_ticks_per_second"] = SceneTree::PHYSICS_TICKS_PER_SECOND;
    // A profiler outside a tree has no limit to ask for and reports 8.
    m["max_physics_steps_per_frame"] = tree() ? tree()->max_physics_steps_per_frame() : 8;
    m["time_scale"] = 1.0;
    m["vsync"] = p.vsync;
    m["warmup_seconds"] = options_.warmup_seconds;
    m["duration_seconds"] = options_.duration_seconds;
    m["scenario"] = options_.scenario;
    m["source_revision"] = options_.source_revision;
    m["interval_metric"] = INTERVAL_METRIC;
    m["render_counters"] = "1 Hz snapshots, not all-frame extrema; zero can be unsupported";
    m["gpu_ms"] = Record();
    m["gpu_timing_status"] = "not_requested_not_certified_for_compatibility";
    return m;
}

void Profiler::enter_tree() {
    if (Input* input = tree()->find_service<Input>()) {
        input->focus_changed.connect(this, [this](bool in) { set_focused(in); });
        // The flag is inverted: an application pause is treated as a loss of focus, and its end as
        // a return.
        input->pause_changed.connect(this, [this](bool paused) { set_focused(!paused); });
    }
}

void Profiler::exit_tree() {
    // Leaving the tree during a capture still writes a report, holding what was counted so far.
    if (active) stop("scene_exit");
}

void Profiler::set_focused(bool value) {
    focused_ = value;
    // The first frame after a change of focus is not an interval.
    last_usec_ = 0;
}

// Times the profiler's own work for the observer part of the report. Callbacks that frame leaves
// early, such as unfocused ones, count as calls too.
void Profiler::process(double) {
    if (!active) return;
    const auto began = std::chrono::steady_clock::now();
    frame();
    if (!active) return;  // the step ended the capture: its cost is not counted
    const auto spent = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began).count());
    ++observer_calls_;
    observer_total_usec_ += spent;
    observer_max_usec_ = std::max(observer_max_usec_, spent);
}

void Profiler::frame() {
    const std::uint64_t now = clock::monotonic_usec();
    // Zero means there is no earlier frame to measure from, so this callback only sets the
    // starting point.
    if (last_usec_ == 0) {
        last_usec_ = now;
        return;
    }
    const double ms = static_cast<double>(now - last_usec_) / 1000.0;
    // Moved forward before the focus test, so time spent unfocused never piles up into one long
    // interval.
    last_usec_ = now;
    if (!focused_) {
        ++skipped_;
        return;
    }
    const double before = focused_s_;
    focused_s_ += ms / 1000.0;
    // The test uses the time before this interval, so the interval that crosses the end of the
    // warm-up is left out. With a warm-up of 10 s, a 16 ms frame starting at 9.990 s is dropped
    // and the next, from 10.006 s, is counted.
    if (before < options_.warmup_seconds) return;
    // If the node's id no longer resolves, scene_ must not be dereferenced, so the frame ends
    // before the snapshot reads it.
    if (!scene_ || !Object::from_id(scene_node_)) return;
    // The segment key uses none of the detailed fields, so the cars, models and rigs are queried
    // only for the samples.
    const Record snap = performance_context::snapshot(*scene_, options_.game_mode, false);
    segments_[performance_context::segment_key(snap)].add(ms);
    since_sample_ += ms / 1000.0;
    ++frames_since_sample_;
    if (since_sample_ >= 1.0) {
        Record sample = render_sample();
        // Divides by the time really elapsed, not by one second: 60 frames over 1.002 s give about
        // 59.88. A single 2.5 s frame gives one sample of 0.4.
        sample["fps_last_second"] = static_cast<double>(frames_since_sample_) / since_sample_;
        since_sample_ = 0.0;
        frames_since_sample_ = 0;
        // This is the one interval that completed the sample, not a mean over the second.
        sample["process_monitor_ms"] = ms;
        samples_.push_back(std::move(sample));
    }
    // Both terms are focused time, so with the defaults the capture ends at 70 focused seconds,
    // however long it was in the background.
    if (focused_s_ >= options_.warmup_seconds + options_.duration_seconds) stop("duration");
}

Record Profiler::render_sample() const {
    Record s = Record::object();
    s["elapsed_s"] = focused_s_;
    Record context = performance_context::snapshot(*scene_, options_.game_mode, true);
    context["focused"] = focused_;
    s["context"] = std::move(context);
    Record counters = Record::object();
    if (headless()) {
        counters["available"] = false;
        counters["reason"] = "headless";
        counters["visible"] = Record();
        counters["shadow"] = Record();
        counters["canvas"] = Record();
    } else {
        counters["available"] = true;
        for (const char* key : {"global_draw_calls", "global_primitives_vertices_or_indices", "video_memory_bytes",
                                "texture_memory_bytes", "buffer_memory_bytes"})
            counters[key] = 0;
        for (const char* kind : {"visible", "shadow", "canvas"})
            counters[kind] = Record{{"draw_calls", 0}, {"primitives_vertices_or_indices", 0}, {"objects", 0}};
    }
    s["counters"] = std::move(counters);
    s["physics_frames"] = tree() ? tree()->physics_frames() : 0;
    const auto clock_s = scene_->observed_game_clock();
    s["game_clock_s"] = clock_s ? Record(*clock_s) : Record();
    // This and the next field are placeholders that frame overwrites, since only it knows the
    // frame count and the interval.
    s["fps_last_second"] = 0;
    s["process_monitor_ms"] = 0;
    s["physics_monitor_ms"] = platform().physics_step_ms ? platform().physics_step_ms() : 0.0;
    return s;
}

std::string Profiler::stop(const std::string& reason) {
    // A repeated stop neither writes nor emits again; it returns the path of the last capture, or
    // an empty string if there was none.
    if (!active) return output_path;
    // Cleared before the report is built, so a stop called from a completed handler or from
    // exit_tree returns at once.
    active = false;
    set_process(false);
    Record report = Record::object();
    report["metadata"] = metadata_;
    report["stop_reason"] = reason;
    report["elapsed_focused_s"] = focused_s_;
    report["skipped_background_intervals"] = skipped_;
    Record segments = Record::object();
    for (const auto& [key, stats] : segments_) segments[key] = stats.report();
    report["segments"] = std::move(segments);
    report["render_samples"] = samples_;
    Record observer = Record::object();
    // With no calls the mean is null, which avoids a division by zero; 3 calls totalling 90
    // microseconds give 30.
    observer["mean_callback_usec"] =
        observer_calls_ > 0 ? Record(static_cast<double>(observer_total_usec_) / static_cast<double>(observer_calls_)) : Record();
    observer["max_callback_usec"] = observer_max_usec_;
    observer["calls"] = observer_calls_;
    observer["scope"] = "own callback only, includes 1Hz queries; excludes final file serialization and GPU/driver work";
    report["observer"] = std::move(observer);
    // Kept before the write, so the report can still be read from memory when saving fails.
    completed_report = report;
    if (!files::write_file(output_path, records::canonical_json(report))) {
        log::error("Cannot save profiling capture");
        // The empty path is how callers and completed handlers learn of the failure; the signal is
        // emitted in either case.
        output_path.clear();
    } else if (output) {
        output("QZ_COLISEUM_CAPTURE", output_path);
    } else {
        log::line("QZ_COLISEUM_CAPTURE", output_path);
    }
    // Copied so that a completed handler that changes output_path, for example by starting a new
    // capture, does not change the value returned.
    const std::string path = output_path;
    completed.emit(path);
    return path;
}

}  // namespace velkstra::game
