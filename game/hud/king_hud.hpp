// The King in-race HUD: the compact card (boost, speed, reverse tag, defenses, attempts, time on
// the deck), the round clock with the round line, the pause button, the four driving pads with
// the reverse bar, the countdown digits and the recovery notice.
//
// The HUD keeps no game state. The round engine hands it what it shows through small fact
// records at its presentation hooks (every countdown step, every racing step, round start and
// end); a guest's replication writes the same operations. The round line and the clock change
// their text only when the shown value changes.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "game/match/match_phase.hpp"
#include "engine/core/object.hpp"
#include "engine/core/record.hpp"
#include "engine/core/signal.hpp"
#include "engine/math/color.hpp"

namespace velkstra {
class Button;
class Control;
class Label;
class Panel;
class ProgressBar;
}  // namespace velkstra

namespace velkstra::game {

class BoostHud;
class PlayerInput;

// What `refresh_scores` shows, read from the round score and the match state.
struct ScoreFacts {
    // The local driving state's round boost.
    bool boost_used = false;
    bool boost_active = false;
    bool boost_known = true;
    // Number of rows of the round score; 0 leaves the round line, clock and card alone.
    int score_rows = 0;
    int round_number = 1;
    int rounds = 3;  // target_wins
    double remaining = 60.0;
    bool overtime = false;
    double countdown = 0.0;
    MatchPhase phase = MatchPhase::Racing;
    // The local slot's [defenses, attempts, occupied], when known.
    std::optional<std::array<double, 3>> card;
};

// What `present_driving` shows besides the scores.
struct DrivingFacts {
    double speed = 0.0;  // m/s, length of the player's car's velocity
    bool reversing = false;
    double reverse_hold = 0.0;   // seconds toward full reverse
    double idle_time = 0.0;      // recovery: overturned and stuck
    double outside_time = 0.0;   // recovery: below the canyon road
    bool truck_warning = false;  // the truck director's stage is "warning"
};

class KingHud : public Object {
public:
    static constexpr double REVERSE_RAMP = 0.65;
    // Seconds of remaining time below which the clock's rounding up ignores a part second.
    static constexpr double CLOCK_TOLERANCE = 1e-6;

    // Builds the HUD under `root` (the full-screen HUD area) in the order the screen stacks it.
    // `input` receives the pads and the joystick; may be null (a HUD without driving controls).
    void build_ui(Control& root, PlayerInput* input);
    bool built() const { return card_ != nullptr; }

    void refresh_scores(const ScoreFacts& facts);
    // The card's three counters; nothing when the card is not built.
    void refresh_compact_hud(const std::optional<std::array<double, 3>>& values);
    void set_hud_speed(double metres_per_second, bool reversing);
    void present_driving(const ScoreFacts& scores, const DrivingFacts& driving);
    void present_countdown(double countdown);
    // The speed line shows `text` in place of a speed (a guest's round caption in its countdown).
    void set_speed_caption(const std::string& text);
    void clear_countdown_display();
    void clear_race_notices();
    static std::string round_start_text(int round_number, int rounds);

    // The counters a guest received, for the local slot, while they belong to the current round:
    // the scene's record {round, values: [[defenses, attempts, occupied], ...]}.
    static std::optional<std::array<double, 3>> guest_card(const Record& facts, int slot, int round_number);

    Signal<> pause_pressed;

    Control* root() const { return root_; }
    Panel* card() const { return card_; }
    Label* message() const { return message_; }
    Label* speed_line() const { return hud_; }
    Label* round_clock() const { return round_clock_; }
    Label* scores_label() const { return scores_label_; }
    Label* countdown_label() const { return countdown_label_; }
    Label* recovery_label() const { return recovery_label_; }
    Label* threat() const { return threat_; }
    ProgressBar* reverse_bar() const { return reverse_bar_; }
    BoostHud* boost_label() const { return boost_; }

private:
    Control* root_ = nullptr;
    Panel* card_ = nullptr;
    BoostHud* boost_ = nullptr;
    Label* message_ = nullptr;
    Label* hud_ = nullptr;
    Label* hud_reverse_ = nullptr;
    Label* hud_defenses_ = nullptr;
    Label* hud_attempts_ = nullptr;
    Label* hud_occupied_ = nullptr;
    Label* threat_ = nullptr;
    Label* round_clock_ = nullptr;
    Label* clock_title_ = nullptr;
    Label* scores_label_ = nullptr;
    Button* pause_button_ = nullptr;
    ProgressBar* reverse_bar_ = nullptr;
    Label* countdown_label_ = nullptr;
    Label* recovery_label_ = nullptr;
    PlayerInput* input_ = nullptr;
    std::pair<int, int> score_header_key_{-1, -1};
    std::pair<int, int> score_clock_key_{-1, -1};
};

}  // namespace velkstra::game
