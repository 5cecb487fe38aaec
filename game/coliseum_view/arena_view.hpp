// ArenaView: the player-facing half of a rendered Coliseum round — the local player's controls
// (keys by position, pads hit-tested when a finger or the mouse goes down, the boost and shield
// double taps), pause with focus loss and the system Back, the chase and menu cameras, the
// floating labels, the spectator, and the two records the round hands to the ledger writer:
// `ColiseumResult` for a played round and `ColiseumExitResult` for a round left undecided.
//
// Ledger rules: a decided solo round is committed once under its match id (a saved report is
// kept and returned again; an unsaved one is tried again at the next call); an eliminated
// player's report before the decision is a preview; leaving an undecided round after its start
// commits the exit result (abandoned while the car is alive); leaving in the countdown commits
// nothing. Weekly attempts are never committed here.
//
// Touch ids are finger indexes, −2 for the left mouse button; a finger the joystick owns never
// presses a pad.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/node.hpp"
#include "engine/core/record.hpp"
#include "engine/input/input_event.hpp"
#include "engine/math/vector3.hpp"
#include "engine/math/color.hpp"
#include "game/coliseum_view/shield_input.hpp"
#include "game/match/slot_input.hpp"
#include "game/coliseum_view/results_panel.hpp"
#include "game/touch/steering_scene.hpp"
#include "game/touch/boost_taps.hpp"

namespace velkstra::game {

namespace coliseum_launch {
class WeeklyService;
}

class ArenaDress;
class ArenaMatch;
class ColiseumAudio;
class ColiseumHud;
class DestructionEffects;
class DrivePad;

class ArenaView : public Node, public SteeringScene {
public:
    static constexpr double MENU_TURN = 0.025;
    static constexpr double LABEL_PERIOD = 0.1;
    static inline const Color PLAYER_LABEL = Color::hex("#F6C945");
    // Metres per text pixel of the floating car names (a rival's shrinks to the followed car's height).
    static constexpr float LABEL_PIXEL_SIZE = 0.014f;
    // Set on the root by a weekly round's continue: the weekly page starts a new attempt.

    explicit ArenaView(ArenaMatch& scene);
    ~ArenaView() override;

    ArenaMatch* scene = nullptr;
    ColiseumHud* hud = nullptr;
    ColiseumAudio* audio = nullptr;
    /// The round's music and sounds play (off in headless runs and the tests).
    bool audible = true;
    /// Where the mode audio reads the saved mix ("audio.cfg" of the user data; tests set theirs).
    std::filesystem::path audio_settings;
    /// The monotonic clock of the tap detectors (seconds); tests install their own.
    std::function<double()> now;
    /// How a round launched from the menus leaves for them (coliseum_launch::back by default).
    std::function<void(const std::string& target)> leave;
    /// In a friends room: the pause is the player's own (the shared round never stops), asked
    /// of the room with the wanted state, and quitting goes back to the room. Unset, the round
    /// pauses and leaves as a solo round does.
    std::function<void(bool paused)> room_pause;
    std::function<void()> room_leave;
    bool personal_pause = false;
    /// A room's series, which the arena does not hold (its own series is one round there):
    /// this round's number and the series' rounds, 0 outside a room.
    int room_round = 0;
    int room_rounds = 0;
    /// The round's looks: its camera and effects (under the match, made with the view).
    ArenaDress& dress() const { return *dress_; }
    /// The burst layer of the current round, under the arena (null before a round).
    DestructionEffects* bursts() const { return bursts_; }
    /// Whether the pause panel's resume has something to end.
    bool paused_now() const;

    // --- local input state ---
    std::map<int, Vector2> touches;
    std::map<int, std::string> touch_pads;  // the pad each finger went down on
    bool mouse_down = false;
    Vector2 mouse_position;
    std::string mouse_pad;
    std::map<std::string, DrivePad*> pads;
    BoostInput boost_taps;
    ShieldInput shield_taps;

    // --- round memory ---
    Record result_preview = Record::object();
    bool elimination_handled = false;
    int commits = 0;  // ledger writes made by this view (tests read it)
    /// The results panel of a weekly attempt, redrawn when the weekly service's report changes.
    std::optional<ColiseumResultsView> weekly_result_view;
    int weekly_redraws = 0;  // tests read it

    // --- operations ---
    // The local pilot's input (boost and shield taps as request counts); idle while paused or in
    // the menu.
    SlotInput local_input() const;
    // A source of local_input() for the seat this view drives (nothing once the view is gone).
    std::unique_ptr<InputSource> make_input_source();
    bool held(const std::string& key) const;
    void clear_inputs();
    void handle_input(InputEvent& event);
    bool input_allowed() const;
    void toggle_pause();
    void return_menu();
    void continue_series();
    /// Redraws the weekly results panel's XP column from the service's report, when it has one.
    void update_weekly_report();
    /// The weekly service's report for this attempt's ticket (with `after`), or null.
    Record weekly_report() const;
    Record personal_result();
    Record colosseum_result() const;
    Record exit_result() const;
    void record_statistics_exit();
    // Each car's floating name and health (its "CarLabel"), added once per car.
    void add_labels();
    void refresh_labels();
    void next_spectator();
    void focus_lost();
    void back_request();
    /// The camera for this frame (menu orbit or chase); `reset` takes the wanted pose at once.
    void update_camera(double delta);
    void reset_camera() { camera_reset_ = true; }

    // --- SteeringScene ---
    bool menu_open() const override;
    double countdown() const override;
    MatchPhase phase() const override;
    DrivePad* pad(std::string_view kind) const override;
    void clear_pointers() override;

protected:
    void enter_tree() override;
    void exit_tree() override;
    void process(double delta) override;

private:
    void round_started();
    void round_finished();
    std::string pad_at(Vector2 point, int pointer) const;
    bool key_held(const std::string& key) const;
    Record career(bool complete) const;

    // Bursts a car the round tells is out.
    void burst(int slot);
    // Raises, holds and lowers each car's shield look as its shield stands.
    void place_shields(double delta);

    ArenaDress* dress_ = nullptr;
    DestructionEffects* bursts_ = nullptr;
    coliseum_launch::WeeklyService* weekly_service_ = nullptr;
    std::uint64_t weekly_connection_ = 0;
    bool camera_reset_ = true;
    double camera_heading_ = 0.0;
    double menu_angle_ = 0.0;
    double label_wait_ = 0.0;
    double clock_ = 0.0;
};

}  // namespace velkstra::game
