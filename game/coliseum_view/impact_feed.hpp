// ColiseumImpactFeed: what the player's car (slot 0) just dealt and took, two notices under the
// round line. A step that hurts replaces a notice's value and restarts its 1.35 s lifetime; a
// step that touches only one side leaves the other notice running. The last 0.25 s fade out.
//
// Sums of one step: for each event with a != b and slot 0 on one side, the player's side's damage
// counts as taken (walls, falls and Titan roll-overs included: their victim is `a`), the other
// side's as dealt only for a car-to-car event. Non-finite and non-positive amounts count for
// nothing. Events carry the damage before the overtime factor, so overtime multiplies the sums.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/ui/control.hpp"
#include "game/coliseum/impact_event.hpp"

namespace velkstra {
class Label;
class Panel;
}  // namespace velkstra

namespace velkstra::game {

class ColiseumImpactFeed : public Control {
public:
    static constexpr double DURATION = 1.35;
    static constexpr double FADE = 0.25;
    static constexpr float WIDTH = 260.0f;
    static constexpr float HEIGHT = 80.0f;
    enum Notice { DEALT = 0, RECEIVED = 1 };

    struct Sums {
        double dealt = 0.0;
        double received = 0.0;
    };

    ColiseumImpactFeed();

    /// The round line the feed sits under (placed 6 px below it; 166 px from the top without).
    Control* round_label = nullptr;

    static Sums sum(const std::vector<ImpactEvent>& events);
    /// "<0.1" under 0.05, a whole number when whole, else one decimal; a decimal comma unless English.
    static std::string number_text(double value, bool english);

    void impacts(const std::vector<ImpactEvent>& events, bool overtime = false);
    /// Ages both notices by `delta` seconds (the node does it every frame).
    void advance(double delta);
    void place();

    double remaining(Notice n) const { return remaining_[n]; }
    Label* label(Notice n) const { return labels_[n]; }
    Panel* panel(Notice n) const { return panels_[n]; }

protected:
    void ready() override;
    void process(double delta) override;

private:
    void refresh_notices();
    std::array<double, 2> remaining_{0.0, 0.0};
    std::array<Label*, 2> labels_{};
    std::array<Panel*, 2> panels_{};
    // Where the round line was when the feed was last placed: the line is laid out after the
    // feed enters the tree, and moves with the screen, so the feed follows it.
    Rect2 placed_under_;
};

}  // namespace velkstra::game
