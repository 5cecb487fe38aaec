/*
 * Turns one press of the lab's arm button into at most one timed profiler run. arm() gathers the
 * scenes already in the tree and watch() adds later ones; process() then polls them until one is
 * eligible, and the profiler's completed signal brings the result back to on_completed(). Scenes
 * and profilers are held by id and looked up at each use, so one that was freed in between is
 * noticed. The permission is asked again at each step instead of being remembered.
 */
#include "game/diagnostics/admin_capture.hpp"

#include <cmath>
#include <cstdio>
#include <functional>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "game/diagnostics/observed_scene.hpp"
#include "game/diagnostics/performance_context.hpp"
#include "game/diagnostics/profiler.hpp"

namespace velkstra::game {
namespace {

// A value that is not a number reads "indisponible"; 16.666 reads "16.67".
std::string two_decimals(const Record& value) {
    const auto number = records::as_number(value);
    if (!number) return "indisponible";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", *number);
    return text;
}

}  // namespace

AdminCapture::AdminCapture(std::shared_ptr<const AccountSession> session) : Node(NODE_NAME), session_(std::move(session)) {
    // Polling must go on while the tree is paused, or a session that expires then would go
    // unnoticed.
    set_process_mode(ProcessMode::Always);
    account_id_ = session_ ? session_->user_id() : "";
}

AdminCapture::~AdminCapture() = default;

AdminCapture* AdminCapture::get_or_create(SceneTree& tree, const AccountSource& account) {
    const auto session = account.verified_session();
    // Checked before the lookup, so a node left from an earlier admin session is not handed to
    // another account. An existing node keeps its own session until shared_session_changed()
    // replaces it.
    if (!admin_access::allowed(session.get())) return nullptr;
    if (auto* existing = dynamic_cast<AdminCapture*>(tree.root()->find_child(NODE_NAME, false))) return existing;
    return static_cast<AdminCapture*>(tree.root()->add_child(std::make_unique<AdminCapture>(session)));
}

bool AdminCapture::permitted() const { return admin_access::allowed(session_.get()); }

Profiler* AdminCapture::capture() const { return dynamic_cast<Profiler*>(Object::from_id(capture_)); }

void AdminCapture::shared_session_changed(std::shared_ptr<const AccountSession> session) {
    // Compared before the move below empties the argument and before account_id_ takes the new id.
    // A refresh for the same, still permitted user therefore leaves a running capture alone.
    const bool same = session && session->user_id() == account_id_;
    session_ = std::move(session);
    if (!same || !permitted()) {
        // Disabling comes first: stopping a capture fills last_path and last_report through
        // on_completed(), and clearing them earlier would let the old account's report come back.
        disable("account_changed");
        last_path.clear();
        last_report = Record();
    }
    account_id_ = session_ ? session_->user_id() : "";
    changed.emit();
}

void AdminCapture::watch(ObservedScene& scene, const std::string& mode) {
    if (!performance_context::known_mode(mode) || !permitted()) return;
    Node* node = scene.observed_node();
    if (!node) return;
    // A scene is listed once, with the mode it was first given; arm() may find one that was
    // already handed over.
    for (const Candidate& c : candidates_)
        if (c.node == node->instance_id()) return;
    candidates_.push_back({node->instance_id(), mode});
}

bool AdminCapture::arm() {
    if (!permitted() || state != "off" || !tree()) return false;
    candidates_.clear();
    std::function<void(Node*)> walk = [&](Node* node) {
        if (auto* scene = dynamic_cast<ObservedScene*>(node)) watch(*scene, scene->observed_mode());
        for (std::size_t i = 0; i < node->children().size(); ++i) walk(node->children()[i].get());
    };
    walk(tree()->root());
    state = "armed";
    show_stop_bar("DIAGNOSTIC ARMÉ · DÉSACTIVER");
    poll_ = 0.0;
    set_process(true);
    changed.emit();
    return true;
}

// Ends the armed wait as well as a running capture, and may be called when already off. With a
// capture running, on_completed() runs inside it, so listeners can hear changed twice.
void AdminCapture::disable(const std::string& reason) {
    state = "off";
    set_process(false);
    candidates_.clear();
    // Stopping saves the report and comes back through on_completed.
    if (Profiler* p = capture(); p && p->active) p->stop(reason);
    remove_stop_bar();
    changed.emit();
}

void AdminCapture::process(double delta) {
    poll_ += delta;
    // The tiny margin lets a sum that falls a rounding error short of 0.25 s, such as fifteen
    // frames of 1/60 s, still count.
    if (poll_ + 1e-9 < POLL_SECONDS) return;
    poll_ = 0.0;
    poll();
}

void AdminCapture::poll() {
    // Polling continues during a capture, so a session that expires midway ends it at the next
    // poll. As above, the report is cleared after disable() has stored it.
    if (!permitted()) {
        disable("session_expired");
        last_path.clear();
        last_report = Record();
        return;
    }
    if (state != "armed") return;
    // A scene taken out of the tree is dropped even if the object lives on; it has to be watched
    // again to count.
    std::erase_if(candidates_, [](const Candidate& c) {
        auto* node = dynamic_cast<Node*>(Object::from_id(c.node));
        return !node || !node->is_inside_tree();
    });
    // Walks a copy, because starting a profiler or disabling the lab can change candidates_ while
    // c is still in use.
    for (const Candidate& c : std::vector<Candidate>(candidates_)) {
        auto* node = dynamic_cast<Node*>(Object::from_id(c.node));
        auto* scene = dynamic_cast<ObservedScene*>(node);
        if (!scene) continue;
        const Record snap = performance_context::snapshot(*scene, c.mode, false);
        const std::string phase = records::get_text(snap, "phase");
        if (records::get_bool(snap, "paused") || (phase != "countdown" && phase != "racing")) continue;
        // A scene that gives no answer counts as rendered.
        if (!scene->observed_render_enabled().value_or(true)) continue;
        auto* profiler = dynamic_cast<Profiler*>(node->find_child(Profiler::NODE_NAME, false));
        // A profiler already running on this scene belongs to another measurement, so the scene is
        // passed over and not interrupted.
        if (profiler && profiler->active) continue;
        if (!profiler) profiler = node->add(std::make_unique<Profiler>());
        // A second capture in the same scene reuses its profiler; connecting again would run
        // on_completed() twice for one report.
        if (hooked_capture_ != profiler->instance_id()) {
            hooked_capture_ = profiler->instance_id();
            profiler->completed.connect(this, [this](std::string path) { on_completed(path); });
        }
        Profiler::Options options;
        options.game_mode = c.mode;
        options.duration_seconds = DURATION_SECONDS;
        options.warmup_seconds = WARMUP_SECONDS;
        options.scenario = "live/admin";
        options.source_revision = source_revision;
        // Set before start(), so that disable() and on_completed() can already find the profiler
        // if the start fails or ends at once.
        capture_ = profiler->instance_id();
        if (!profiler->start(*scene, options)) {
            disable("start_failed");
            return;
        }
        state = "capturing";
        show_stop_bar("DIAGNOSTIC · ARRÊTER ET ENREGISTRER");
        changed.emit();
        return;
    }
}

// Reached when the run ends by itself and when disable() stops it. The report is copied here so
// the lab dialog can show it after the scene and its profiler are gone.
void AdminCapture::on_completed(const std::string& path) {
    last_path = path;
    if (Profiler* p = capture()) last_report = p->completed_report;
    state = "off";
    set_process(false);
    remove_stop_bar();
    changed.emit();
}

// Builds the bar once; going from armed to capturing only changes the text on the same button.
void AdminCapture::show_stop_bar(const std::string& text) {
    if (!stop_bar_) {
        auto layer = std::make_unique<CanvasLayer>("PerformanceStopBar", 110);
        auto button = std::make_unique<Button>(STOP_BUTTON, text);
        // Anchored to the bottom-left corner, so it stays there when the window resizes.
        button->set_anchors(0.0f, 1.0f, 0.0f, 1.0f);
        // Measured from the bottom-left corner: 420 wide (16 to 436) and 60 high, ending 64 above
        // the lower edge.
        button->set_offsets(16.0f, -124.0f, 436.0f, -64.0f);
        button->pressed.connect(this, [this] { disable("manual"); });
        layer->add_child(std::move(button));
        stop_bar_ = add(std::move(layer));
    }
    if (auto* button = stop_bar_->find_child_as<Button>(STOP_BUTTON)) button->set_text(text);
}

void AdminCapture::remove_stop_bar() {
    if (!stop_bar_) return;
    // The bar's own button can lead here, so it is freed later and not in the middle of its
    // signal. The pointer is cleared at once, which makes a second call do nothing and the next
    // show build a new bar.
    stop_bar_->queue_free();
    stop_bar_ = nullptr;
}

void AdminCapture::exit_tree() { disable("app_exit"); }

std::string AdminCapture::report_text() const {
    if (!permitted() || !last_report.is_object() || last_report.empty()) return "Aucune mesure dans cette ouverture du jeu.";
    std::string text;
    const Record segments = records::get_record(last_report, "segments");
    for (const auto& [key, stats] : segments.items()) {
        if (!text.empty()) text += "\n\n";
        text += key + "\nFPS : " + two_decimals(stats.value("effective_fps", Record())) +
                " · frame moyenne : " + two_decimals(stats.value("mean_ms", Record())) +
                " ms · p95 : " + two_decimals(stats.value("p95_ms_upper", Record())) +
                " ms · p99 : " + two_decimals(stats.value("p99_ms_upper", Record())) + " ms";
    }
    // Starts as no number, so the first usable sample is taken whatever its size; samples of 820
    // and 910 give "910.00", and no usable sample gives "indisponible".
    Record most;
    for (const Record& sample : records::get_list(last_report, "render_samples")) {
        const Record counters = records::get_record(sample, "counters");
        if (!records::get_bool(counters, "available")) continue;
        const auto calls = records::as_number(counters.value("global_draw_calls", Record()));
        if (calls && (!records::as_number(most) || *calls > *records::as_number(most))) most = *calls;
    }
    if (!text.empty()) text += "\n\n";
    text += "Draw calls globaux : maximum des échantillons 1 Hz = " + two_decimals(most);
    text += "\n\nTemps GPU non mesuré. Les chiffres sont les intervalles entre les appels d’image du moteur, travail "
            "du processeur, attente du GPU et cadence d’affichage compris.\nJSON local : " + last_path;
    return text;
}

}  // namespace velkstra::game
