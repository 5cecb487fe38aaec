/*
 * Writes a line of JSON for each event to a trace file and flushes it at once, so that the last
 * lines before a crash can be read afterwards. start() moves the old files aside, opens a new one
 * and listens to the scene tree; inspect() looks at each node that arrives and hooks the scenes
 * and menus it knows. Signals, samples and system notices all end in record(), the one place that
 * writes the file. record() can itself stop the trace, so code that goes on after it must test
 * active again. Hooks on scenes and buttons outlive stop() and stay silent because record()
 * returns while inactive.
 */
#include "game/diagnostics/crash_trace.hpp"

#include <chrono>
#include <cstdio>
#include <system_error>
#include <unistd.h>

#include "engine/core/clock.hpp"
#include "engine/core/config_file.hpp"
#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/os.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/os/os_info.hpp"
#include "engine/physics/rigid_body3d.hpp"
#include "engine/ui/base_button.hpp"
#include "game/diagnostics/error_log.hpp"
#include "game/diagnostics/observed_menu.hpp"
#include "game/diagnostics/observed_scene.hpp"
#include "game/diagnostics/report_upload.hpp"
#include "game/game_version.hpp"

namespace velkstra::game {
namespace {

namespace fs = std::filesystem;

std::uint64_t elapsed_usec(std::chrono::steady_clock::time_point since) {
    // The steady clock does not run backwards, so the difference cannot turn negative and wrap in
    // the unsigned result.
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - since).count());
}

// The trace's mode word for a scene kind: the main scene is "home".
std::string trace_mode(const std::string& observed_mode) {
    // Kinds that are not listed give "", and inspect() then leaves the scene out of the trace.
    if (observed_mode == "king") return "home";
    if (observed_mode == "coliseum") return "coliseum";
    return "";
}

}  // namespace

// Samples and the session time limit must keep running while the game is paused.
CrashTrace::CrashTrace() : Node(NODE_NAME) { set_process_mode(ProcessMode::Always); }

CrashTrace::~CrashTrace() {
    // stop() sets file_ to null after closing it, so this closes only a file that is still open.
    if (file_) std::fclose(file_);
}

void CrashTrace::emit_line(std::string_view prefix, std::string_view text) {
    if (output) output(prefix, text);
    else log::line(prefix, text);
}

// Starts the trace for this run without touching the saved setting, so enabled can be false while
// active is true.
bool CrashTrace::developer_requested() const { return developer_switch || os::env_is("QZ_CRASH_TRACE", "1"); }

void CrashTrace::enter_tree() {
    ConfigFile settings;
    // Read without creating the data folder: a run that saves nothing leaves nothing.
    if (settings.load(files::user_data_location() / SETTINGS_FILE)) {
        enabled = settings.get_bool("capture", "enabled", false);
        since_s = settings.get_real("capture", "since_s", 0.0);
        // Written as a negation so that NaN, for which each comparison is false, becomes 0 too.
        if (!(since_s >= 0.0)) since_s = 0.0;
    }
    // Connected whether or not the trace runs; os_notification() drops what arrives while it is
    // off, so a later start() needs no new connections.
    if (Input* input = tree()->find_service<Input>()) {
        input->focus_changed.connect(this, [this](bool in) { os_notification(in ? FOCUS_IN : FOCUS_OUT); });
        input->pause_changed.connect(this, [this](bool paused) { os_notification(paused ? PAUSED : RESUMED); });
        input->back_requested.connect(this, [this] { os_notification(BACK_REQUEST); });
        input->close_requested.connect(this, [this] { os_notification(CLOSE_REQUEST); });
        input->low_memory.connect(this, [this] { os_notification(LOW_MEMORY); });
    }
    if (enabled || developer_requested()) start();
}

void CrashTrace::exit_tree() {
    if (!active) return;
    // Has to come before stop(), which closes the file. If this line itself hits a limit, the
    // trace is already stopped, the call below does nothing and the first reason stays.
    record("trace_exit");
    stop("tree_exit");
}

Status CrashTrace::save_settings(bool value, double since) {
    ConfigFile settings;
    settings.set_value("capture", "enabled", value);
    settings.set_value("capture", "since_s", since);
    return files::write_file_replacing(files::user_path(SETTINGS_FILE), settings.encode_to_text()) ? Status::Ok
                                                                                                   : Status::CantWrite;
}

// Saves first: if writing fails, the setting in memory and the running trace stay as they were. Ok
// means that the setting was saved; whether the trace could open its file shows in active and
// stop_reason.
Status CrashTrace::set_enabled(bool value) {
    // 0 counts as unset and takes the current time; a time already set is kept when the switch is
    // turned again.
    const double since = since_s > 0.0 ? since_s : clock::unix_time();
    const Status saved = save_settings(value, since);
    if (!ok(saved)) return saved;
    enabled = value;
    since_s = since;
    if (value) start();
    else stop("disabled");
    changed.emit();
    return Status::Ok;
}

bool CrashTrace::has_report() const {
    for (const char* name : {TRACE_FILE, TRACE_PREVIOUS, TRACE_OLDER})
        if (files::exists(files::user_path(name))) return true;
    return false;
}

// Shifts a set of three files by one place, and skips those that do not exist. The previous file
// must move first, or the current one would overwrite it. With current C, previous B and older A,
// B replaces A and then C becomes the previous file, so A is gone.
bool CrashTrace::rotate(const char* current, const char* previous, const char* older) {
    std::error_code error;
    const fs::path prev = files::user_path(previous);
    if (fs::exists(prev, error)) {
        fs::rename(prev, files::user_path(older), error);
        if (error) return false;
    }
    const fs::path cur = files::user_path(current);
    if (fs::exists(cur, error)) {
        fs::rename(cur, prev, error);
        if (error) return false;
    }
    return true;
}

// Leaves active false and the saved setting unchanged; listeners learn the cause from stop_reason.
void CrashTrace::fail_start() {
    stop_reason = "storage_error";
    changed.emit();
}

void CrashTrace::start() {
    if (active) return;
    if (!rotate(TRACE_FILE, TRACE_PREVIOUS, TRACE_OLDER) || !rotate(ERRORS_FILE, ERRORS_PREVIOUS, ERRORS_OLDER)) {
        fail_start();
        return;
    }
    file_ = std::fopen(files::user_path(TRACE_FILE).string().c_str(), "wb");
    if (!file_) {
        fail_start();
        return;
    }
    // Must be set before the first record(), which writes nothing while inactive.
    active = true;
    stop_reason.clear();
    trace_bytes_ = 0;
    sequence_ = 0;
    post_draws_ = 0;
    // Forgetting the last scene lets the walk below enter the present one again, so that each new
    // file names its scene.
    observer_ = {};
    scene_ = {};
    scene_id_ = 0;
    scene_mode_.clear();
    pending_first_draw_ = false;
    error_log_ = std::make_unique<ErrorLog>(files::user_path(ERRORS_FILE));
    error_log_->register_with_engine();
    started_ms_ = clock::monotonic_msec();
    next_sample_ms_ = started_ms_ + SAMPLE_MS;

    Record context = Record::object();
    context["engine"] = std::string("velkstra-engine ") + version();
    context["project_version"] = version();
    context["os"] = "Linux";
    context["os_version"] = os_info::os_version();
    context["model"] = os_info::device_model();
    context["renderer"] = records::get_text(render_facts, "renderer");
    context["driver"] = records::get_text(render_facts, "driver");
    context["adapter"] = records::get_text(render_facts, "adapter");
    const bool headless = os::has_feature("headless") || os::has_feature("server");
    context["headless"] = headless;
    context["pid"] = static_cast<std::int64_t>(::getpid());
    context["file_available"] = true;
    context["physics_hz"] = SceneTree::PHYSICS_TICKS_PER_SECOND;
    record("trace_start", std::move(context));
    // The first line may already have failed to reach the disk and stopped the trace; watchers
    // connected after that would have no stop() to remove them.
    if (!active) return;

    SceneTree* t = tree();
    if (t) {
        // Without a display there is no draw to wait for, so "first_post_draw" is not recorded in
        // a headless run.
        if (!headless) draw_watch_ = t->frame_drawn.connect(this, [this] { frame_drawn(); });
        node_watch_ = t->node_added.connect(this, [this](Node* node) {
            // Times the trace's own work per added node, including any line it writes. The totals
            // go to the counters of later records, so the cost of observing can be told from that
            // of the game.
            const auto began = std::chrono::steady_clock::now();
            inspect(node);
            const std::uint64_t spent = elapsed_usec(began);
            ++observer_.calls;
            observer_.total_usec += spent;
            observer_.max_usec = std::max(observer_.max_usec, spent);
        });
        // Depth first from the root: nodes already in the tree (not counted).
        std::function<void(Node*)> walk = [&](Node* node) {
            inspect(node);
            for (std::size_t i = 0; i < node->children().size(); ++i) walk(node->children()[i].get());
        };
        walk(t->root());
    }
    set_process(true);
    changed.emit();
}

// The reason goes to the log output and not to the trace file. Only the first call counts, since
// later ones find active false.
void CrashTrace::stop(const std::string& reason) {
    if (!active) return;
    emit_line("QZ_CRASH_STOP", reason);
    // Cleared before anything is taken down, so an event that arrives during the rest of this
    // method cannot write to the closing file.
    active = false;
    set_process(false);
    stop_reason = reason;
    if (error_log_) {
        // Unregistered before it is closed, so the engine no longer has a closed log to report to.
        error_log_->unregister();
        error_log_->close();
        error_log_.reset();
    }
    if (SceneTree* t = tree()) {
        t->node_added.disconnect(node_watch_);
        t->frame_drawn.disconnect(draw_watch_);
    }
    node_watch_ = draw_watch_ = 0;
    if (file_) std::fclose(file_);
    file_ = nullptr;
    changed.emit();
}

// Wraps the caller's fields in "context" and adds counters, clocks and a sequence number, which
// starts again at 1 in each file.
void CrashTrace::record(const std::string& stage, Record fields) {
    if (!active) return;
    ++sequence_;
    Record r = Record::object();
    r["context"] = fields.is_object() ? std::move(fields) : Record::object();
    r["counters"] = resource_counters::read(tree(), post_draws_, observer_);
    r["monotonic_ms"] = clock::monotonic_msec();
    r["schema"] = 1;
    r["sequence"] = sequence_;
    r["stage"] = stage;
    r["unix_s"] = clock::unix_time();
    const std::string line = records::canonical_json(r);
    // The extra byte is the line end.
    const std::uint64_t size = line.size() + 1;
    // Tested before writing, so the file cannot pass the limit: with 100 bytes left, a line of 99
    // characters fits and one of 100 stops the trace.
    if (trace_bytes_ + size > TRACE_LIMIT_BYTES) {
        stop("byte_limit");
        return;
    }
    trace_bytes_ += size;
    // Sent to the log first, so the line can be seen there even when the disk refuses it.
    emit_line("QZ_CRASH", line);
    // Flushing each line moves it out of the process's own buffer, where a crash would lose it.
    const bool written = std::fwrite(line.data(), 1, line.size(), file_) == line.size() && std::fputc('\n', file_) == '\n' &&
                         std::fflush(file_) == 0;
    if (!written || std::ferror(file_)) stop("storage_error");
}

void CrashTrace::process(double) {
    if (!active) return;
    const std::uint64_t now = clock::monotonic_msec();
    if (now - started_ms_ >= SESSION_LIMIT_MS) {
        stop("time_limit");
        return;
    }
    if (now >= next_sample_ms_) {
        // Counted from now and not from the planned time, so a long stall is followed by one
        // sample instead of a burst to catch up.
        next_sample_ms_ = now + SAMPLE_MS;
        write_sample();
    }
}

// Describes the last scene observed, even after it has left; write_sample() adds "scene_alive" to
// tell the two cases apart.
Record CrashTrace::scene_fields() const {
    Record f = Record::object();
    f["scene_id"] = scene_id_;
    f["mode"] = scene_mode_;
    return f;
}

void CrashTrace::write_sample() {
    Record f = scene_fields();
    Node* node = dynamic_cast<Node*>(Object::from_id(scene_));
    const bool alive = node && node->is_inside_tree();
    f["scene_alive"] = alive;
    if (alive && scene_mode_ == "coliseum") {
        if (auto* scene = dynamic_cast<ObservedScene*>(node)) {
            const Record extra = scene->observed_trace_sample();
            if (extra.is_object())
                for (const auto& [key, value] : extra.items()) f[key] = value;
        }
    }
    record("sample", std::move(f));
}

void CrashTrace::frame_drawn() {
    ++post_draws_;
    if (!pending_first_draw_) return;
    // observe_scene() sets this flag, so only the first frame drawn after a scene enters makes a
    // record.
    pending_first_draw_ = false;
    record("first_post_draw", scene_fields());
}

void CrashTrace::os_notification(int code) {
    if (!active) return;
    Record f = Record::object();
    f["code"] = code;
    record("os_notification", std::move(f));
}

// Called for nodes already present at the start and for each one added later. A node may match
// several of the tests below and then makes several records.
void CrashTrace::inspect(Node* node) {
    if (!node || node == this) return;
    if (auto* scene = dynamic_cast<ObservedScene*>(node)) {
        const std::string mode = trace_mode(scene->observed_mode());
        if (!mode.empty()) observe_scene(node, mode);
    }
    if (dynamic_cast<ObservedMenu*>(node)) {
        // A menu that is not ready may not have its buttons yet, so hooking waits for its ready
        // signal. The id is kept instead of the pointer and looked up again then.
        if (node->is_ready()) hook_menu(node);
        else node->ready_signal.connect(this, [this, id = node->instance_id()] {
                if (auto* n = dynamic_cast<Node*>(Object::from_id(id))) hook_menu(n);
            }, true);
    }
    if (dynamic_cast<RigidBody3D*>(node) && node->has_meta("coliseum_slot")) {
        Record f = Record::object();
        f["slot"] = node->get_meta("coliseum_slot");
        // -1 stands for a vehicle without a "model" entry.
        f["vehicle"] = node->get_meta("model", Record(-1));
        record("vehicle_node_added", std::move(f));
    }
    const std::string& name = node->name();
    // Searching backwards from position 0 tests the start of the name: "DuneCollider7" matches,
    // "OldDuneCollider" does not.
    if (name == "ColiseumEarth" || name.rfind("DuneCollider", 0) == 0) {
        Record f = Record::object();
        f["part"] = name;
        record("world_node_added", std::move(f));
    }
}

void CrashTrace::observe_scene(Node* node, const std::string& mode) {
    // Seeing the current scene again must not record a second entry or connect its signals twice.
    if (scene_ == node->instance_id()) return;
    scene_ = node->instance_id();
    scene_id_ = node->instance_id().value;
    scene_mode_ = mode;
    pending_first_draw_ = true;
    // The callbacks below keep their own id and mode, because the members may already describe the
    // next scene when this one leaves.
    const std::uint64_t id = scene_id_;
    node->tree_exiting.connect(this, [this, id, mode] {
        Record f = Record::object();
        f["scene_id"] = id;
        f["mode"] = mode;
        record("scene_exiting", std::move(f));
    }, true);
    record("scene_enter", scene_fields());
    auto ready_record = [this, id, mode, handle = node->instance_id()] {
        auto* n = dynamic_cast<Node*>(Object::from_id(handle));
        if (!n || !n->is_inside_tree()) return;
        Record f = Record::object();
        f["scene_id"] = id;
        f["mode"] = mode;
        if (auto* scene = dynamic_cast<ObservedScene*>(n)) {
            const Record extra = scene->observed_ready_fields();
            if (extra.is_object())
                for (const auto& [key, value] : extra.items()) f[key] = value;
        }
        record("scene_ready", std::move(f));
    };
    // A scene found by the walk may be ready already and would not signal it again, so its record
    // is written at once.
    if (node->is_ready()) ready_record();
    else node->ready_signal.connect(this, ready_record, true);
}

void CrashTrace::hook_button(BaseButton* button, const std::string& stage, Record fields) {
    // The ids are kept when the trace stops, since the connections stay too; hooking again after a
    // restart would record each press twice. Buttons the menu does not have come as null and are
    // skipped.
    if (!button || hooked_buttons_.count(button->instance_id())) return;
    hooked_buttons_.insert(button->instance_id());
    button->pressed.connect(this, [this, stage, fields] { record(stage, fields); });
}

void CrashTrace::hook_menu(Node* node) {
    auto* menu = dynamic_cast<ObservedMenu*>(node);
    if (!menu) return;
    hook_button(menu->observed_back_button(), "garage_back", Record::object());
    hook_button(menu->observed_garage_button(), "garage_open", Record::object());
    hook_button(menu->observed_action_button(), "arena_button", Record::object());
    const std::vector<BaseButton*> cards = menu->observed_vehicle_cards();
    for (std::size_t i = 0; i < cards.size(); ++i) {
        Record f = Record::object();
        // The vehicle is recorded as its position in the card list, counted from 0.
        f["vehicle"] = static_cast<std::int64_t>(i);
        hook_button(cards[i], "vehicle_selected", std::move(f));
    }
}

}  // namespace velkstra::game
