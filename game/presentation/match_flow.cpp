/*
 * Moves the screens of a match between race, pause, garage and results by showing and hiding
 * controls in a fixed order and telling the host when to freeze the cars. Button signals from the
 * screens come back here and end either in a flow method or in a host call. The flow keeps no
 * phase of its own: it asks the host each time, so a decision follows the state at that moment.
 * While a session is active, pausing, resuming and opening the garage are handed to the host
 * instead of changing the cars' freeze here.
 */
#include "game/presentation/match_flow.hpp"

#include "engine/ui/button.hpp"
#include "engine/ui/control.hpp"
#include "game/results/round_end_transition.hpp"
#include "game/touch/player_input.hpp"
#include "game/touch/steering_joystick.hpp"

namespace velkstra::game {

namespace {
// A garage that only shows and hides: the flow's screens without the menu shell.
class EmptyGarage : public GarageScreen {
public:
    EmptyGarage() { hide(); }
    void open(const Record&, bool resumable) override {
        can_resume = resumable;
        show();
    }
    void close() override { hide(); }
    bool go_back() override { return false; }
    Record profile() override { return Record::object(); }
};
}  // namespace

// The screens are handed to `screens` and only raw pointers are kept, so that control has to
// outlive the flow. The results context is fetched through the callback on demand, not copied
// here.
MatchFlow::MatchFlow(MatchFlowHost& host, Control& screens, Control& game_ui, PlayerInput* input,
                     std::unique_ptr<GarageScreen> garage)
    : host_(host), game_ui_(game_ui), input_(input) {
    results_ = screens.add(std::make_unique<RoundResults>());
    garage_ = screens.add(garage ? std::move(garage) : std::unique_ptr<GarageScreen>(std::make_unique<EmptyGarage>()));
    pause_ = screens.add(std::make_unique<PausePanel>());
    pause_->resume_requested.connect(this, [this] { resume_game(); });
    pause_->quit_requested.connect(this, [this] { host_.quit_match(); });
    garage_->resume_requested.connect(this, [this] { resume_game(); });
    garage_->quit_requested.connect(this, [this] { host_.quit_match(); });
    results_->next_requested.connect(this, [this] { next_round(); });
    results_->menu_requested.connect(this, [this] { host_.quit_match(); });
    results_->context_source = [this] { return host_.results_context(); };
}

void MatchFlow::show_results() {
    // `view` stays alive through the call because the names and count are read from it. Without a
    // match the screen appears with the texts it already holds.
    const ResultView view = host_.result_view();
    if (view.match) results_->display(*view.match, view.names, view.count);
    else results_->show();
}

void MatchFlow::release_input() {
    if (!input_) return;
    input_->release_all();
    input_->release_pads();
}

void MatchFlow::freeze_for_phase() {
    // Cars are free only in Racing with the countdown at zero or below: 1.5 s left in Racing still
    // freezes them.
    const bool frozen = host_.countdown() > 0.0 || host_.phase() == MatchPhase::Finished || host_.phase() != MatchPhase::Racing;
    host_.freeze_participants(frozen);
}

void MatchFlow::pause_game() {
    // Cleared before the checks, so taps are dropped even when the pause is refused.
    host_.clear_boost_taps();
    if (!host_.session_started() || host_.phase() == MatchPhase::Finished) return;
    if (host_.session_active()) {
        host_.session_show_controls();
        return;
    }
    show_pause_overlay(true);
}

void MatchFlow::show_pause_overlay(bool value, bool may_resume, const std::string& message) {
    if (value) {
        host_.recorder_pause_changed(true);
        host_.set_menu_open(true);
        if (!host_.weekly_attempt()) host_.freeze_participants(true);
        garage_->close();
        results_->hide();
        game_ui_.show();
        release_input();
        pause_->open(may_resume, message);
        return;
    }
    pause_->close();
    host_.recorder_pause_changed(false);
    host_.set_menu_open(false);
    // After a finished round the HUD keeps its present visibility.
    if (host_.session_started() && host_.phase() != MatchPhase::Finished) game_ui_.show();
    // The freeze is worked out again, not simply lifted: a pause closed with 2 s of countdown left
    // keeps the cars held.
    freeze_for_phase();
}

// Serves the resume signals of both the pause panel and the garage, which is why it closes both.
void MatchFlow::resume_game() {
    host_.clear_boost_taps();
    if (input_)
        if (SteeringJoystick* j = input_->joystick()) j->sync_controls();
    if (!host_.session_started()) return;
    if (host_.session_active()) {
        host_.session_resume();
        return;
    }
    pause_->close();
    host_.recorder_pause_changed(false);
    host_.set_menu_open(false);
    garage_->close();
    game_ui_.show();
    release_input();
    freeze_for_phase();
    // A finished match can be resumed from the garage too; it returns to its results, with the
    // cars still frozen by the phase.
    if (host_.phase() == MatchPhase::Finished) {
        game_ui_.hide();
        // The same result again: its XP panel as last received, nothing recorded twice.
        show_results();
    }
}

void MatchFlow::open_garage() {
    // The recorder call and the closing of the pause come before the session check, so they also
    // happen within a session.
    host_.recorder_leave_match();
    pause_->close();
    if (host_.session_active()) {
        host_.session_show_controls();
        return;
    }
    // The transition works on the HUD and the results, so it is stopped before either is hidden
    // below.
    cancel_result_transition();
    host_.set_menu_open(true);
    host_.freeze_participants(true);
    release_input();
    game_ui_.hide();
    results_->hide();
    // Must precede `open`: a complete match clears the started flag, which the garage then
    // receives as not resumable.
    if (host_.match_complete()) host_.set_session_started(false);
    garage_->open(host_.driver_profile(), host_.session_started());
}

void MatchFlow::present_menu() {
    // First, because the profile handed to the garage at the end is read after the restoration.
    host_.restore_profile_after_match();
    // An abandoned match closes the pause it was quit from.
    pause_->close();
    cancel_result_transition();
    release_input();
    results_->hide();
    game_ui_.hide();
    garage_->open(host_.driver_profile(), false);
}

void MatchFlow::present_result() {
    // The results ignore the race's fingers, so a finger still down now would never be lifted.
    release_input();
    host_.refresh_scores();
    show_results();
    if (host_.weekly_attempt()) {
        pause_->close();
        host_.set_menu_open(false);
    }
    // The round is recorded here and not in `show_results`, which `resume_game` also calls to show
    // the same result again.
    results_->show_progression(host_.record_progression());
    // The announcement fades the HUD out and the results in; without one (or for a round it has
    // announced already) the results come in at once, over a hidden HUD.
    if (transition_ && summary_ && transition_->play(summary_(), &game_ui_, results_)) return;
    // Reached when no announcement was started. One still running keeps charge of the HUD;
    // otherwise the HUD is hidden at once.
    if (!transition_ || !transition_->running()) game_ui_.hide();
}

// The transition is not owned: it must stay valid for as long as it is set here. Both it and a
// summary are needed for an announcement to play.
void MatchFlow::set_announcement(RoundEndTransition* transition, std::function<Record()> summary) {
    transition_ = transition;
    summary_ = std::move(summary);
}

void MatchFlow::cancel_result_transition() {
    if (transition_) transition_->cancel();
}

void MatchFlow::next_round() { host_.next_round(); }

// Neither hides the results nor shows the HUD; `show_race` does that.
void MatchFlow::prepare_start() {
    cancel_result_transition();
    if (input_)
        if (SteeringJoystick* j = input_->joystick()) j->load_preferences();
    pause_->close();
    if (results_->next_button) results_->next_button->set_disabled(false);
}

void MatchFlow::show_race() {
    cancel_result_transition();
    host_.refresh_pilot_identity();
    // Every round starts with no finger down and no mouse button held.
    release_input();
    results_->hide();
    garage_->close();
    game_ui_.show();
}

void MatchFlow::show_credited_xp(const Record& report) {
    if (!report.is_object() || report.empty()) return;
    // Wrapped like a ledger report so that `progression_line` can read it: {"gain": 120} becomes
    // "+120 XP". An empty report returns earlier and leaves the shown line alone.
    results_->show_progression(Record{{"error", "ok"}, {"xp", report}});
}

}  // namespace velkstra::game
