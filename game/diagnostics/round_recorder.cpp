/*
 * Keeps the overlay and the native recorder plugin in step with the observed scene. Commands go to
 * the plugin, and poll reads its answer back into the state that the rest of the class decides on,
 * so most commands are followed by a poll. Each frame, process polls when due, forwards game
 * sound, stops a recording whose round is lost or whose tail has run out, and then redraws. setup
 * has to come first, since it binds the scene and the plugin.
 */
#include "game/diagnostics/round_recorder.hpp"

#include <cstdio>
#include <cstring>

#include "engine/audio/audio_capture.hpp"
#include "engine/audio/audio_server.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/os/native_recorder.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "game/diagnostics/backend_probe.hpp"
#include "game/diagnostics/observed_scene.hpp"

namespace velkstra::game {
namespace {

// Any other text counts as a malformed answer in poll, including the empty string it uses for an
// answer that is not an object.
bool known_state(const std::string& s) {
    return s == "idle" || s == "requesting" || s == "recording" || s == "paused" || s == "finalizing" || s == "error";
}

}  // namespace

RoundRecorder::RoundRecorder() : CanvasLayer("RoundRecorder", 8) {}

RoundRecorder::~RoundRecorder() { remove_audio(); }

// scene_ is a raw pointer that does not own the scene, so the node is looked up again by id each
// time. Methods test this before they dereference scene_ after setup.
bool RoundRecorder::live() const { return scene_ && Object::from_id(scene_node_) != nullptr; }

// The rate sizes the capture and is also reported to the plugin with each push; 48000 stands in
// when there is no tree or audio service.
int RoundRecorder::mix_rate() const {
    if (tree())
        if (auto* audio = tree()->find_service<AudioServer>()) return audio->mixer().sample_rate();
    return 48000;
}

void RoundRecorder::setup(ObservedScene& scene, std::shared_ptr<NativeRecorder> backend) {
    scene_ = &scene;
    scene_node_ = scene.observed_node() ? scene.observed_node()->instance_id() : ObjectId{};
    plugin_ = backend ? std::move(backend) : native_recorder();
    supported = backend_probe::supports_capture(plugin_.get());
    game_only = supported && backend_probe::game_only(plugin_.get());

    auto button = std::make_unique<Button>("RecordButton", "● REC");
    button->set_anchors(1.0f, 0.0f, 1.0f, 0.0f);
    button->set_offsets(-196.0f, 96.0f, -16.0f, 144.0f);
    button->pressed.connect(this, [this] { toggle_recording(); });
    record_button_ = add(std::move(button));
    auto status = std::make_unique<Label>("RecordStatus");
    status->set_anchors(1.0f, 0.0f, 1.0f, 0.0f);
    status->set_offsets(-196.0f, 148.0f, -16.0f, 172.0f);
    status_ = add(std::move(status));
    auto notice = std::make_unique<PanelContainer>("RecordNotice");
    notice->set_anchors(0.5f, 1.0f, 0.5f, 1.0f);
    notice->set_offsets(-260.0f, -150.0f, 260.0f, -40.0f);
    if (auto style = scene.observed_panel_style(Color(0.125f, 0.16f, 0.21f, 0.92f))) notice->set_style(style);
    auto column = std::make_unique<VBoxContainer>("NoticeColumn");
    notice_label_ = column->add(std::make_unique<Label>("NoticeText"));
    auto row = std::make_unique<HBoxContainer>("NoticeButtons");
    view_button_ = row->add(std::make_unique<Button>("NoticeView", "VOIR"));
    share_button_ = row->add(std::make_unique<Button>("NoticeShare", "PARTAGER"));
    view_button_->pressed.connect(this, [this] {
        if (plugin_ && supported) plugin_->openLast();
    });
    share_button_->pressed.connect(this, [this] {
        if (plugin_ && supported) plugin_->shareLast();
    });
    column->add(std::move(row));
    notice->add(std::move(column));
    notice_ = add(std::move(notice));
    notice_->hide();
    if (Control* pause_root = scene.observed_pause_root()) {
        auto badge = std::make_unique<Label>("RecordPauseBadge");
        // The badge belongs to the scene's pause root, not to this layer, so only its id is kept
        // and redraw looks it up each time.
        pause_badge_ = pause_root->add(std::move(badge))->instance_id();
    }
    if (supported) {
        // A video saved before this scene was built raises no notice.
        seeding_ = true;
        poll();
        seeding_ = false;
        // If the first answer was malformed, last_state was not replaced and the default keeps the
        // current count.
        saved_sequence_ = records::get_int(last_state, "saved_sequence", saved_sequence_);
    }
    set_process(true);
    redraw();
}

// Takes over one answer from the plugin. A malformed one leaves state and last_state as they were
// and only raises the count; a good one resets it, so four bad answers, a good one and four more
// bad ones do not disable the recorder.
void RoundRecorder::poll() {
    if (!supported || !plugin_) return;
    idle_poll_ = IDLE_POLL_SECONDS;
    const auto answer = records::parse_json(plugin_->getState(), 1u << 16);
    // An object without a "state" key reads as "idle", while a missing or non-object answer
    // becomes "" and is rejected below.
    const std::string s = answer && answer->is_object() ? records::get_text(*answer, "state", "idle") : "";
    if (!answer || !answer->is_object() || !known_state(s)) {
        // Once supported is off, commands return at their first check. The "error" state also
        // makes the next pump_audio remove the capture.
        if (++invalid_count_ >= INVALID_LIMIT) {
            plugin_->stopRecording();
            requesting = false;
            supported = false;
            state = "error";
            show_notice("Vidéo indisponible · la partie continue", false);
        }
        return;
    }
    invalid_count_ = 0;
    last_state = *answer;
    state = s;
    // The old value must be read before it is overwritten, as only the change from pending to not
    // pending raises the countdown. stop_now clears requesting before it polls, so its own poll
    // does not take this path.
    const bool was_pending = requesting;
    requesting = state == "requesting";
    if (was_pending && !requesting && live() && scene_->observed_countdown().value_or(0.0) > 0.0 &&
        !scene_->observed_network_in_match())
        scene_->raise_countdown(TRUCK_LEAD_SECONDS);
    if (state == "error") {
        const std::string error = records::get_text(last_state, "error", "Enregistrement indisponible");
        // The plugin may repeat the same error on each poll; comparing the text shows it once.
        // begin_round and toggle_recording clear last_error_, so the same message can appear again
        // after them.
        if (error != last_error_) {
            last_error_ = error;
            show_notice(error, false);
        }
    }
    const std::int64_t saved = records::get_int(last_state, "saved_sequence", saved_sequence_);
    // Only a rise counts, and a jump from 3 to 5 between two polls gives a single notice.
    if (saved > saved_sequence_) {
        saved_sequence_ = saved;
        if (!seeding_) show_notice("Vidéo enregistrée dans la galerie", true);
    }
}

// The order matters: stop_now polls and may set an error or raise a notice, which the lines after
// it clear. Forgetting round_seen_ keeps process from taking the new round number for a lost
// round.
void RoundRecorder::begin_round() {
    if (supported && active_state()) stop_now();
    tail_end_ms_ = 0;
    last_error_.clear();
    round_seen_.reset();
    hide_notice();
}

// process calls this on each frame while the phase is "finished" and a recording is active, so the
// deadline is set only while it is 0; otherwise it would keep moving away. Ending at 10000 ms sets
// 12000 ms. A paused recording is resumed first so that the tail is filmed, and a start still
// pending is dropped.
void RoundRecorder::finish_round() {
    if (!supported) return;
    poll();
    if (state == "paused") {
        plugin_->setPaused(false);
        poll();
    }
    if (state == "recording" && tail_end_ms_ == 0)
        tail_end_ms_ = clock::monotonic_msec() + static_cast<std::uint64_t>(TAIL_SECONDS * 1000.0);
    if (requesting) stop_now();
}

bool RoundRecorder::blocks_countdown() const {
    return supported && requesting && live() && scene_->observed_countdown().value_or(0.0) > 0.0 &&
           !scene_->observed_network_in_match();
}

void RoundRecorder::toggle_recording() {
    if (!supported) return;
    // Polling first makes the press act on the plugin's current state, not on one up to a quarter
    // of a second old.
    poll();
    if (active_state()) {
        stop_now();
        return;
    }
    if (state == "finalizing" || !live()) return;
    if (scene_->observed_phase().value_or("") == "finished" || scene_->observed_menu_open().value_or(false)) return;
    // Set before the start so that a malformed answer to the poll below still leaves the request
    // pending; a good answer replaces it.
    requesting = true;
    start_ms_ = clock::monotonic_msec();
    last_error_.clear();
    // The capture is in place and the rate is announced before the recording starts.
    if (game_only) {
        start_audio();
        plugin_->configureGameAudio(mix_rate());
    }
    char name[32];
    // Round 3 gives "manche_03"; an unknown round counts as 1.
    std::snprintf(name, sizeof name, "manche_%02d", scene_->observed_round_number().value_or(1));
    plugin_->startRecording(name);
    poll();
}

// Clearing the tail deadline keeps process from stopping again for the same round end.
void RoundRecorder::stop_now() {
    if (!supported) return;
    tail_end_ms_ = 0;
    requesting = false;
    plugin_->stopRecording();
    poll();
}

void RoundRecorder::pause_changed(bool paused) {
    if (!supported) return;
    poll();
    // A request that is still pending cannot be paused, so it is cancelled.
    if (paused && requesting) {
        stop_now();
        return;
    }
    if (state == "recording" || state == "paused") {
        plugin_->setPaused(paused);
        poll();
    }
}

bool RoundRecorder::app_focus_lost() {
    if (requesting) return false;
    // Without a supported plugin this does nothing, yet true is still returned, so the scene is
    // told to pause either way.
    stop_now();
    return true;
}

void RoundRecorder::process(double delta) {
    if (!live()) return;
    idle_poll_ -= delta;
    // At rest the plugin is asked every 0.25 s, otherwise on each frame. A malformed answer also
    // switches to each frame, so the limit of five is reached or the count is reset within a few
    // frames.
    if (supported && (state != "idle" || requesting || invalid_count_ > 0 || idle_poll_ <= 0.0)) poll();
    if (game_only) pump_audio();
    const std::string phase = scene_->observed_phase().value_or("");
    const std::optional<int> round = scene_->observed_round_number();
    if (supported && active_state()) {
        // The round is lost when the session is over, the phase is not one of the three expected,
        // or the number differs from the previous frame's, such as 3 after 2. An unknown number on
        // either side is not a change.
        const bool lost = !scene_->observed_session_started().value_or(false) ||
                          (round_seen_ && round && *round != *round_seen_) ||
                          (phase != "countdown" && phase != "racing" && phase != "finished");
        if (lost) {
            stop_now();
            show_notice("Enregistrement arrêté · sauvegarde en cours", false);
        } else if (scene_->observed_menu_open().value_or(false) && !scene_->observed_pause_visible() && !requesting) {
            // An open menu without the pause screen ends the recording with no notice of its own.
            stop_now();
        }
    }
    round_seen_ = round;
    phase_seen_ = phase;
    const std::uint64_t now = clock::monotonic_msec();
    // Measured from the button press in toggle_recording. The notice comes after stop_now so that
    // it replaces one raised by the poll inside.
    if (supported && requesting && now - start_ms_ > PERMISSION_TIMEOUT_MS) {
        stop_now();
        show_notice(game_only ? "Démarrage expiré · réappuie sur REC" : "Autorisation expirée · réappuie sur REC", false);
    }
    // The deadline set here lies 2 s ahead of the clock, so the check on the next line does not
    // fire in the same frame.
    if (supported && phase == "finished" && active_state()) finish_round();
    if (supported && tail_end_ms_ != 0 && now >= tail_end_ms_) stop_now();
    redraw();
}

void RoundRecorder::redraw() {
    if (auto* badge = dynamic_cast<Label*>(Object::from_id(pause_badge_)))
        badge->set_text(state == "paused" ? "● REC EN PAUSE" : (state == "finalizing" ? "Sauvegarde de la vidéo…" : ""));
    const bool playing = live() && scene_->observed_session_started().value_or(false) &&
                         !scene_->observed_menu_open().value_or(false) && scene_->observed_phase().value_or("") != "finished";
    const bool shown = supported && playing;
    if (record_button_) {
        record_button_->set_visible(shown);
        record_button_->set_disabled(state == "finalizing");
        record_button_->set_text(button_text());
    }
    if (status_) {
        status_->set_visible(shown);
        status_->set_text(status_text());
    }
    if (notice_ && notice_->is_visible()) {
        const std::uint64_t now = clock::monotonic_msec();
        if (now - notice_shown_ms_ >= NOTICE_MS) hide_notice();
        const bool finished = live() && scene_->observed_phase().value_or("") == "finished";
        // Once the round is over the notice moves to the top edge, clear of the results.
        if (finished) notice_->set_offsets(-260.0f, 16.0f, 260.0f, 126.0f);
        else notice_->set_offsets(-260.0f, -150.0f, 260.0f, -40.0f);
        // The anchors follow the offsets from the same edge: 16 to 126 below the top, or 150 to 40
        // above the bottom, 110 high in both cases.
        notice_->set_anchors(0.5f, finished ? 0.0f : 1.0f, 0.5f, finished ? 0.0f : 1.0f);
        const bool racing_on = playing && scene_->observed_phase().value_or("") != "countdown";
        // Buttons hidden here stay hidden for the rest of this notice, because only show_notice
        // makes them visible again.
        if (racing_on) {
            view_button_->hide();
            share_button_->hide();
        }
    }
}

std::string RoundRecorder::button_text() const {
    if (state == "recording") return "■ STOP";
    if (requesting) return "ANNULER";
    if (state == "finalizing") return "…";
    return "● REC";
}

std::string RoundRecorder::status_text() const {
    if (state == "recording") {
        // A negative count is shown as 0. Minutes do not roll over into hours: 75 gives "01:15"
        // and 3725 gives "62:05".
        const std::int64_t seconds = std::max<std::int64_t>(0, records::get_int(last_state, "seconds"));
        char text[32];
        std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(seconds / 60), static_cast<long long>(seconds % 60));
        std::string out = text;
        if (!records::get_bool(last_state, "audio", true)) out += " · sans son";
        return out;
    }
    if (requesting) return game_only ? "Démarrage…" : "Autorisation…";
    return "";
}

bool RoundRecorder::overlay_visible() const { return record_button_ && record_button_->is_visible(); }

std::string RoundRecorder::notice_text() const { return notice_label_ ? notice_label_->text() : ""; }

bool RoundRecorder::notice_visible() const { return notice_ && notice_->is_visible(); }

// There is one notice at a time: a new one replaces the text and restarts the 8 s.
void RoundRecorder::show_notice(const std::string& text, bool buttons) {
    if (!notice_) return;
    notice_label_->set_text(text);
    view_button_->set_visible(buttons);
    share_button_->set_visible(buttons);
    notice_->show();
    notice_shown_ms_ = clock::monotonic_msec();
}

void RoundRecorder::hide_notice() {
    if (notice_) notice_->hide();
}

void RoundRecorder::start_audio() {
    // Drops an earlier capture first, so a second start does not leave two on the mixer.
    remove_audio();
    if (!tree()) return;
    if (auto* audio = tree()->find_service<AudioServer>()) {
        capture_bus_ = 0;
        // Asks for half a second of sound, 24000 frames at 48000.
        capture_ = audio->mixer().add_capture(capture_bus_, mix_rate() / 2);
    }
}

void RoundRecorder::remove_audio() {
    if (!capture_) return;
    if (tree())
        if (auto* audio = tree()->find_service<AudioServer>()) audio->mixer().remove_capture(capture_bus_, capture_);
    capture_.reset();
}

// Runs once per frame and moves what the mixer has captured to the plugin. It goes on while
// paused, since unread sound would pile up and lost frames end the recording. In any state outside
// the three below the capture is removed.
void RoundRecorder::pump_audio() {
    if (!capture_) return;
    if (state != "requesting" && state != "recording" && state != "paused") {
        remove_audio();
        return;
    }
    if (state == "requesting") {
        // Sound heard while the start is pending is thrown away, so it does not end up at the head
        // of the video.
        capture_->clear();
        return;
    }
    if (capture_->discarded_frames() > 0) {
        // Lost frames would leave a gap in the sound track. No poll is needed here, as process
        // polls on each frame while state is not "idle".
        plugin_->stopRecording();
        remove_audio();
        show_notice("Vidéo arrêtée pour préserver la fluidité", false);
        return;
    }
    const int frames = capture_->frames_available();
    if (frames <= 0) return;
    const std::vector<float> samples = capture_->read(frames);
    // Interleaved little-endian 32-bit floats, left then right (the platforms are little-endian).
    std::string bytes(samples.size() * sizeof(float), '\0');
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    plugin_->pushGameAudio(bytes, mix_rate());
}

void RoundRecorder::exit_tree() {
    // Calls the plugin directly, since stop_now would poll and could raise a notice or the
    // countdown while the layer is leaving.
    if (supported && plugin_) plugin_->stopRecording();
    remove_audio();
}

}  // namespace velkstra::game
