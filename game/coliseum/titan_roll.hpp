// TitanRoll: crushing damage of the TITAN (model 10) rolling over other cars' roofs. The mechanical
// power its wheels put into a roof (normal load × rolling speed) turns into damage at
// JOULES_PER_HP, capped per victim, and is paced into one event per EVENT_PERIOD of rolling; a
// pair's remainder is flushed as soon as a step passes without a rolling contact.
//
// A TITAN can never press harder than its own weight: when its wheels on all victims together carry
// more than that, every pair's power is scaled down in proportion.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "game/coliseum/arena_car.hpp"
#include "game/coliseum/impact_event.hpp"

namespace velkstra::game {

class TitanRoll {
public:
    static constexpr int TITAN = 10;
    static constexpr double MIN_SPEED = 0.25;
    static constexpr double JOULES_PER_HP = 450.0;
    static constexpr double MAX_DAMAGE_PER_SECOND = 60.0;
    static constexpr double EVENT_PERIOD = 0.2;
    static constexpr double GRAVITY = 9.8;

    struct Pending {
        int a = -1;
        int b = -1;
        double time = 0.0;
        double damage = 0.0;
        double speed = 0.0;
    };

    // "a:b", TITAN first.
    std::map<std::string, Pending> pending;

    void reset() { pending.clear(); }
    std::vector<ImpactEvent> step(const std::vector<ArenaCar>& cars, const std::vector<double>& health,
                                  const std::vector<Vector3>& previous, double dt, const std::vector<ImpactEvent>& impacts);
};

}  // namespace velkstra::game
