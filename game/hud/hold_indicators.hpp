// Two overlays of the King HUD that only display: the hold badge at the top centre (who leads the
// deck hold, how far toward the 5-second win, a meter) and the rear warning near a bottom corner
// when another car is about to run into the player's car from behind.
//
// The scene hands a frame of facts every rendered frame; the badge keeps a little memory across
// frames (the last holds, lost-hold timers, the driver shown) so a lost hold lingers 0.65 s.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/vector3.hpp"
#include "engine/ui/control.hpp"

namespace velkstra {
class Label;
class PanelContainer;
class ProgressBar;
}  // namespace velkstra

namespace velkstra::game {

struct HoldCar {
    Vector3 position;
    Vector3 velocity;
    Vector3 forward;  // the car's forward axis (−z of its basis)
    Vector3 right;
    double hold = 0.0;  // seconds of the score row's hold
    std::string name;   // driver name
};

struct HoldFrame {
    bool menu_open = false;
    double countdown = 0.0;
    bool racing = true;
    bool room_paused = false;
    int round_number = 1;
    int local_slot = 0;
    // One per driver slot that has both a car and a score row.
    std::vector<HoldCar> cars;
    // The hold display states (hold_state::NONE … SUSPENDED), one per slot.
    std::vector<int> states;
};

class HoldIndicators : public Control {
public:
    static constexpr float BADGE_WIDTH = 220, BADGE_HEIGHT = 60;
    static constexpr double LOST_SECONDS = 0.65;
    static constexpr double REAR_LINGER = 0.2;

    HoldIndicators();
    void setup();
    void update(const HoldFrame& frame, double delta);

    // The states the badge reads: on a room guest the received list when it has one entry per
    // car, else from the holds; elsewhere the local states.
    static std::vector<int> hold_states(bool room_guest, const std::vector<int>& remote_states,
                                        const std::vector<double>& holds, const std::vector<int>& local_states);
    // Time left shown on the badge: never 0,0 before the win.
    static double time_left(double hold);

    std::vector<int> remote_states;
    int displayed_driver() const { return displayed_; }
    PanelContainer* badge() const { return badge_; }
    Label* badge_title() const { return title_; }
    Label* badge_status() const { return status_; }
    ProgressBar* badge_meter() const { return meter_; }
    PanelContainer* rear_warning() const { return rear_; }
    Label* rear_caption() const { return rear_caption_; }
    double rear_linger() const { return linger_; }
    int rear_side() const { return side_; }

private:
    void forget();
    void update_badge(const HoldFrame& frame, double delta);
    void update_rear(const HoldFrame& frame, double delta);

    PanelContainer* badge_ = nullptr;
    Label* title_ = nullptr;
    Label* status_ = nullptr;
    ProgressBar* meter_ = nullptr;
    PanelContainer* rear_ = nullptr;
    Label* rear_caption_ = nullptr;
    std::map<int, double> previous_;
    std::map<int, double> lost_;
    int last_round_ = -1;
    int displayed_ = -1;
    double linger_ = 0.0;
    int side_ = 1;
    double clock_ = 0.0;
};

}  // namespace velkstra::game
