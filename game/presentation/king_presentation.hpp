// What the King main scene shows and hears around its round engine: the in-race HUD with its
// pads, joystick and overlays, the chase camera and the driving feedback, the player's input
// and the platform's notifications, and the pause, garage and results moves. The main scene
// owns one (a child node) where someone watches; it follows the round engine's events and reads
// its state, and the round never calls it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/node.hpp"
#include "game/camera/race_camera.hpp"
#include "game/hud/king_hud.hpp"
#include "game/match/slot_input.hpp"
#include "game/presentation/match_flow.hpp"
#include "game/touch/player_input.hpp"
#include "game/touch/boost_taps.hpp"

namespace velkstra {
class Camera3D;
class RigidBody3D;
class CanvasLayer;
class Control;
}  // namespace velkstra

namespace velkstra::game {

class DrivingFeedback;
class HoldIndicators;
class KingRound;
class ObservedScene;
class SlipstreamIndicator;
class VehicleDrive;

class RoundRecorder;
class KingRoster;
class RoundEndTransition;

class KingPresentation : public Node, public PlayerInputHost, public MatchFlowHost {
public:
    // `observed`: what the round recorder follows (the scene holding the round); none, no recorder.
    KingPresentation(KingRound& scene, ObservedScene* observed);
    ~KingPresentation() override;

    // Builds the HUD layer, the screens, the feedback node and the camera rig; `camera` is the
    // scene's camera. Call once, after the scene's camera exists.
    void set_up(Camera3D& camera);

    // --- the scene's hooks ---
    void update_camera(double delta);
    void refresh_scores() override;
    void present_countdown();
    void clear_countdown_display();
    void present_driving(bool on_deck);
    void show_race();
    void clear_race_notices();
    void present_result();
    void present_menu();
    void prepare_start();
    bool held(const std::string& key) const;
    double read_steering() const;
    // The serial of the player's boost requests this round (one per gas double tap).
    int boost_serial() const { return static_cast<int>(boost_input_.sequence); }
    // The player's input source (slot 0's, or what a room guest sends its host): the pads,
    // joystick and keys read once per fixed step.
    std::unique_ptr<InputSource> make_input_source();
    // The car the camera chases: the followed seat's, slot 0's while no seat is given.
    RigidBody3D* followed_car() const;

    // The seat of this phone's player when it is not slot 0 (a room guest mirrors the host's
    // seat order); unset, slot 0.
    std::function<int()> followed_seat;
    // The room round being played: {session, epoch, slot (this phone's seat), global_test (a
    // round of the older King-only queue, which earns nothing)}; {} outside one.
    // The round-end summary and the results screen name this phone's seat from it.
    std::function<Record()> room_round;
    // The friends room while one is open (set by the scene that holds it): the pause and menu
    // key go to it, and the pause panel's resume asks it; unset, no room.
    std::function<bool()> room_active;
    std::function<void()> room_show_controls;
    std::function<void()> room_resume;
    // In a room: whether a seat's link is down, for the roster's lines.
    std::function<bool(int slot)> seat_reconnecting;
    // In a room the results screen's next and the quit actions are the room's: the host starts
    // the next round for everyone, a quit leaves the room. Unset, the scene's own.
    std::function<void()> room_next;
    std::function<void()> room_quit;
    // Outside a room, the next button's own use by the scene (a public match's local fallback
    // ending); true when it took the press.
    std::function<bool()> local_next;

    // Records the closed round and answers the ledger's report (the scene's recorder).
    std::function<Record()> record_round;
    // Back in the garage after a match (a weekly attempt ends there); the results' next button
    // during a weekly attempt (a new attempt of the same challenge).
    std::function<void()> after_match;
    std::function<void()> weekly_next;
    // The pilot record of each seat of the round (the scene's pilot roster); unset, none known.
    std::function<Record()> pilot_roster;
    // Makes the garage menu (the menu shell); set before set_up. Null: a garage that only shows
    // and hides.
    std::function<std::unique_ptr<GarageScreen>()> garage_factory;
    // The local room lobby over the menu: whether it shows, and its own step back (the shell
    // sets both; unset, Back never reaches a lobby).
    std::function<bool()> lobby_shown;
    std::function<void()> lobby_back;

    KingHud& hud() { return hud_; }
    PlayerInput& input() { return *input_; }
    MatchFlow& flow() { return *flow_; }
    DrivingFeedback* feedback() const { return feedback_; }

    // --- PlayerInputHost / MatchFlowHost ---
    bool menu_open() const override;
    double countdown() const override;
    MatchPhase phase() const override;
    bool session_started() const override;
    void pause_game() override { flow_->pause_game(); }
    void boost_taps(const InputEvent& event, const DrivePad* gas, bool allowed, double now) override;
    void clear_boost_taps() override { boost_input_.clear(); }
    void resume_game() override { flow_->resume_game(); }
    bool garage_exists() const override { return flow_ != nullptr; }
    bool pause_panel_showing() const override { return flow_->pause_panel().showing(); }
    bool garage_go_back() override { return flow_->garage().go_back(); }
    bool crash_report_showing() const override;
    bool lobby_visible() const override { return lobby_shown && lobby_shown(); }
    void lobby_go_back() override {
        if (lobby_back) lobby_back();
    }
    bool recorder_requesting() const override;
    void recorder_stop_now() override;
    void recorder_pause_changed(bool paused) override;
    void recorder_leave_match() override;
    // The round recorder's overlay (null where the scene offers no observed face).
    RoundRecorder* recorder() const { return recorder_; }
    bool garage_name_field_focused() const override;
    void release_garage_name_field() override;
    void end_program() override;
    double now() const override;
    void set_menu_open(bool open) override;
    void set_session_started(bool started) override;
    void freeze_participants(bool frozen) override;
    bool match_complete() const override;
    Record driver_profile() const override;
    ResultView result_view() const override;
    Record results_context() const override;
    // A new King roster on the in-race UI for the round's pilots (the previous one freed).
    void refresh_pilot_identity() override;
    KingRoster* roster() const { return roster_; }
    RoundEndTransition* announcement() const { return announcement_; }
    // The round-end summary of the round just closed.
    Record round_summary() const;
    Record record_progression() override;
    bool session_active() const override { return room_active && room_active(); }
    bool weekly_attempt() const override;
    void restore_profile_after_match() override {
        if (after_match) after_match();
    }
    void session_show_controls() override {
        if (room_show_controls) room_show_controls();
    }
    void session_resume() override {
        if (room_resume) room_resume();
    }
    void next_round() override;
    void quit_match() override;

protected:
    void process(double delta) override;
    void ready() override { set_process(true); }

private:
    ScoreFacts score_facts() const;
    // The driving model of the followed car (slot 0's while no seat is given).
    const VehicleDrive& followed_drive() const;
    CameraFacts camera_facts() const;

    KingRound& scene_;
    ObservedScene* observed_ = nullptr;
    KingHud hud_;
    BoostInput boost_input_;
    std::unique_ptr<PlayerInput> input_;
    std::unique_ptr<MatchFlow> flow_;
    std::unique_ptr<RaceCamera> camera_;
    DrivingFeedback* feedback_ = nullptr;
    HoldIndicators* holds_ = nullptr;
    RoundRecorder* recorder_ = nullptr;
    SlipstreamIndicator* slipstream_ = nullptr;
    Control* game_ui_ = nullptr;
    KingRoster* roster_ = nullptr;
    RoundEndTransition* announcement_ = nullptr;
    bool showing_notice_ = false;
};

}  // namespace velkstra::game
