// Recovery of one car: an overturned car that has lain still for 3 s is set upright on a free
// spot of the ground or of the trailer's deck next to where it lies; on the canyon a car that has
// stayed more than 5 m below the world's zero height for 2 s goes back to the road at the pose
// the scene chooses. The round loop steps every car's tracker right after the drive steps.
#pragma once

namespace velkstra::game {

class GameScene;
class VehicleBody;

class Recovery {
public:
    static constexpr double IDLE_SECONDS = 3.0;
    static constexpr double OUTSIDE_SECONDS = 2.0;
    static constexpr double FALL_HEIGHT = -5.0;
    static constexpr double CANYON_TRACK = 2;

    double idle_time = 0.0;
    double outside_time = 0.0;
    int count = 0;

    // True when it moved the car this step (the caller then resets its drive and per-car state).
    bool step(VehicleBody& body, const GameScene& scene, double delta);
};

}  // namespace velkstra::game
