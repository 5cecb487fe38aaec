// FugitifHud: the in-round overlay of a Fugitif match, a canvas layer over the 3D view. It shows
// the clock, the local truck's distance, speed, defence energy and count, the special boost's
// status, the capture progress, the opponent's card in a duel, the start signal, the notice line
// and the defence feedback; it owns the four drive pads and the steering joystick, turns them and
// the keys into the local truck's command (`controls`), turns pedal double taps into defence
// requests (gas: the boost, brake: the brake defence), toggles the pause, and when a local round
// ends announces it (RoundEndTransition) and shows the results screen in place of the race picture.
//
// Words are chosen when written: English when the locale begins with "en", else French; texts
// written once at build time (boost caption, clock subtitle, round line) keep that moment's choice.
// Pads are chosen at touch-down only; touches made while paused, counting down, waiting or
// finished are forgotten. Touch ids are finger indexes, −2 for the left mouse button.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/record.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "game/fugitif/truck_rig.hpp"
#include "game/match/slot_input.hpp"
#include "game/touch/steering_scene.hpp"
#include "game/touch/pedal_taps.hpp"

namespace velkstra {
class Button;
class Control;
class Label;
class Panel;
class ProgressBar;
struct InputEvent;
}  // namespace velkstra

namespace velkstra::game {

class BoostHud;
class DrivePad;
class FugitifMatch;
class FugitifResults;
class RearViews;
class RoundEndTransition;
class SoloSeries;
class SteeringJoystick;

class FugitifHud : public CanvasLayer, public SteeringScene {
public:
    static constexpr double FEEDBACK_SECONDS = 1.2;
    static constexpr int MOUSE = -2;
    // Pedal keys tap under ids below this one (one per key), apart from fingers and the mouse.
    static constexpr int KEY_TAP = -1000;

    FugitifHud();
    ~FugitifHud() override;

    // --- set before entering the tree ---
    FugitifMatch* scene = nullptr;
    // The series the round belongs to (for the round line and the results); may be null.
    const SoloSeries* series = nullptr;
    // A room's series, which no SoloSeries holds: its rounds (0 outside a room); the match's
    // `round_number` is this round's.
    int room_rounds = 0;
    // The round-end announcement's id when the round has its own (an online round); empty, the
    // result's.
    std::string round_end_id;
    // The monotonic clock in seconds (the pedal double taps); the system clock when unset.
    std::function<double()> clock;
    // In a friends room: the pause button asks the room (a personal pause). Unset, the match's
    // own pause.
    std::function<void()> pause_hook;
    // A defence tap counts a request in the HUD's input (input()), for whatever reads it as the
    // truck's source (the match, a room's seat).
    std::int64_t brake_defense_taps = 0;
    std::int64_t boost_defense_taps = 0;
    // Off for runs that must leave per-user files alone (tests): the joystick keeps its defaults.
    bool uses_pilot_file = true;

    Control* root = nullptr;
    std::map<std::string, DrivePad*> pads;
    std::map<int, std::string> touches;
    bool mouse_down = false;
    SteeringJoystick* steering_joystick = nullptr;
    FugitifResults* result_panel = nullptr;
    // The round-end announcement, made when the round ends.
    RoundEndTransition* announcement = nullptr;
    RearViews* rear_views = nullptr;
    Label* notice = nullptr;
    Panel* start_panel = nullptr;
    Label* start_title = nullptr;
    Label* start_hint = nullptr;
    Label* feedback = nullptr;
    Label* clock_label = nullptr;
    Label* round_label = nullptr;
    Label* distance_label = nullptr;
    Label* speed_label = nullptr;
    Label* energy_label = nullptr;
    Label* defenses_label = nullptr;
    BoostHud* boost = nullptr;
    Button* pause_button = nullptr;

    // The local driver's command for this step (neutral while paused, waiting, counting down or
    // finished).
    DriveInput controls() const;
    // The local driver's input as data: controls() and the defences tapped so far.
    SlotInput input() const;
    // A source that reads input() while this HUD lives (idle pedals after), for the truck it drives.
    std::unique_ptr<InputSource> make_input_source();
    bool held(std::string_view kind) const;
    void clear_input();
    void toggle_pause();
    // A defence the match started: feedback for the local slot only.
    void defense_feedback(int slot, const std::string& action);
    void layout();
    // Every input event that reaches the HUD (the tree's input service feeds it).
    void handle_input(InputEvent& event);
    // The per-frame refresh (process calls it).
    void refresh(double delta);

    const std::string& feedback_text() const { return feedback_text_; }
    double feedback_time() const { return feedback_time_; }
    bool result_shown() const { return result_shown_; }
    // The announcement's summary of the round that ended.
    Record round_summary() const;

    // SteeringScene.
    bool menu_open() const override;
    double countdown() const override;
    MatchPhase phase() const override;
    DrivePad* pad(std::string_view kind) const override;
    void clear_pointers() override;

protected:
    void enter_tree() override;
    void process(double delta) override;

private:
    struct SlotParts {
        Panel* card = nullptr;
        Label* name = nullptr;
        Label* counter = nullptr;
        Label* energy_caption = nullptr;
        Label* capture_caption = nullptr;
        ProgressBar* energy = nullptr;
        ProgressBar* capture = nullptr;
    };

    void build();
    void press(Vector2 point, int id);
    // A press of a pedal by a finger, the mouse or a key: a double tap asks for its defence.
    void tap_pedal(const char* kind, int id);
    void show_feedback(const std::string& text);
    bool frozen_input() const;
    bool racing() const;
    double now() const;
    int local_defense_count() const;

    bool built_ = false;
    bool result_shown_ = false;
    int layout_slot_ = -1;
    PedalTaps pedal_taps_;
    std::string feedback_text_;
    double feedback_time_ = 0.0;
    std::vector<SlotParts> slots_;
    Panel* local_panel_ = nullptr;
    Control* clock_panel_ = nullptr;
};

}  // namespace velkstra::game
