// PreviewRotation: reads the drag that turns and tilts a 3D preview (the car preview, the truck
// preview). One finger, or a real mouse's left button, drives it; mouse events emulated from a
// touch are ignored so a touch never counts twice, and fingers other than the tracked one do
// nothing. A drag to the right lowers the yaw; a drag down raises the tilt.
#pragma once

#include <numbers>

namespace velkstra {
struct InputEvent;
}

namespace velkstra::game {

class PreviewRotation {
public:
    static constexpr double TURN_PER_PIXEL = 2.0 * std::numbers::pi / 640.0;  // a full turn per 640 px
    static constexpr double TILT_PER_PIXEL = std::numbers::pi / 1440.0;       // 0.125° a pixel
    static constexpr double MIN_TILT = -std::numbers::pi / 7.2;                // −25°
    static constexpr double MAX_TILT = std::numbers::pi / 22.5;                // 8°

    struct Motion {
        double turn = 0.0;
        double tilt = 0.0;
        bool zero() const { return turn == 0.0 && tilt == 0.0; }
    };

    // The (turn, tilt) change in radians an event asks for; (0, 0) for most events.
    Motion motion_for(const InputEvent& event);
    // Forgets the tracked finger and the mouse button (visibility or focus lost).
    void reset();

    // The change a drag of (dx, dy) pixels makes.
    static Motion for_drag(double dx, double dy) { return {-dx * TURN_PER_PIXEL, dy * TILT_PER_PIXEL}; }
    // A yaw after a turn, wrapped into −π..π.
    static double turned(double yaw, double change);
    // A tilt after a change, kept between MIN_TILT and MAX_TILT.
    static double tilted(double tilt, double change);

    int pointer = -1;
    bool mouse_down = false;
};

}  // namespace velkstra::game
