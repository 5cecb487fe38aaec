// RoundRecorder: the small overlay ("● REC" and a clock, a UI layer at layer 8) with which the
// player films a round through the native recorder plugin, which does the recording, asks for
// the permission and saves the video. The recorder mirrors the plugin's state by polling its
// getState answer, a RecorderState: {"state": "idle"|"requesting"|"recording"|"paused"|
// "finalizing"|"error", "seconds": whole seconds recorded, "audio": the video has sound,
// "saved_sequence": rises by one per saved video, "error": a player-facing message}.
//
// The scene (King main scene, Fugitif match) creates it after its game UI and tells it when rounds
// begin and end, when the game pauses and when the player leaves. A start held for permission
// holds the scene's countdown (outside network matches) and lets it resume from at least 3 s; a
// round's end lets the recording run 2 s more; five malformed answers in a row disable it. With no
// plugin, or one lacking a required operation, nothing shows and every call does nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/record.hpp"
#include "engine/ui/canvas_layer.hpp"

namespace velkstra {
class AudioCapture;
class Button;
class Control;
class Label;
class NativeRecorder;
class PanelContainer;
}  // namespace velkstra

namespace velkstra::game {

class ObservedScene;

class RoundRecorder : public CanvasLayer {
public:
    static constexpr double TAIL_SECONDS = 2.0;
    static constexpr std::uint64_t PERMISSION_TIMEOUT_MS = 45000;
    static constexpr std::uint64_t NOTICE_MS = 8000;
    static constexpr double IDLE_POLL_SECONDS = 0.25;
    static constexpr int INVALID_LIMIT = 5;
    static constexpr double TRUCK_LEAD_SECONDS = 3.0;

    RoundRecorder();
    ~RoundRecorder() override;

    // Binds to the scene and to `backend` (the platform's plugin when null), probes it and builds
    // the overlay; when supported, polls once and takes the plugin's saved count as already seen.
    void setup(ObservedScene& scene, std::shared_ptr<NativeRecorder> backend = nullptr);
    void begin_round();
    void finish_round();
    // True while a start is pending, the countdown runs and the scene is not in a network match.
    bool blocks_countdown() const;
    void toggle_recording();
    void stop_now();
    void leave_match() { stop_now(); }
    void pause_changed(bool paused);
    // The application lost the focus or was paused: true when the scene should pause now. While a
    // permission is pending (the system's dialog has the focus) nothing happens and false comes
    // back; otherwise the recording is stopped.
    bool app_focus_lost();

    bool supported = false;
    bool game_only = false;
    bool requesting = false;
    std::string state = "idle";
    Record last_state = Record::object();

    // Read by tests and the scenes.
    std::string notice_text() const;
    bool notice_visible() const;
    std::string button_text() const;
    std::string status_text() const;
    bool overlay_visible() const;
    bool tail_pending() const { return tail_end_ms_ != 0; }

protected:
    void process(double delta) override;
    void exit_tree() override;

private:
    void poll();
    bool live() const;
    bool active_state() const { return state == "recording" || state == "paused" || requesting; }
    void show_notice(const std::string& text, bool buttons);
    void hide_notice();
    void start_audio();
    void remove_audio();
    void pump_audio();
    void redraw();
    int mix_rate() const;

    ObjectId scene_node_;
    ObservedScene* scene_ = nullptr;
    std::shared_ptr<NativeRecorder> plugin_;
    std::uint64_t start_ms_ = 0;
    std::uint64_t tail_end_ms_ = 0;
    std::int64_t saved_sequence_ = 0;
    std::string last_error_;
    int invalid_count_ = 0;
    bool seeding_ = false;
    std::optional<int> round_seen_;
    std::string phase_seen_;
    double idle_poll_ = 0.0;
    std::uint64_t notice_shown_ms_ = 0;
    std::shared_ptr<AudioCapture> capture_;
    int capture_bus_ = 0;

    Button* record_button_ = nullptr;
    Label* status_ = nullptr;
    PanelContainer* notice_ = nullptr;
    Label* notice_label_ = nullptr;
    Button* view_button_ = nullptr;
    Button* share_button_ = nullptr;
    ObjectId pause_badge_;
};

}  // namespace velkstra::game
