// ModeRoundViews: how a mode round gets its views without knowing them. Each mode's view folder
// installs a factory at start-up (the program's main and the tests' environment); the round's
// owner asks for the views of its match when the round is drawn and gets none otherwise (a
// headless run, a server, a test without views), so nothing under session/ or network/ includes
// a view.
//
// The views attach under the match and die with it; the ModeRoundView handed back reaches them
// through handles and does nothing once they are gone.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/record.hpp"
#include "game/match/slot_input.hpp"

namespace velkstra::game {

class MatchCore;

// What the views may ask of the round and need to know of it.
struct ModeRoundHooks {
    std::function<void(bool paused)> request_pause;  ///< the local pilot's own pause
    std::function<void()> leave;                     ///< back to the room
    std::function<void()> next_round;                ///< the host starts the series' next round
    /// After a public online match's last round: a new search with the same choices.
    std::function<void()> replay_online;
    bool hosting = false;
    bool asks_next = false;  ///< a client that asks its server for the next round (online)
    bool has_next = false;  ///< whether the series has a round after this one
    int round = 1;          ///< this round's number in the series
    int rounds = 1;
    int local_seat = 0;
    std::string pilot;  ///< the local pilot's profile id
    /// The round-end announcement's id when the round has one of its own (an online round's
    /// session and round number); empty, the match's.
    std::string round_id;
};

// What the round gets back from its views.
class ModeRoundView {
public:
    virtual ~ModeRoundView() = default;
    // The local pilot's pads and keys as an input source.
    virtual std::unique_ptr<InputSource> local_input() = 0;
    virtual void show_pause(bool shown) = 0;
    // The pause panel shown and locked (no resume) with `text` as its status line; the next
    // show_pause unlocks it.
    virtual void show_locked_pause(const std::string& text) { (void)text; show_pause(true); }
    // The results, with this phone's own reward and the note of why it was not saved ("" saved).
    virtual void show_results(const Record& reward, const std::string& note) = 0;
    // A new reward for the results standing (the XP receipt once synchronised, or why not).
    virtual void update_reward(const Record& reward, const std::string& note) { show_results(reward, note); }
};

namespace mode_round_views {

using Factory = std::function<std::unique_ptr<ModeRoundView>(MatchCore& match, const ModeRoundHooks& hooks)>;

// Installs (or replaces) the views of a mode ("coliseum", "fugitif").
void install(const std::string& mode, Factory factory);
// The mode's views attached to `match`; null when the mode has none installed.
std::unique_ptr<ModeRoundView> attach(const std::string& mode, MatchCore& match, const ModeRoundHooks& hooks);

}  // namespace mode_round_views

}  // namespace velkstra::game
