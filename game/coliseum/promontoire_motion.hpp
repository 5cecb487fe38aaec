// PromontoireMotion: the promontoire's fall damage and descent push.
//
// A car is charged for a landing only after a flight of at least 0.05 s that began where it stood
// settled (0.12 s supported) at least MIN_DROP high; a drop that follows the plateau and its ramps
// is free, landing on a car is free, and a clean landing in a ramp's exit corridor costs a fifth.
// Fall damage is not reduced by the shield (the combat state knows that by the event's kind).
//
// The descent push helps a car already going down a ramp with the gas held, up to a cap above its
// top speed. Both are pure given the car values; only the per-car fall state is kept.
#pragma once

#include <map>
#include <vector>

#include "game/coliseum/arena_car.hpp"
#include "game/coliseum/impact_event.hpp"

namespace velkstra::game {

class PromontoireMotion {
public:
    static constexpr double MIN_DROP = 0.9;
    static constexpr double SAFE_SPEED = 3.8;
    static constexpr double DAMAGE_FACTOR = 0.5;
    static constexpr double DAMAGE_CAP = 24.0;
    static constexpr double CLEAN_LANDING_FACTOR = 0.2;
    static constexpr double EXIT_CORRIDOR_LENGTH = 10.0;
    static constexpr double EXIT_CORRIDOR_MARGIN = 1.0;
    static constexpr double CLEAN_MIN_SPEED = 6.0;
    static constexpr double CLEAN_MIN_UPRIGHT = 0.7;
    static constexpr double DESCENT_ACCEL = 7.0;
    static constexpr double DESCENT_SPEED_FACTOR = 1.25;
    static constexpr double MIN_AIR = 0.05;
    static constexpr double SETTLE_SECONDS = 0.12;

    struct State {
        double height = 0.0;
        bool armed = false;
        double air = 0.0;
        double speed = 0.0;
        double settled = 0.0;
        bool clear_route = true;
        int flight_ramp = -1;
        int last_ramp = -1;
    };

    std::map<int, State> states;

    void reset(int slot = -1);
    static double fall_damage(double drop, double speed);
    double sample(int slot, double height, bool supported, double vertical_speed, double dt);
    static bool in_exit_corridor(const Vector3& point, int ramp);
    static bool clean_reception(const ArenaCar& car, const Vector3& velocity, int ramp);
    std::vector<ImpactEvent> events(const std::vector<ArenaCar>& cars, const std::vector<Vector3>& previous,
                                    const std::vector<double>& health, double dt);
    static Vector3 descent_acceleration(const Vector3& point, const Vector3& velocity, bool grounded, bool upright, bool gas,
                                        bool brake, double top_speed, bool boosted);
};

}  // namespace velkstra::game
