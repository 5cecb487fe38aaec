// A small notice with a meter that floats above the player's own car while its slipstream
// charges or boosts. Pure display; it keeps clear of the visible gas and brake pads and never
// climbs above 140 px from the top of the screen.
#pragma once

#include <vector>

#include "engine/math/rect2.hpp"
#include "engine/math/vector3.hpp"
#include "engine/ui/control.hpp"

namespace velkstra {
class Camera3D;
class Label;
class PanelContainer;
class ProgressBar;
}  // namespace velkstra

namespace velkstra::game {

struct SlipstreamFrame {
    bool menu_open = false;
    double countdown = 0.0;
    bool enabled = true;  // the scene's slipstream runs
    bool room_paused = false;
    Vector3 car_position;
    double boost = 0.0;   // seconds of slipstream boost left
    double charge = 0.0;  // fraction of a full charge
    const Camera3D* camera = nullptr;
    // Rectangles of the visible "gas" and "brake" pads, in the indicator's pixels.
    std::vector<Rect2> pads;
};

class SlipstreamIndicator : public Control {
public:
    static constexpr double BOOST_SECONDS = 1.5;

    SlipstreamIndicator();
    void setup();
    void refresh(const SlipstreamFrame& frame);

    PanelContainer* notice() const { return panel_; }
    Label* caption() const { return caption_; }
    Label* hint() const { return hint_; }
    ProgressBar* meter() const { return meter_; }

private:
    PanelContainer* panel_ = nullptr;
    Label* caption_ = nullptr;
    Label* hint_ = nullptr;
    ProgressBar* meter_ = nullptr;
};

}  // namespace velkstra::game
