// GameAudio: the sound of the main scene and its menus, one node named "GameAudio".
//
// It owns three buses ("QZ Music", "QZ Effects", "QZ UI") at the player's levels, a hard limiter
// (-1 dB) on the master bus added once per process, a pool of 12 voices for one-shot cues shared
// by priority (a cue steals only from a strictly lower priority; per-group cooldowns and instance
// limits), eight loop players that follow the local car, the truck, the surface and the deck
// hold, two music slots that cross-fade, a shuffled race playlist (no track twice in a row),
// music ducking, and the audio phase of the game (menu, pause, waiting, countdown, racing,
// results) whose changes start cues and music. Every button of the interface gets a press cue.
//
// It follows the match only through the AudioFrame the match fills (`follow`), so it never reads
// the round. Time is its own `clock`, advanced only by `step`: it stands still in the background,
// and tests drive it with their own deltas. Invariants: nothing is created per cue (12 + 8 + 2
// players made once); a voice counts as busy for its row's duration divided by its pitch factor
// and is stopped then; every played id is a catalogue row.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/audio_stream.hpp"
#include "game/audio/audio_catalog.hpp"
#include "game/audio/audio_frame.hpp"
#include "game/audio/audio_settings.hpp"
#include "game/audio/impact_audio.hpp"

namespace velkstra {
class AudioStreamPlayer;
class BaseButton;
}  // namespace velkstra

namespace velkstra::game {

class GameAudio : public ImpactAudio {
public:
    static constexpr int VOICES = 12;
    static constexpr int LOOPS = 8;
    static constexpr float LIMITER_CEILING_DB = -1.0f;
    static constexpr const char* LIMITER_MARK = "velkstra_limiter";
    static constexpr const char* MUSIC_BUS = "QZ Music";
    static constexpr const char* EFFECTS_BUS = "QZ Effects";
    static constexpr const char* UI_BUS = "QZ UI";
    static constexpr int DUCKING_PRIORITY = 87;
    static constexpr std::size_t ANNOUNCED_KEEP = 50;
    static constexpr double SILENT_DB = -80.0;
    static constexpr const char* WIRED_MARK = "qz_audio_wired";

    enum Loop { IDLE, ENGINE, TRUCK_IDLE, TRUCK_ENGINE, ROAD, SKID, AMBIENCE, HOLD_CLOCK };
    static constexpr std::array<const char*, LOOPS> LOOP_KEYS = {"idle", "engine", "truck_idle", "truck_engine",
                                                                 "road", "skid", "ambience", "hold_clock"};

    struct Voice {
        AudioStreamPlayer* player = nullptr;
        double remaining = 0.0;
        int priority = 0;
        std::string group;
        std::string cue;
    };
    struct LoopPlayer {
        AudioStreamPlayer* player = nullptr;
        std::string cue;
    };
    struct MusicSlot {
        AudioStreamPlayer* player = nullptr;
        std::string id;
        double weight = 0.0;
        double target = 0.0;
    };

    GameAudio();
    ~GameAudio() override;

    // --- set by the owner before entering the tree ---
    /// The frame the match fills; without it the mixer waits.
    std::function<AudioFrame()> follow;
    /// Reads the stream of a row (the catalogue file by default; tests hand their own).
    std::function<AudioStreamRef(const SoundAsset&)> load_stream;
    /// Where the mix is kept; empty: read and write nothing.
    std::filesystem::path settings_path;
    /// Open the sound device at start (the windowed game and headless captures).
    bool open_device = false;
    /// Shows the loaded mix on the settings page.
    std::function<void(double music, double effects, bool muted)> show_preferences;
    /// The press cue of a button ("" for none); by default by the button's name.
    std::function<std::string(const BaseButton&)> button_cue;

    // --- called by others ---
    void set_preferences(double music_level, double effects_level, bool silent, bool save = true);
    void network_changed(const AudioSessionFacts& session);
    void receive_network_audio(const Record& events, std::int64_t epoch, bool baseline);
    bool play_sound(std::string_view id, double extra_db = 0.0) override;
    bool play_variant(std::string_view prefix, int count, double extra_db = 0.0);
    void select_music(const std::string& id, double fade = 0.4);
    void music_finished(int slot);
    std::string next_race_music();
    void play_next_race_music(double fade = 0.35);
    void set_background(bool background);
    /// One frame of the mixer on the given facts (`process` calls it with `follow()`).
    void step(double delta, const AudioFrame& frame);
    /// Wires a press cue to every button under `root` not yet wired.
    void wire_buttons(Node& root);
    void stop_cues();
    void stop_driving();
    void fade_driving();
    void reset_round_audio();
    std::string current_phase(const AudioFrame& frame) const;
    static std::string default_button_cue(const BaseButton& button);

    // --- state (read by tests and the bench) ---
    const std::string& phase() const { return phase_; }
    const AudioMix& mix() const { return mix_; }
    const std::array<Voice, VOICES>& voices() const { return voices_; }
    const std::array<LoopPlayer, LOOPS>& loops() const { return loops_; }
    const std::array<MusicSlot, 2>& music_slots() const { return music_; }
    int active_music() const { return active_music_; }
    const std::string& music_id() const { return music_id_; }
    double duck() const { return duck_; }
    double duck_until() const { return duck_until_; }
    double cooldown_of(std::string_view group) const;
    const std::deque<std::string>& announced_results() const { return announced_; }
    int round_serial() const { return round_serial_; }
    std::vector<std::string> race_music_bag;
    std::string last_race_music;
    double result_delay = -1.0;
    bool resume_audio_pending = false;
    std::int64_t received_audio_epoch = -1;
    std::int64_t received_audio_seq = -1;
    /// Every accepted cue in order, for tests and diagnostics (the last 64).
    std::deque<std::string> played;

protected:
    void ready() override;
    void process(double delta) override;
    void exit_tree() override;

private:
    AudioStreamRef stream_for(std::string_view id);
    void apply_mix();
    void enter_phase(const std::string& next, const AudioFrame& frame);
    void loop_sound(Loop slot, const std::string& id, double gain, double pitch, double delta);
    void drive_audio(const AudioFrame& frame, double delta);
    void score_audio(const AudioFrame& frame);
    void hold_clock_audio(const AudioFrame& frame, double delta);
    void update_duck(double delta);
    void update_music(double delta);
    std::string round_key(const AudioFrame& frame) const;
    void set_all_paused(bool paused);

    std::array<Voice, VOICES> voices_{};
    std::array<LoopPlayer, LOOPS> loops_{};
    std::array<MusicSlot, 2> music_{};
    int active_music_ = 0;
    std::string music_id_;
    double music_fade_ = 0.4;
    std::map<std::string, AudioStreamRef, std::less<>> streams_;
    std::map<std::string, double, std::less<>> cooldowns_;
    double duck_until_ = 0.0;
    double duck_ = 0.0;
    std::string phase_;
    bool startup_music_used_ = false;
    bool background_ = false;
    bool set_up_ = false;
    AudioMix mix_;
    // Round memory.
    std::uint64_t last_car_ = 0;
    int last_round_ = 0;
    double last_time_ = 0.0;
    int last_count_ = -1;
    double last_hold_ = 0.0;
    bool rival_active_ = false;
    std::string last_stage_;
    bool was_on_trailer_ = false;
    bool was_grounded_ = false;
    bool time_warned_ = false;
    int round_serial_ = 0;
    std::deque<std::string> announced_;
    double last_hold_max_ = 0.0;
    // Session memory.
    std::map<std::string, std::pair<bool, bool>> net_roster_;
    // The running fade-out of the loop players, if any.
    Handle<Node> driving_fade_;
    double wire_wait_ = 0.0;
    const Node* wired_root_ = nullptr;
    std::uint64_t wired_structure_ = 0;
    AudioFrame last_frame_;
};

}  // namespace velkstra::game
