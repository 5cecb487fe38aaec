// The moves between what is on screen around a King round: the race with its HUD, the pause
// panel over a frozen race, the garage, and the results screen. The round engine keeps the
// match (its phase, its cars, whether a menu covers the race); this module makes the calls in
// the order the screens need them and keeps the driving input released whenever a menu opens.
//
// A weekly attempt cannot be stopped by pausing: its cars stay free under the pause panel.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/match/match_phase.hpp"
#include "engine/core/object.hpp"
#include "engine/core/record.hpp"
#include "game/presentation/match_screens.hpp"
#include "game/screens/pause_panel.hpp"
#include "game/screens/round_results.hpp"

namespace velkstra {
class Control;
}

namespace velkstra::game {

class MatchState;
class PlayerInput;
class RoundEndTransition;

// The closed round the results screen shows: the match, the display names by slot and the
// number of participants.
struct ResultView {
    const MatchState* match = nullptr;
    std::vector<std::string> names;
    int count = 0;
};

// What the flow reads and asks of the round engine and its neighbours.
class MatchFlowHost {
public:
    virtual ~MatchFlowHost() = default;
    virtual MatchPhase phase() const = 0;
    virtual double countdown() const = 0;
    virtual bool menu_open() const = 0;
    virtual void set_menu_open(bool open) = 0;
    virtual bool session_started() const = 0;
    virtual void set_session_started(bool started) = 0;
    virtual void freeze_participants(bool frozen) = 0;
    // The match is complete (its last round closed).
    virtual bool match_complete() const { return false; }
    virtual Record driver_profile() const { return Record::object(); }
    // The HUD's final values, before the results show.
    virtual void refresh_scores() {}
    // The closed round for the results screen, and the scene's context for it (local slot,
    // vehicle models, track title, match id, pilot roster).
    virtual ResultView result_view() const { return {}; }
    virtual Record results_context() const { return Record::object(); }
    // Records the closed round; answers the ledger's report for the results screen.
    virtual Record record_progression() { return Record::object(); }
    virtual void refresh_pilot_identity() {}
    // The round engine's own next step (next round, or a new match after the last).
    virtual void next_round() {}
    virtual void quit_match() {}
    virtual void clear_boost_taps() {}
    // Sessions, weekly attempts, recorder: absent by default.
    virtual bool weekly_attempt() const { return false; }
    virtual bool session_active() const { return false; }
    virtual void session_show_controls() {}
    // Leaving the pause within a session: an online player's personal pause ends, a room host
    // releases a paused room.
    virtual void session_resume() {}
    // Back in the garage after a match: a public fallback's or a weekly attempt's profile of
    // before is applied again and forgotten.
    virtual void restore_profile_after_match() {}
    virtual void recorder_pause_changed(bool paused) {}
    virtual void recorder_leave_match() {}
};

class MatchFlow : public Object {
public:
    // The screens go under `screens` (one full-screen control above the HUD); `game_ui` is the
    // HUD root; `input` the player's driving input (may be null); `garage` the menu shell (null:
    // an empty one that only shows and hides, for screens tested without the menu).
    MatchFlow(MatchFlowHost& host, Control& screens, Control& game_ui, PlayerInput* input,
              std::unique_ptr<GarageScreen> garage = nullptr);

    void pause_game();
    void show_pause_overlay(bool value, bool may_resume = true, const std::string& message = "");
    void resume_game();
    void open_garage();
    void present_menu();
    void present_result();
    // The round-end announcement over the HUD and the results screen, with the summary of the
    // round just closed; unset, the results come in at once.
    void set_announcement(RoundEndTransition* transition, std::function<Record()> summary);
    // Stops a running announcement (the next round starts, or the menu opens).
    void cancel_result_transition();
    void next_round();
    // The screens' part of a match start: the pause closes, the next button works again.
    void prepare_start();
    // A round on screen: results hidden, garage closed, HUD shown.
    void show_race();
    // The XP a weekly attempt was credited, once the server's report is in.
    void show_credited_xp(const Record& report);

    PausePanel& pause_panel() const { return *pause_; }
    GarageScreen& garage() const { return *garage_; }
    RoundResults& results() const { return *results_; }

private:
    void show_results();
    void release_input();
    void freeze_for_phase();

    MatchFlowHost& host_;
    Control& game_ui_;
    PlayerInput* input_;
    PausePanel* pause_;
    GarageScreen* garage_;
    RoundResults* results_;
    RoundEndTransition* transition_ = nullptr;
    std::function<Record()> summary_;
};

}  // namespace velkstra::game
