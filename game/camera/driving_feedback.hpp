// Driving feedback: widens the field of view with speed, shakes the view on hard hits and makes
// the phone vibrate, each within the pilot's own preferences, stored in the section [feedback]
// of the active pilot's file (keys haptics and motion, true when absent).
#pragma once

#include <functional>
#include <string_view>

#include "engine/core/node.hpp"

namespace velkstra {
class Camera3D;
}

namespace velkstra::game {

struct FeedbackFacts {
    Camera3D* camera = nullptr;
    bool has_car = false;
    // A menu, the countdown, a phase other than racing, or a host pause.
    bool stopped = false;
    double speed = 0.0;    // m/s of the followed car
    double impulse = 0.0;  // the largest contact impulse of this step over the car's mass, m/s
    bool android = false;
};

class DrivingFeedback : public Node {
public:
    static constexpr float REST_FOV = 61.0f;
    static constexpr double MAX_SHAKE = 0.055;

    DrivingFeedback();

    bool haptics = true;
    bool motion = true;
    // Off for runs that must leave the per-user data alone: the defaults stay, nothing is written.
    bool uses_pilot_file = true;
    double cooldown = 0.0;
    double shake = 0.0;
    double clock = 0.0;

    // Vibration goes here (the engine's input service in the game; a recorder in tests).
    std::function<void(int duration_ms, float amplitude)> vibrate;

    void reload_preferences();
    // Stores "haptics" or "motion" in the active pilot's file and reloads both; other keys are
    // refused (false).
    bool configure(std::string_view key, bool value);

    void frame(double delta, const FeedbackFacts& facts);
};

}  // namespace velkstra::game
