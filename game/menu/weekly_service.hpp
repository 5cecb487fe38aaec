// The weekly service: the garage's single point of contact with the weekly challenges. It keeps
// the current week as the game server states it (never the device's clock: `server_now` is the
// server's time plus the monotonic seconds since the reply), asks again at the week's end or
// every 60 s on the pages that show it, starts one attempt at the player's request (gates, a fresh
// schedule, the pilot's cloud identity, admission through WeeklyLocal, then the main scene's
// weekly start), loads leaderboard pages, keeps the status of the latest attempt and presents the
// podium rewards that the server credited.
//
// Every reply is applied only while `generation` (raised by a reset, a removal from the menu or
// a new week) and the active local pilot are those the request was made for.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/node.hpp"
#include "engine/core/record.hpp"
#include "engine/core/signal.hpp"
#include "game/menu/weekly_reward_inbox.hpp"

namespace velkstra {
class Button;
class Control;
}

namespace velkstra::game {

class AccountService;
class GarageMenu;
class WeeklyLocal;
class WeeklyRewardDialog;

class WeeklyService : public Node {
public:
    WeeklyService();
    ~WeeklyService() override;

    void setup(GarageMenu& garage);
    void refresh();
    void load_board(std::int64_t week = -1, std::int64_t offset = 0);
    void play();
    void attempt_status(const std::string& attempt, std::function<void(Record)> done);
    void record_attempt(const Record& receipt, const std::string& attempt);
    std::string attempt_message() const;
    void ensure_pilot(std::function<void(bool)> done);
    Record query(const std::string& action) const;
    std::int64_t server_now() const;
    std::int64_t remaining() const;
    bool play_action_available() const;
    // What a challenge card says while it knows no challenge: connecting while a request or a
    // launch runs (or before the first), otherwise why there is none.
    std::string waiting_line() const;
    void identity_changed();
    void age_access_changed();

    static std::string text(const std::string& fr, const std::string& en);
    static std::string countdown(std::int64_t seconds);
    static std::string score_text(const Record& score);

    GarageMenu* garage = nullptr;
    Record schedule = Record::object();
    Record board = Record::object();
    std::string pilot_id;
    std::string local_profile;
    std::string notice;
    bool busy = false;
    bool board_busy = false;
    bool launching = false;
    std::uint64_t generation = 0;
    std::uint64_t received_ticks = 0;
    std::uint64_t next_refresh = 0;
    std::int64_t selected_week = -1;
    Record last_attempt = Record::object();
    std::string last_attempt_id;
    WeeklyRewardInbox reward_inbox;
    WeeklyRewardDialog* reward_dialog = nullptr;

    Signal<> changed;

    // The node that admits attempts (the global WeeklyLocal when null).
    WeeklyLocal* local = nullptr;

protected:
    void enter_tree() override;
    void exit_tree() override;
    void process(double delta) override;

private:
    AccountService* account() const;
    WeeklyLocal* local_session() const;
    bool in_menu() const;
    bool network() const;
    bool current(std::uint64_t gen, const std::string& pilot) const;
    void refresh_then(std::function<void()> then);
    void refresh_done();
    void follow_up(bool reply_ok, std::uint64_t gen, const std::string& pilot);
    void finish_refresh(std::uint64_t gen, const std::string& pilot);
    bool launch_current(std::uint64_t ticket, std::uint64_t gen, const std::string& pilot) const;
    void launch_after_refresh(std::uint64_t ticket, std::uint64_t gen, const std::string& pilot);
    void end_launch(std::uint64_t ticket, bool emit);
    void cancel_launch(bool emit);
    void clear_rewards();
    void present_reward();
    bool reward_context(std::uint64_t gen, const std::string& pilot) const;
    void local_changed();
    WeeklyRewardInbox::Transport reward_transport();

    std::uint64_t launch_ticket_ = 0;
    Control* launch_origin_ = nullptr;
    std::uint64_t launch_watch_ = 0;
    std::string launch_page_;
    std::function<void()> refresh_waiter_;
    int age_watch_ = -1;
    bool set_up_ = false;
    // The active pilot is read again when a save of the registry (or a pilot file) bumps its
    // revision, and otherwise every IDENTITY_CHECK_SECONDS (a change made by another process on
    // this device): reading it stats the registry's files.
    static constexpr double IDENTITY_CHECK_SECONDS = 1.0;
    std::uint64_t identity_revision_ = ~std::uint64_t{0};
    double identity_wait_ = 0.0;
};

// A weekly attempt played as an online match, the same for every mode: the results' button back
// to the challenge, the attempt's status on it, and the way back to the challenge's page.
namespace weekly_result_status {
/// The caption of the results' button back to the challenge.
inline const char* back_caption(bool english) { return english ? "BACK TO CHALLENGE" : "RETOUR AU DÉFI"; }
/// The service takes the attempt's receipt (the result's or the XP receipt's `weekly` record)
/// under the match's attempt id, and the button's tooltip says where the attempt stands. Nothing
/// happens without a button or a service, or for a pilot the service is not bound to.
void attach(Button* button, WeeklyService* service, const Record& receipt, const std::string& pilot, const std::string& attempt);
/// After the attempt's match: the garage's weekly page, whose service says why the match ended
/// (`reason`, "" when the player left) and refreshes at the frame's end.
void return_to_challenge(GarageMenu& garage, const std::string& reason);
}  // namespace weekly_result_status

}  // namespace velkstra::game
