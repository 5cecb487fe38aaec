/*
 * Turns input events into yaw and tilt changes and keeps the resulting angles in range. Between
 * events it remembers only which finger or button holds the drag, and moves give motion only while
 * that hold lasts. The angles are not stored: turned and tilted take the current one and return
 * the next.
 */
#include "game/garage/preview_rotation.hpp"

#include <algorithm>
#include <cmath>

#include "engine/input/input_event.hpp"

namespace velkstra::game {

PreviewRotation::Motion PreviewRotation::motion_for(const InputEvent& event) {
    switch (event.type) {
        case InputEventType::ScreenTouch:
            if (event.pressed && pointer < 0) pointer = event.index;
            else if (!event.pressed && event.index == pointer) pointer = -1;
            return {};
        case InputEventType::ScreenDrag:
            if (event.index != pointer) return {};
            return for_drag(event.relative.x, event.relative.y);
        case InputEventType::MouseButton:
            if (!event.emulated && event.button == MouseButton::Left) mouse_down = event.pressed;
            return {};
        case InputEventType::MouseMotion:
            if (event.emulated || !mouse_down) return {};
            return for_drag(event.relative.x, event.relative.y);
        default:
            return {};
    }
}

void PreviewRotation::reset() {
    pointer = -1;
    mouse_down = false;
}

double PreviewRotation::turned(double yaw, double change) {
    // Subtracts the nearest whole number of turns, so large changes wrap too: 3.0 + 0.5 = 3.5
    // becomes 3.5 − 6.283 ≈ −2.783.
    return std::remainder(yaw + change, 2.0 * std::numbers::pi);
}

double PreviewRotation::tilted(double tilt, double change) { return std::clamp(tilt + change, MIN_TILT, MAX_TILT); }

}  // namespace velkstra::game
